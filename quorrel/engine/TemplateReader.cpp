/*
 * Turns the JSON of a template into a Template, or throws an Error at the first fault, so a
 * half-read template never reaches the caller. Each object is wrapped in a Reader that checks
 * types and ranges and carries its place, so a message can say where the fault lies. parse reads
 * the page and the default font before the elements: the font passes down to them through Context,
 * along with the image folder and the resolver. The resolver is called while value texts are
 * parsed, so what a caller collects in it is complete only when parse returns. Sizes are in
 * millimetres, and sums of labels or bands are tested against the paper at the end.
 */
#include "quorrel/engine/TemplateReader.h"

#include "exchange/InputFile.h"

#include "quorrel/engine/CheckRules.h"
#include "quorrel/engine/Quoted.h"
#include "quorrel/engine/Report.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>

#include <cmath>

namespace quorrel {

namespace {

constexpr qreal MaxMm = 2000;    // no paper or label is two metres wide
constexpr qreal MaxPoints = 400; // nor a font larger than this
constexpr int MaxCount = 1000;   // columns, rows, boxes, rows per page

/// One JSON object and the place it sits at, for messages.
class Reader
{
public:
    Reader(const QJsonObject& object, QString file, QString place = {})
        : m_object(object), m_file(std::move(file)), m_place(std::move(place))
    {}

    // Builds "file: place: what", leaving the place out for the root object. Being noreturn, it
    // lets methods such as choice end on a call to it without a return value.
    [[noreturn]] void fail(const QString& what) const
    {
        throw Error(shownPath(m_file) + QStringLiteral(": ") +
                    (m_place.isEmpty() ? QString() : m_place + QStringLiteral(": ")) + what);
    }
    const QString& place() const { return m_place; }
    // Replaces the whole place, where part() extends it; readElement uses this to put the
    // element's kind behind its place.
    Reader renamed(const QString& place) const { return Reader(m_object, m_file, place); }
    /// A reader of a part of this object, for messages that name the part.
    Reader part(const QJsonObject& object, const QString& name) const
    {
        // Places are joined with dots, so "elements[0]" inside "detail" becomes
        // "detail.elements[0]". The root has an empty place, which must not leave a dot in front.
        return Reader(object, m_file, m_place.isEmpty() ? name : m_place + QLatin1Char('.') + name);
    }
    bool has(const char* key) const { return m_object.contains(QLatin1String(key)); }
    // An absent key gives an undefined value, which the typed readers answer with their fallback.
    // A JSON null is not undefined, so they refuse it as a wrong type.
    QJsonValue value(const char* key) const { return m_object.value(QLatin1String(key)); }

    // Without this check a misspelt optional key would silently leave its default in force. A key
    // newly read somewhere must also be added to the list of its object, or templates that use it
    // are refused.
    void allowOnly(std::initializer_list<const char*> keys) const
    {
        for (auto it = m_object.begin(); it != m_object.end(); ++it) {
            bool known = false;
            for (const char* key : keys)
                known = known || it.key() == QLatin1String(key);
            if (!known)
                fail(QStringLiteral("unknown key %1").arg(quoted(it.key())));
        }
    }

    // Only a number found in the file is tested against min and max; the fallback is returned as
    // it is. A caller can thus pass a fallback outside the range to mark "not given", as giveWay
    // does with -1 and a range from 0.
    qreal number(const char* key, qreal fallback, qreal min, qreal max, bool required = false) const
    {
        const QJsonValue v = value(key);
        if (v.isUndefined()) {
            if (required)
                fail(QStringLiteral("\"%1\" is missing").arg(QLatin1String(key)));
            return fallback;
        }
        if (!v.isDouble() || !std::isfinite(v.toDouble()))
            fail(QStringLiteral("\"%1\" must be a number").arg(QLatin1String(key)));
        const qreal n = v.toDouble();
        if (n < min || n > max)
            fail(QStringLiteral("\"%1\" must be between %2 and %3, not %4")
                     .arg(QLatin1String(key))
                     .arg(min)
                     .arg(max)
                     .arg(n));
        return n;
    }

    // The range is tested in number() first, with int bounds, so the final cast cannot overflow.
    // 2.0 is accepted as 2, while 2.5 is refused.
    int integer(const char* key, int fallback, int min, int max, bool required = false) const
    {
        const qreal n = number(key, fallback, min, max, required);
        if (n != std::floor(n))
            fail(QStringLiteral("\"%1\" must be a whole number").arg(QLatin1String(key)));
        return int(n);
    }

    bool boolean(const char* key, bool fallback) const
    {
        const QJsonValue v = value(key);
        if (v.isUndefined())
            return fallback;
        if (!v.isBool())
            fail(QStringLiteral("\"%1\" must be true or false").arg(QLatin1String(key)));
        return v.toBool();
    }

    // Required means that the key is present: an empty text in the file still counts as given.
    QString string(const char* key, const QString& fallback = {}, bool required = false) const
    {
        const QJsonValue v = value(key);
        if (v.isUndefined()) {
            if (required)
                fail(QStringLiteral("\"%1\" is missing").arg(QLatin1String(key)));
            return fallback;
        }
        if (!v.isString())
            fail(QStringLiteral("\"%1\" must be a text").arg(QLatin1String(key)));
        return v.toString();
    }

    /// A text that must be one of choices; returns its index.
    int choice(const char* key, std::initializer_list<const char*> choices, int fallback) const
    {
        // The fallback comes back untested, so -1 can stand for "not given"; readAlignment and the
        // template's kind rely on that.
        if (!has(key))
            return fallback;
        const QString text = string(key);
        int index = 0;
        QStringList names;
        for (const char* c : choices) {
            // The index is the position in the caller's list, and callers cast it to an enum or
            // use it on a table. The order of a list is therefore part of its meaning, and the
            // comparison minds upper and lower case.
            if (text == QLatin1String(c))
                return index;
            names << QLatin1String(c);
            ++index;
        }
        // The arguments go in with one call of arg, so a "%1" inside the user's own text is not
        // taken for a place to fill.
        fail(QStringLiteral("\"%1\" must be one of %2, not %3")
                 .arg(QLatin1String(key), names.join(QLatin1String(", ")), quoted(text)));
    }

    // "none" gives an invalid QColor, which differs from leaving the key out: that gives the
    // fallback. It is returned before the validity test, which would refuse it.
    QColor color(const char* key, const QColor& fallback) const
    {
        if (!has(key))
            return fallback;
        const QString text = string(key);
        if (text == QLatin1String("none"))
            return {};
        const QColor c = QColor::fromString(text);
        if (!c.isValid())
            fail(QStringLiteral("\"%1\" is not a colour: %2 (use a name or #rrggbb)")
                     .arg(QLatin1String(key), quoted(text)));
        return c;
    }

    // An optional object that is absent is read as an empty one, so every key in it takes its
    // default and callers need no test. An absent required one fails the object test, since
    // undefined is no object.
    Reader object(const char* key, bool required = false) const
    {
        const QJsonValue v = value(key);
        if (v.isUndefined() && !required)
            return part(QJsonObject(), QLatin1String(key));
        if (!v.isObject())
            fail(QStringLiteral("\"%1\" must be an object { ... }").arg(QLatin1String(key)));
        return part(v.toObject(), QLatin1String(key));
    }

    // An absent list reads as an empty one; a single value in place of a list is refused.
    QJsonArray array(const char* key) const
    {
        const QJsonValue v = value(key);
        if (v.isUndefined())
            return {};
        if (!v.isArray())
            fail(QStringLiteral("\"%1\" must be a list [ ... ]").arg(QLatin1String(key)));
        return v.toArray();
    }

private:
    // QJsonObject and QString share their data when copied, so Readers can be passed and returned
    // by value cheaply.
    QJsonObject m_object;
    QString m_file;
    QString m_place;
};

// What elements need from the template around them. parse must fill it before the first value text
// is read, because readValue dereferences the resolver.
struct Context
{
    QString folder; ///< the template's folder: images come from here only
    FontSpec font;  ///< the template's default font
    // Borrowed from the argument of parse, which outlives the Context made there.
    const ValueText::FieldResolver* resolver = nullptr;
};

// Each key falls back on its own. With a bold 12 point default, an element's {"size": 9} gives the
// same family, still bold, at 9 points.
FontSpec readFont(const Reader& r, const FontSpec& fallback)
{
    if (!r.has("font"))
        return fallback;
    const Reader f = r.object("font");
    f.allowOnly({"family", "size", "bold", "italic"});
    FontSpec font;
    font.family = f.string("family", fallback.family);
    font.size = f.number("size", fallback.size, 1, MaxPoints);
    font.bold = f.boolean("bold", fallback.bold);
    font.italic = f.boolean("italic", fallback.italic);
    return font;
}

// An Error from parsing the text is thrown anew through fail, so that its message gains the file
// and the place of the element or sort key that holds the text.
ValueText readValue(const Reader& r, const QString& text, const Context& context)
{
    try {
        return ValueText::parse(text, *context.resolver);
    } catch (const Error& e) {
        r.fail(e.message());
    }
}

// Accepts "a\nb" and ["a", "b"] alike, both as two lines. A line break inside an item of a list is
// not split. An empty text gives one empty line, and an empty list gives no line at all.
std::vector<ValueText> readLines(const Reader& r, const char* key, const Context& context)
{
    std::vector<ValueText> lines;
    const QJsonValue v = r.value(key);
    QStringList texts;
    if (v.isString()) {
        texts = v.toString().split(QLatin1Char('\n'));
    } else if (v.isArray()) {
        for (const QJsonValue& line : v.toArray()) {
            if (!line.isString())
                r.fail(QStringLiteral("\"%1\" must be a text or a list of texts").arg(QLatin1String(key)));
            texts << line.toString();
        }
    } else if (v.isUndefined()) {
        r.fail(QStringLiteral("\"%1\" is missing").arg(QLatin1String(key)));
    } else {
        r.fail(QStringLiteral("\"%1\" must be a text or a list of texts").arg(QLatin1String(key)));
    }
    // Each line becomes a ValueText of its own, so the index of a line here is the one that
    // giveWay and a list of roles count by.
    for (const QString& text : std::as_const(texts))
        lines.push_back(readValue(r, text, context));
    return lines;
}

// The two directions are settled apart: a key that is absent gives -1, falls to the default branch
// and keeps that half of the fallback. With left and top as fallback, "valign": "bottom" alone
// gives left and bottom.
Qt::Alignment readAlignment(const Reader& r, Qt::Alignment fallback)
{
    Qt::Alignment horizontal = fallback & Qt::AlignHorizontal_Mask;
    Qt::Alignment vertical = fallback & Qt::AlignVertical_Mask;
    switch (r.choice("align", {"left", "center", "right"}, -1)) {
    case 0:
        horizontal = Qt::AlignLeft;
        break;
    case 1:
        horizontal = Qt::AlignHCenter;
        break;
    case 2:
        horizontal = Qt::AlignRight;
        break;
    default:
        break;
    }
    switch (r.choice("valign", {"top", "middle", "bottom"}, -1)) {
    case 0:
        vertical = Qt::AlignTop;
        break;
    case 1:
        vertical = Qt::AlignVCenter;
        break;
    case 2:
        vertical = Qt::AlignBottom;
        break;
    default:
        break;
    }
    return horizontal | vertical;
}

// The position must be given and may be negative. Without sizeRequired an absent size is 0, which
// suits boxes, whose size is computed from their count afterwards.
QRectF readBox(const Reader& r, bool sizeRequired)
{
    const qreal x = r.number("x", 0, -MaxMm, MaxMm, true);
    const qreal y = r.number("y", 0, -MaxMm, MaxMm, true);
    const qreal w = r.number("width", 0, 0, MaxMm, sizeRequired);
    const qreal h = r.number("height", 0, 0, MaxMm, sizeRequired);
    return QRectF(x, y, w, h);
}

// Resolves the name against the template's folder, refuses what lies elsewhere, and decodes the
// picture once here, so that painting need not go back to the file.
QImage readImage(const Reader& r, const Context& context)
{
    const QString name = r.string("file", {}, true);
    // Only files in the template's own folder (or below it) are read.
    const QString folder = QDir(context.folder).canonicalPath();
    // The canonical path has symbolic links resolved, so a link in the folder that leads out of it
    // is judged by its target. It is empty when the file does not exist.
    const QFileInfo info(QDir(context.folder), name);
    const QString canonical = info.canonicalFilePath();
    // The name itself is judged before the file's existence, so such a path gets the same message
    // whether or not something lies there. Two dots anywhere are refused, even in a name like
    // "a..b.png".
    if (QDir::isAbsolutePath(name) || name.contains(QLatin1String("..")))
        r.fail(QStringLiteral("\"file\" must name a file beside the template, not %1").arg(quoted(name)));
    if (canonical.isEmpty())
        r.fail(QStringLiteral("the image %1 does not exist").arg(quoted(shownPath(info.filePath()))));
    // The slash belongs to the comparison: without it the folder "/t/a" would also match
    // "/t/ab/x.png".
    if (!canonical.startsWith(folder + QLatin1Char('/')))
        r.fail(QStringLiteral("\"file\" must name a file beside the template, not %1").arg(quoted(name)));
    // The whole file is read first, up to 256 MiB, and decoded from memory. bytes has to live as
    // long as the buffer, which only points to it.
    QByteArray bytes;
    try {
        bytes = exchange::InputFile::read(canonical, 256 * 1024 * 1024, QStringLiteral("the image"));
    } catch (const Error& e) {
        r.fail(e.message());
    }
    QBuffer buffer(&bytes);
    QImageReader reader(&buffer);
    // A huge picture is refused rather than taking the memory of the preview.
    const QSize size = reader.size();
    // The size is asked for before the pixels are decoded. 8000 x 5000 is exactly 40 million and
    // passes, about 160 MB at four bytes a pixel. The product is taken in 64 bits because two
    // large int sides could overflow.
    if (size.isValid() && qint64(size.width()) * size.height() > 40'000'000)
        r.fail(QStringLiteral("the image %1 is too large (%2 x %3 pixels)")
                   .arg(quoted(name))
                   .arg(size.width())
                   .arg(size.height()));
    QImage image = reader.read();
    if (image.isNull())
        r.fail(QStringLiteral("the image %1 cannot be read (%2)").arg(quoted(name), reader.errorString()));
    // Premultiplied pixels are what the painter draws without converting on every page.
    return image.convertToFormat(image.hasAlphaChannel() ? QImage::Format_ARGB32_Premultiplied
                                                         : QImage::Format_RGB32);
}

/// "role": one of the roles, or for a text of several lines a list with one role a line.
std::vector<Role> readRoles(const Reader& r, const Element& e)
{
    const QJsonValue v = r.value("role");
    // No role given leaves the list empty, which differs from a list whose entries are all "none".
    if (v.isUndefined())
        return {};
    // A name's position is cast to Role, so roleNames must keep the order of the enum. The first
    // entry stands for no role: it is left out of the known names and accepted only inside a list,
    // where it skips a line.
    const QStringList& names = CheckRules::roleNames();
    const QString known = names.mid(1).join(QLatin1String(", "));
    auto role = [&](const QJsonValue& value, bool inList) {
        if (!value.isString())
            r.fail(QStringLiteral("\"role\" must be a text or a list of texts"));
        const QString name = value.toString();
        const qsizetype index = names.indexOf(name);
        if (index < 0 || (index == 0 && !inList))
            r.fail(QStringLiteral("unknown role \"%1\" (known: %2%3)")
                       .arg(name, known, inList ? QStringLiteral("; none in a list") : QString()));
        return Role(index);
    };
    std::vector<Role> roles;
    if (v.isArray()) {
        if (e.kind != Element::Kind::Text && e.kind != Element::Kind::VText)
            r.fail(QStringLiteral("a list of roles belongs to a text or vtext, one a line"));
        for (const QJsonValue& item : v.toArray())
            roles.push_back(role(item, true));
        // The lists are matched by position, so the counts must agree: three lines need three
        // roles, with "none" for a line that has none.
        if (roles.size() != e.lines.size())
            r.fail(QStringLiteral("\"role\" lists %1 roles for %2 lines of text")
                       .arg(roles.size())
                       .arg(e.lines.size()));
    } else {
        // A single role gives one entry however many lines the element has. The result thus holds
        // no entry, one entry, or one for each line.
        roles.push_back(role(v, false));
    }
    const bool text =
        e.kind == Element::Kind::Text || e.kind == Element::Kind::VText || e.kind == Element::Kind::Boxes;
    // Checks each role against the element's kind: stampArea goes with a rect only, the others
    // with written elements, and a postcode not with a vtext. "none" passes everywhere.
    for (Role given : roles) {
        if (given == Role::StampArea && e.kind != Element::Kind::Rect)
            r.fail(QStringLiteral("the role \"stampArea\" belongs to a rect"));
        if (given != Role::StampArea && given != Role::None && !text)
            r.fail(QStringLiteral("the role \"%1\" belongs to a text, vtext or boxes")
                       .arg(CheckRules::roleName(given)));
        if (given == Role::Postcode && e.kind == Element::Kind::VText)
            r.fail(QStringLiteral("the role \"postcode\" belongs to a text or boxes"));
    }
    return roles;
}

// Reads the kind first, since it decides which keys are allowed and which of them are required.
// inDetail tells whether the element belongs to a table's detail rows, the one place where
// onEmptyRows may be given.
Element readElement(const Reader& r, const Context& context, bool inDetail)
{
    // The position is cast to Element::Kind, so the order must match the enum. A new kind also
    // needs the loop's bound, the message below and a case in the switch.
    static const char* kinds[] = {"text", "vtext", "boxes", "line", "rect", "image", "barcode"};
    Element e;
    const QString kindName = r.string("kind", {}, true);
    int kindIndex = -1;
    for (int i = 0; i < 7; ++i) {
        if (kindName == QLatin1String(kinds[i]))
            kindIndex = i;
    }
    if (kindIndex < 0)
        r.fail(
            QStringLiteral("unknown element kind %1 (known: text, vtext, boxes, line, rect, image, barcode)")
                .arg(quoted(kindName)));
    e.kind = Element::Kind(kindIndex);
    // Gives for example "detail.elements[2] (text)". It stays in the element, so that later
    // messages about painting can name it too.
    e.where = r.place() + QStringLiteral(" (%1)").arg(kindName);
    const Reader x = r.renamed(e.where); // messages name the element's kind beside its place
    {
        e.color = x.color("color", Qt::black);
        e.layer = Element::Layer(x.choice("layer", {"print", "guide"}, 0));
        // Lines and rects are shown on empty rows unless told otherwise, so a table filled up with
        // empty rows keeps its ruling; the other kinds are left out there.
        e.onEmptyRows =
            x.boolean("onEmptyRows", e.kind == Element::Kind::Line || e.kind == Element::Kind::Rect);
        // The key is on the allowed list of every kind, so outside the detail band it has to be
        // refused here, with a message that tells where it belongs.
        if (x.has("onEmptyRows") && !inDetail)
            x.fail(QStringLiteral("\"onEmptyRows\" belongs to the elements of a table's detail rows"));

        // Each case calls allowOnly before it reads its own keys, so a key of another kind is
        // reported as unknown rather than ignored.
        switch (e.kind) {
        case Element::Kind::Text:
            x.allowOnly({"kind", "role", "x", "y", "width", "height", "color", "layer", "onEmptyRows", "text",
                         "font", "minSize", "align", "valign", "wrap", "letterSpacing", "lineHeight",
                         "giveWay"});
            e.box = readBox(x, true);
            e.lines = readLines(x, "text", context);
            e.font = readFont(x, context.font);
            e.minSize = x.number("minSize", 0, 0, MaxPoints);
            e.align = readAlignment(x, Qt::AlignLeft | Qt::AlignTop);
            e.wrap = x.boolean("wrap", false);
            e.letterSpacing = x.number("letterSpacing", 0, -10, 50);
            e.lineHeight = x.number("lineHeight", 1.0, 0.5, 5);
            // Counts lines from 0, so the lines must be read before: three lines allow 0 to 2. An
            // absent key gives -1, a value that the file itself cannot name. With an empty list of
            // lines any number is refused.
            e.giveWay = x.integer("giveWay", -1, 0, int(e.lines.size()) - 1);
            break;
        case Element::Kind::VText:
            x.allowOnly({"kind", "role", "x", "y", "width", "height", "color", "layer", "onEmptyRows", "text",
                         "font", "minSize", "digits", "dash", "columnGap", "valign"});
            e.box = readBox(x, true);
            e.lines = readLines(x, "text", context);
            e.font = readFont(x, context.font);
            e.minSize = x.number("minSize", 0, 0, MaxPoints);
            // The position is cast to Element::Digits, so the two names must stay in the order of
            // that enum.
            e.digits = Element::Digits(x.choice("digits", {"fullwidth", "chinese"}, 0));
            e.dashBetweenDigits = x.string("dash");
            e.columnGap = x.number("columnGap", 0, 0, MaxMm);
            // "align" is not among the keys of a vtext, so only "valign" can change this, and the
            // horizontal half stays unset.
            e.align = readAlignment(x, Qt::AlignTop);
            break;
        case Element::Kind::Boxes:
            // "width" and "height" are missing from this list on purpose: the size follows from
            // the count, the box size and the gap.
            x.allowOnly({"kind", "role", "x", "y", "color", "layer", "onEmptyRows", "text", "font", "count",
                         "boxWidth", "boxHeight", "gap", "frame", "frameColor", "lineWidth"});
            e.box = readBox(x, false);
            e.lines = readLines(x, "text", context);
            e.font = readFont(x, context.font);
            e.boxCount = x.integer("count", 0, 1, MaxCount, true);
            e.boxWidth = x.number("boxWidth", 0, 0.1, MaxMm, true);
            e.boxHeight = x.number("boxHeight", 0, 0.1, MaxMm, true);
            e.boxGap = x.number("gap", 0, 0, MaxMm);
            // The frame has a layer of its own, apart from the element's, so that the digits can
            // be printed while their boxes show only as a guide.
            switch (x.choice("frame", {"none", "print", "guide"}, 0)) {
            case 1:
                e.frame = true;
                e.frameLayer = Element::Layer::Print;
                break;
            case 2:
                e.frame = true;
                e.frameLayer = Element::Layer::Guide;
                break;
            default:
                e.frame = false;
                break;
            }
            e.frameColor = x.color("frameColor", Qt::red);
            e.lineWidth = x.number("lineWidth", 0.2, 0, 20);
            // There is one gap fewer than there are boxes: 5 boxes of 6 mm with gaps of 1 mm are 5
            // * 6 + 4 * 1 = 34 mm wide. This replaces the empty size from readBox, so it must
            // follow the keys it is computed from.
            e.box.setSize(QSizeF(e.boxCount * e.boxWidth + (e.boxCount - 1) * e.boxGap, e.boxHeight));
            break;
        case Element::Kind::Line: {
            x.allowOnly({"kind", "role", "x", "y", "x2", "y2", "color", "layer", "onEmptyRows", "lineWidth",
                         "style"});
            const qreal x1 = x.number("x", 0, -MaxMm, MaxMm, true);
            const qreal y1 = x.number("y", 0, -MaxMm, MaxMm, true);
            const qreal x2 = x.number("x2", 0, -MaxMm, MaxMm, true);
            const qreal y2 = x.number("y2", 0, -MaxMm, MaxMm, true);
            // The rectangle holds the two ends as its corners and may have a negative width or
            // height. It must not be normalised: a line from (0, 10) to (10, 0) would turn into
            // one from (0, 0) to (10, 10).
            e.box = QRectF(QPointF(x1, y1), QPointF(x2, y2));
            e.lineWidth = x.number("lineWidth", 0.2, 0, 20);
            static const Qt::PenStyle styles[] = {Qt::SolidLine, Qt::DashLine, Qt::DotLine};
            // choice gives the position in its list, so the names must stand in the same order as
            // the pen styles in the table.
            e.penStyle = styles[x.choice("style", {"solid", "dash", "dot"}, 0)];
            break;
        }
        case Element::Kind::Rect:
            x.allowOnly({"kind", "role", "x", "y", "width", "height", "color", "layer", "onEmptyRows",
                         "lineWidth", "radius", "fill", "style"});
            e.box = readBox(x, true);
            e.lineWidth = x.number("lineWidth", 0.2, 0, 20);
            e.radius = x.number("radius", 0, 0, MaxMm);
            // Leaving out "fill" gives the same invalid colour as "none".
            e.fill = x.color("fill", QColor());
            {
                static const Qt::PenStyle styles[] = {Qt::SolidLine, Qt::DashLine, Qt::DotLine};
                e.penStyle = styles[x.choice("style", {"solid", "dash", "dot"}, 0)];
            }
            break;
        case Element::Kind::Image:
            // "color" is not on this list: the default read above stays in the element, but a
            // template that gives a colour to an image is refused.
            x.allowOnly(
                {"kind", "role", "x", "y", "width", "height", "layer", "onEmptyRows", "file", "keepAspect"});
            e.box = readBox(x, true);
            e.keepAspect = x.boolean("keepAspect", true);
            e.image = readImage(x, context);
            break;
        case Element::Kind::Barcode:
            x.allowOnly({"kind", "role", "x", "y", "width", "height", "color", "layer", "onEmptyRows", "type",
                         "value"});
            e.box = readBox(x, true);
            e.symbology = Element::Symbology(x.choice("type", {"code128", "qr"}, 0));
            // A barcode keeps its value as its one line. Unlike the text of other kinds it is not
            // split at line breaks.
            e.lines.push_back(readValue(x, x.string("value", {}, true), context));
            break;
        }
        // Has to come last: a list of roles is counted against the lines, which the switch has
        // just read.
        e.roles = readRoles(x, e);
    }
    return e;
}

// Keeps the order of the file, which is also the order the elements are painted in, so later ones
// lie over earlier ones.
std::vector<Element> readElements(const Reader& r, const char* key, const Context& context,
                                  bool inDetail = false)
{
    std::vector<Element> elements;
    const QJsonArray list = r.array(key);
    for (int i = 0; i < list.size(); ++i) {
        // The Reader is made before the type is tested so that the failure can name the place,
        // counted from 0. toObject gives an empty object for any other type, which does no harm as
        // the test follows at once.
        const Reader element =
            r.part(list[i].toObject(), QStringLiteral("%1[%2]").arg(QLatin1String(key)).arg(i));
        if (!list[i].isObject())
            element.fail(QStringLiteral("an element must be an object { \"kind\": ... }"));
        elements.push_back(readElement(element, context, inDetail));
    }
    return elements;
}

// The detail band is required and must have some height, since its rows are stacked by it. The
// other bands may be absent and are then empty, with a height of 0.
Band readBand(const Reader& table, const char* key, const Context& context, bool detail = false)
{
    const Reader r = table.object(key, detail);
    // "rowsPerPage" and "fillEmptyRows" are only allowed here; parse reads them from the same
    // object afterwards.
    if (detail)
        r.allowOnly({"height", "rowsPerPage", "fillEmptyRows", "elements"});
    else
        r.allowOnly({"height", "elements"});
    Band band;
    band.height = r.number("height", 0, detail ? 0.1 : 0, MaxMm, detail);
    band.elements = readElements(r, "elements", context, detail);
    return band;
}

// Takes the paper from a name or from a width and height, A4 when neither is given, then turns it
// and sets the margins in that order, because the margins are judged against the turned paper.
QPageLayout readPage(const Reader& root)
{
    const Reader r = root.object("page");
    r.allowOnly({"size", "width", "height", "orientation", "margins"});
    static const std::pair<const char*, QPageSize::PageSizeId> named[] = {
        {"A4", QPageSize::A4},         {"A5", QPageSize::A5},       {"B5", QPageSize::B5},
        {"Letter", QPageSize::Letter}, {"C5", QPageSize::C5E},      {"C6", QPageSize::EnvelopeC6},
        {"DL", QPageSize::DLE},        {"#10", QPageSize::Comm10E},
    };
    QPageSize size(QPageSize::A4);
    if (r.has("size")) {
        if (r.has("width") || r.has("height"))
            r.fail(QStringLiteral("give either \"size\" or \"width\" and \"height\", not both"));
        const QString name = r.string("size");
        bool found = false;
        for (const auto& [text, id] : named) {
            // Names of paper sizes match in any case, "a4" as well as "A4", unlike the texts that
            // go through choice.
            if (name.compare(QLatin1String(text), Qt::CaseInsensitive) == 0) {
                size = QPageSize(id);
                found = true;
            }
        }
        if (!found)
            r.fail(
                QStringLiteral("unknown paper size %1 (known: A4, A5, B5, Letter, C5, C6, DL, #10; or give "
                               "\"width\" and \"height\" in mm)")
                    .arg(quoted(name)));
    } else if (r.has("width") || r.has("height")) {
        // Reached when at least one of the two is given; both are required, so a width alone fails
        // with the missing height named.
        const qreal w = r.number("width", 0, 10, MaxMm, true);
        const qreal h = r.number("height", 0, 10, MaxMm, true);
        // ExactMatch keeps a size that is merely close to a standard one as it was given instead
        // of rounding it to that standard.
        size = QPageSize(QSizeF(w, h), QPageSize::Millimeter, QString(), QPageSize::ExactMatch);
    }
    const auto orientation = r.choice("orientation", {"portrait", "landscape"}, 0) == 0
                                 ? QPageLayout::Portrait
                                 : QPageLayout::Landscape;
    QMarginsF margins;
    const QJsonValue m = r.value("margins");
    // One number sets all four sides. Anything else must be an object, in which an absent side is
    // 0.
    if (m.isDouble()) {
        const qreal all = r.number("margins", 0, 0, 200);
        margins = QMarginsF(all, all, all, all);
    } else if (!m.isUndefined()) {
        const Reader mr = r.object("margins");
        mr.allowOnly({"left", "top", "right", "bottom"});
        margins = QMarginsF(mr.number("left", 0, 0, 200), mr.number("top", 0, 0, 200),
                            mr.number("right", 0, 0, 200), mr.number("bottom", 0, 0, 200));
    }
    // The layout starts without margins, and in full page mode before they are set, because the
    // standard mode refuses margins outside the limits it keeps. That is why the test against the
    // paper is made here.
    QPageLayout layout(size, orientation, QMarginsF(), QPageLayout::Millimeter);
    layout.setMode(QPageLayout::FullPageMode);
    const QSizeF paper = layout.fullRect(QPageLayout::Millimeter).size();
    // Margins that just meet are refused as well: on paper 210 mm wide, 105 mm left and right
    // leave nothing.
    if (margins.left() + margins.right() >= paper.width() ||
        margins.top() + margins.bottom() >= paper.height())
        r.fail(QStringLiteral("the margins leave nothing of the paper"));
    layout.setMargins(margins);
    return layout;
}

// Turns the parser's byte offset into a line and column, both counted from 1. The column counts
// decoded characters, not bytes: a Chinese character of three bytes before the fault moves it by
// one.
void lineAndColumn(const QByteArray& json, int offset, int* line, int* column)
{
    offset = std::clamp(offset, 0, int(json.size()));
    const QByteArray before = json.left(offset);
    *line = int(before.count('\n')) + 1;
    // On the first line no break is found and lastIndexOf gives -1, so the line starts at 0.
    const int lineStart = int(before.lastIndexOf('\n')) + 1;
    *column = int(QString::fromUtf8(before.mid(lineStart)).size()) + 1;
}

} // namespace

// Refuses files over 16 MiB. The path goes along with the bytes because parse needs it for
// messages, for the default title and for the folder of the images.
Template TemplateReader::read(const QString& path, const ValueText::FieldResolver& resolver)
{
    return parse(exchange::InputFile::read(path, 16 * 1024 * 1024, QStringLiteral("the template")), path,
                 resolver);
}

Template TemplateReader::parse(const QByteArray& json, const QString& path,
                               const ValueText::FieldResolver& resolver)
{
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(json, &parseError);
    if (parseError.error != QJsonParseError::NoError) {
        int line = 0, column = 0;
        lineAndColumn(json, parseError.offset, &line, &column);
        throw Error(QStringLiteral("%1: line %2, column %3: %4")
                        .arg(shownPath(path))
                        .arg(line)
                        .arg(column)
                        .arg(parseError.errorString()));
    }
    if (!document.isObject())
        throw Error(QStringLiteral("%1: a template is one object { ... }").arg(shownPath(path)));

    const Reader root(document.object(), path);
    root.allowOnly({"title", "kind", "page", "font", "sort", "grid", "elements", "pageHeader", "detail",
                    "pageFooter", "reportFooter", "check", "comment"});
    Template t;
    t.path = path;
    // Only the last suffix is dropped from the file's name: "label.a4.json" gives the title
    // "label.a4".
    t.title = root.string("title", QFileInfo(path).completeBaseName());
    // A missing kind comes through as -1 and is refused by the next test, before anything uses it.
    // The names follow the order of Template::Kind.
    t.kind = Template::Kind(root.choice("kind", {"grid", "page", "table"}, -1));
    if (!root.has("kind"))
        root.fail(QStringLiteral("\"kind\" is missing (grid, page or table)"));
    t.pageLayout = readPage(root);

    Context context;
    context.folder = QFileInfo(path).absolutePath();
    context.resolver = &resolver;
    context.font.family = QString(); // the engine's default CJK family
    // The template's font overrides the defaults of FontSpec key by key, and elements in turn
    // override this one. It must stand before any element is read.
    context.font = readFont(root, context.font);

    const QJsonValue sort = root.value("sort");
    // A single sort key may be written without a list and is then treated as a list of one. An
    // absent key would be wrapped too, which is why the list is emptied after it.
    QJsonArray sortKeys = sort.isArray() ? sort.toArray() : QJsonArray{sort};
    if (sort.isUndefined())
        sortKeys = {};
    for (int i = 0; i < sortKeys.size(); ++i) {
        const Reader r = root.part(sortKeys[i].toObject(), QStringLiteral("sort[%1]").arg(i));
        if (!sortKeys[i].isObject())
            r.fail(QStringLiteral("a sort key is an object { \"key\": \"${...}\" }"));
        r.allowOnly({"key", "order", "numeric"});
        SortKey key;
        key.key = readValue(r, r.string("key", {}, true), context);
        key.descending = r.choice("order", {"ascending", "descending"}, 0) == 1;
        key.numeric = r.boolean("numeric", false);
        // The order of the list is kept, as the first key decides and a later one only settles the
        // ties of those before it.
        t.sort.push_back(std::move(key));
    }

    if (root.has("check")) {
        const Reader check = root.object("check");
        check.allowOnly({"ignore", "why"});
        for (const QJsonValue& rule : check.array("ignore")) {
            // QJsonDocument holds only a list or an object, so the faulty value is written inside
            // a list and the two brackets are cut off: [3] becomes 3.
            if (!rule.isString() || !CheckRules::all().contains(rule.toString())) {
                // The value as it is written: "labelsize", 3, ...
                const QString written =
                    QString::fromUtf8(QJsonDocument(QJsonArray{rule}).toJson(QJsonDocument::Compact))
                        .mid(1)
                        .chopped(1);
                check.fail(QStringLiteral("\"ignore\" names the rules to switch off, each one of %1; not %2")
                               .arg(CheckRules::all().join(QLatin1String(", ")), written));
            }
            t.check.ignore << rule.toString();
        }
        t.check.why = check.string("why").trimmed();
        // A reason is demanded only when some rule is switched off. Since the text was trimmed,
        // one of blanks alone counts as missing.
        if (!t.check.ignore.isEmpty() && t.check.why.isEmpty())
            check.fail(QStringLiteral("\"why\" is missing: say why the rules are switched off"));
    }

    const QSizeF paper = t.paperSize();
    switch (t.kind) {
    case Template::Kind::Grid: {
        const Reader g = root.object("grid", true);
        g.allowOnly(
            {"columns", "rows", "labelWidth", "labelHeight", "left", "top", "pitchX", "pitchY", "order"});
        t.grid.columns = g.integer("columns", 1, 1, 100, true);
        t.grid.rows = g.integer("rows", 1, 1, 100, true);
        t.grid.labelWidth = g.number("labelWidth", 0, 1, MaxMm, true);
        t.grid.labelHeight = g.number("labelHeight", 0, 1, MaxMm, true);
        t.grid.left = g.number("left", 0, 0, MaxMm);
        t.grid.top = g.number("top", 0, 0, MaxMm);
        // Labels on a sheet lie side by side: a pitch is at least the label's size.
        t.grid.pitchX = g.number("pitchX", t.grid.labelWidth, t.grid.labelWidth, MaxMm);
        // Left out, a pitch equals the label's size, so the labels touch. The label's size is also
        // the lower limit, so both sizes must be read before the pitches.
        t.grid.pitchY = g.number("pitchY", t.grid.labelHeight, t.grid.labelHeight, MaxMm);
        t.grid.byColumn = g.choice("order", {"rows", "columns"}, 0) == 1;
        // The last label adds its own width, not a pitch. Three columns from 5 mm with a pitch of
        // 66 and labels of 64 mm end at 5 + 2 * 66 + 64 = 201 mm. The 0.05 mm in the test lets
        // through a sum that is over by rounding only.
        const qreal right = t.grid.left + (t.grid.columns - 1) * t.grid.pitchX + t.grid.labelWidth;
        const qreal bottom = t.grid.top + (t.grid.rows - 1) * t.grid.pitchY + t.grid.labelHeight;
        if (right > paper.width() + 0.05 || bottom > paper.height() + 0.05)
            g.fail(QStringLiteral("the labels (%1 x %2 mm with the offsets and pitches) do not fit on the "
                                  "paper (%3 x %4 mm)")
                       .arg(right, 0, 'f', 1)
                       .arg(bottom, 0, 'f', 1)
                       .arg(paper.width(), 0, 'f', 1)
                       .arg(paper.height(), 0, 'f', 1));
        // For a grid these positions count from the corner of each label, as paintGrid moves the
        // origin from label to label.
        t.elements = readElements(root, "elements", context);
        break;
    }
    case Template::Kind::Page:
        if (root.has("grid") || root.has("detail"))
            root.fail(QStringLiteral("a \"page\" template has no \"grid\" or \"detail\""));
        t.elements = readElements(root, "elements", context);
        break;
    case Template::Kind::Table: {
        if (root.has("grid"))
            root.fail(QStringLiteral("a \"table\" template has no \"grid\""));
        t.table.pageHeader = readBand(root, "pageHeader", context);
        t.table.detail = readBand(root, "detail", context, true);
        // The object is opened a second time for the two keys that belong to the table rather than
        // to a band.
        const Reader d = root.object("detail", true);
        t.table.rowsPerPage = d.integer("rowsPerPage", 1, 1, MaxCount, true);
        t.table.fillEmptyRows = d.boolean("fillEmptyRows", false);
        t.table.pageFooter = readBand(root, "pageFooter", context);
        t.table.reportFooter = readBand(root, "reportFooter", context);
        const QMarginsF margins = t.pageLayout.margins(QPageLayout::Millimeter);
        // Both footers are counted because the last page carries both. Margins of 10 and 10 mm, a
        // header of 20, 25 rows of 9 and footers of 12 and 8 need 285 mm, which fits the 297 mm of
        // an upright A4.
        const qreal used = margins.top() + margins.bottom() + t.table.pageHeader.height +
                           t.table.rowsPerPage * t.table.detail.height + t.table.reportFooter.height +
                           t.table.pageFooter.height;
        if (used > paper.height() + 0.05)
            d.fail(QStringLiteral("the bands (%1 mm with the margins) are taller than the paper (%2 mm)")
                       .arg(used, 0, 'f', 1)
                       .arg(paper.height(), 0, 'f', 1));
        // For a table these are placed from the corner of the paper, while the elements of the
        // bands count from the left margin and the top of their band.
        t.elements = readElements(root, "elements", context);
        break;
    }
    }
    return t;
}

} // namespace quorrel
