/*
 * Makes changed copies of the shipped layouts, each with one deliberate alteration. An entry pairs
 * a layout's number with a function that edits its JSON and with texts that say where the change
 * shows. write() reads the shipped file, runs that function on the parsed object and saves the
 * result in another folder beside a generated logo, so the shipped file itself is never touched.
 */
#include "LayoutVariants.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>

namespace {

/// Sets key of the layout's element index to value.
void setKey(QJsonObject& layout, int index, const QString& key, const QJsonValue& value)
{
    // Qt's JSON values are copies, so the element has to go back into the array and the array into
    // the layout; without both steps the change would be lost.
    QJsonArray elements = layout.value(QStringLiteral("elements")).toArray();
    QJsonObject element = elements[index].toObject();
    element.insert(key, value);
    elements[index] = element;
    layout.insert(QStringLiteral("elements"), elements);
}

} // namespace

// The edits address elements by 0-based position, as the texts do, so reordering a shipped
// layout's elements means adapting both here.
QList<LayoutVariant> LayoutVariant::all()
{
    return {
        {QStringLiteral("postcode at 7 pt"), 3, QStringLiteral("postcodeHeight"),
         QStringLiteral("elements[1] (boxes) postcode"), QString(),
         [](QJsonObject& layout) {
             setKey(layout, 1, QStringLiteral("font"),
                    QJsonObject{{QStringLiteral("family"), QStringLiteral("Noto Sans CJK TC")},
                                {QStringLiteral("size"), 7}});
         }},
        {QStringLiteral("address minSize 8 pt"), 3, QStringLiteral("charHeight"),
         QStringLiteral("elements[2] (vtext) address"), QString(),
         [](QJsonObject& layout) { setKey(layout, 2, QStringLiteral("minSize"), 8); }},
        {QStringLiteral("sender 10 mm from the recipient"), 5, QStringLiteral("senderDistance"),
         QStringLiteral("elements[6] (text) sender"), QString(),
         [](QJsonObject& layout) { setKey(layout, 6, QStringLiteral("y"), 42.9); }},
        {QStringLiteral("logo in the stamp corner"), 2, QStringLiteral("stampArea"),
         QStringLiteral("elements[4] (image)"), QString(),
         [](QJsonObject& layout) {
             QJsonArray elements = layout.value(QStringLiteral("elements")).toArray();
             // Appended at the end, so the image is elements[4], as this entry's text says, only
             // while the layout has four elements of its own.
             elements.append(QJsonObject{{QStringLiteral("kind"), QStringLiteral("image")},
                                         {QStringLiteral("x"), 205},
                                         {QStringLiteral("y"), 8},
                                         {QStringLiteral("width"), 24},
                                         {QStringLiteral("height"), 16},
                                         {QStringLiteral("file"), QStringLiteral("logo.png")}});
             layout.insert(QStringLiteral("elements"), elements);
         }},
        {QStringLiteral("63.5 x 20 mm labels"), 1, QStringLiteral("labelSize"), QStringLiteral("grid"),
         QString(),
         [](QJsonObject& layout) {
             // The grid is a copy too and is stored back at the end; its other keys keep their
             // shipped values.
             QJsonObject grid = layout.value(QStringLiteral("grid")).toObject();
             grid.insert(QStringLiteral("labelWidth"), 63.5);
             grid.insert(QStringLiteral("labelHeight"), 20);
             layout.insert(QStringLiteral("grid"), grid);
         }},
        {QStringLiteral("recipient beside the postcode"), 2, QStringLiteral("postcodeAlone"),
         QStringLiteral("elements[2] (text) postcode, line 1"), QString(),
         [](QJsonObject& layout) {
             // Moves element 3, though the entry's text names element 2: the postcode stays where
             // it is and the recipient comes beside it.
             setKey(layout, 3, QStringLiteral("x"), 125);
             setKey(layout, 3, QStringLiteral("y"), 44);
             setKey(layout, 3, QStringLiteral("width"), 110);
         }},
        {QStringLiteral("long address cut"), 2, QStringLiteral("fits"),
         QStringLiteral("elements[2] (text) postcode/address"), QStringLiteral("customer 24 (page 24)"),
         [](QJsonObject& layout) { setKey(layout, 2, QStringLiteral("height"), 13); }},
    };
}

// The layout unchanged: the function does nothing but must be there, as write() calls it without a
// test. Layout 3 is written as Kovrin3-Kovrin3.rtm, since the name repeats the number.
LayoutVariant LayoutVariant::shipped(int layout)
{
    return {QStringLiteral("Kovrin%1").arg(layout), layout, {}, {}, {}, [](QJsonObject&) {}};
}

// Returns the path of the written layout, or an empty string with the reason in failure. That
// pointer must not be null; on success its text is left as it was.
QString LayoutVariant::write(const QString& folder, QString* failure) const
{
    QFile shipped(QStringLiteral(KOVRIN_PROGRAM_DIR "/rtm/Kovrin%1.rtm").arg(layout));
    if (!shipped.open(QIODevice::ReadOnly)) {
        *failure = shipped.fileName() + QStringLiteral(": ") + shipped.errorString();
        return {};
    }
    QJsonObject json = QJsonDocument::fromJson(shipped.readAll()).object();
    change(json);
    // The result is not looked at: if the folder could not be made, saving the logo fails next and
    // reports it.
    QDir(folder).mkpath(QStringLiteral("."));
    // A dark logo: ink wherever it lies, for the PDF's measure as for the check's.
    QImage logo(240, 160, QImage::Format_RGB32);
    // At 240 by 160 pixels the logo has the 3:2 shape of the 24 by 16 image that the stamp corner
    // variant adds.
    logo.fill(QColor(20, 40, 110));
    if (!logo.save(QDir(folder).filePath(QStringLiteral("logo.png")))) {
        *failure = QStringLiteral("the logo cannot be written into ") + folder;
        return {};
    }
    // Number and name together keep variants of one layout apart: "postcode at 7 pt" becomes
    // Kovrin3-postcode-at-7-pt.rtm. A second run with the same folder overwrites the file.
    const QString path =
        QDir(folder).filePath(QStringLiteral("Kovrin%1-%2.rtm")
                                  .arg(layout)
                                  .arg(QString(name).replace(QLatin1Char(' '), QLatin1Char('-'))));
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(QJsonDocument(json).toJson()) < 0) {
        *failure = path + QStringLiteral(": ") + file.errorString();
        return {};
    }
    // The QFile closes itself on return, which flushes the text, so the caller can open the path
    // at once.
    return path;
}
