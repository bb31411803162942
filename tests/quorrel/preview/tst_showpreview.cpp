/*
 * Loads a copy of the previewer's shared library at run time, calls its ShowPreview() function as
 * a host program would, and answers the windows that come up. LibraryFolder gives a test its own
 * temporary folder, with the library and the files it reads, rpttemp.ini first of all, side by
 * side. One test lists the exported symbols, one feeds in broken input and expects a single error
 * box, and one compares the button texts of Qt's dialogs before, during and after a call. Where
 * the library is loaded, the order is fixed: write the input, open the library, find the function,
 * set up the answers, call, and close the library again.
 */
#include "LayoutFixtures.h"
#include "ModalAnswerer.h"
#include "core/Big5Codec.h"

#include <QDialogButtonBox>
#include <QDir>
#include <QLibraryInfo>
#include <QPrintDialog>
#include <QPrinter>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>
#include <QtTest>

#include <dlfcn.h>

namespace {

/// A program folder holding a copy of the previewer library, as the program ships it.
struct LibraryFolder
{
    // Removed with everything in it when the LibraryFolder goes, so the library has to be closed
    // before that.
    QTemporaryDir dir;
    QString library;

    LibraryFolder()
    {
        library = dir.filePath(QStringLiteral("libquorrel.so"));
        QFile::copy(QStringLiteral(QUORREL_LIBRARY), library);
    }
    QString path(const QString& name) const { return dir.filePath(name); }
    void write(const QString& name, const QByteArray& bytes) const
    {
        // Makes the folders in between, so a name such as rtm/Kovrin1.rtm can be written into a
        // fresh folder.
        QDir().mkpath(QFileInfo(path(name)).absolutePath());
        QFile file(path(name));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }
    static QByteArray big5(const QString& text)
    {
        // A text for which encode() has no result becomes empty bytes, so row texts must keep to
        // characters that Big5 has.
        return kovrin::Big5Codec::encode(text).value_or(QByteArray());
    }
};

} // namespace

class tst_ShowPreview : public QObject
{
    Q_OBJECT

private slots:
    void exportsOnlyShowPreview()
    {
        QProcess nm;
        nm.start(QStringLiteral("nm"),
                 {QStringLiteral("-D"), QStringLiteral("--defined-only"), QStringLiteral(QUORREL_LIBRARY)});
        // Also false when nm cannot be started, so a machine without it fails here and not with an
        // empty list of names.
        QVERIFY(nm.waitForFinished(30000));
        QCOMPARE(nm.exitCode(), 0);
        QStringList names;
        for (const QByteArray& line : nm.readAllStandardOutput().split('\n')) {
            // A line of nm reads address, type, name, and the third field is kept. The empty piece
            // after the last line break has a single field and is dropped.
            const QList<QByteArray> fields = line.simplified().split(' ');
            if (fields.size() >= 3)
                names << QString::fromLatin1(fields.at(2));
        }
        // The whole list is compared, so one more exported symbol fails the test just as a missing
        // ShowPreview does.
        QCOMPARE(names, QStringList{QStringLiteral("ShowPreview")});
    }

    void failureIsShownAndTheCallReturns_data()
    {
        QTest::addColumn<QString>("ini");          // rpttemp.ini's text; {dir} is the folder; empty: no file
        QTest::addColumn<QString>("templateFile"); // made beside it with text that is no template
        QTest::addColumn<QStringList>("expected"); // in the message
        // A complete set of keys without its section line, so that each row can put its own
        // heading in front. {dir} is filled in by the test, when the folder exists.
        const QString keys = QStringLiteral(
            "path={dir}/rtm/範本一.rtm\r\ntempfile={dir}/temp.cds\r\ntempfile2={dir}/temp2.cds\r\n");
        QTest::newRow("no rpttemp.ini")
            << QString() << QString() << QStringList{QStringLiteral("rpttemp.ini"), QStringLiteral("找不到")};
        QTest::newRow("no path key") << QStringLiteral("[rpttemp]\r\ntempfile={dir}/temp.cds\r\n")
                                     << QString()
                                     << QStringList{QStringLiteral("rpttemp.ini"), QStringLiteral("path")};
        // The same keys that work under [rpttemp] must count for nothing here; the message names
        // the section that was looked for.
        QTest::newRow("keys in another section")
            << QStringLiteral("[other]\r\n") + keys << QString() << QStringList{QStringLiteral("[rpttemp]")};
        QTest::newRow("template missing")
            << QStringLiteral("[rpttemp]\r\n") + keys << QString()
            << QStringList{QStringLiteral("找不到報表範本"), QStringLiteral("/rtm/範本一.rtm")};
        // The copy is needed because replace() changes the string it is called on. The template
        // file exists but is unreadable as one, so a message naming it proves that the section and
        // the PATH key were found in spite of their case, and that the comment line was passed
        // over.
        QTest::newRow("bad template, names in other case")
            << QStringLiteral("; written by the program\r\n[RptTemp]\r\n") +
                   QString(keys).replace(QStringLiteral("path="), QStringLiteral("PATH="))
            << QStringLiteral("rtm/範本一.rtm") << QStringList{QStringLiteral("/rtm/範本一.rtm")};
        // The path is quoted and uses backslashes, while the message is expected to show it with
        // forward slashes and without a Windows separator before rtm.
        QTest::newRow("Windows separators")
            << QStringLiteral("[rpttemp]\r\npath=\"{dir}\\rtm\\Kovrin1.rtm\"\r\ntempfile={dir}\\temp."
                              "cds\r\ntempfile2={dir}\\temp2.cds\r\n")
            << QStringLiteral("rtm/Kovrin1.rtm") << QStringList{QStringLiteral("/rtm/Kovrin1.rtm")};
        // Not a closed customer list: the customers' file is named, not "客戶名單未開啟".
        QTest::newRow("tempfile in a folder that is not there")
            << QStringLiteral("[rpttemp]\r\npath={dir}/rtm/Kovrin1.rtm\r\ntempfile={dir}/沒有/temp.cds\r\n"
                              "tempfile2={dir}/temp2.cds\r\n")
            << QString() << QStringList{QStringLiteral("客戶名單 "), QStringLiteral("/沒有/temp.cds 不存在")};
        // 200 * 1024 makes 204,800 letters. The message is expected to quote the first few and end
        // them with an ellipsis, and the test's limit of 1000 characters holds for this row too.
        QTest::newRow("a path of 200 kB")
            << QStringLiteral(
                   "[rpttemp]\r\npath={dir}/%1\r\ntempfile={dir}/temp.cds\r\ntempfile2={dir}/temp2.cds\r\n")
                   .arg(QString(200 * 1024, QLatin1Char('x')))
            << QString() << QStringList{QStringLiteral("的 path 太長"), QStringLiteral("xxx…")};
    }
    void failureIsShownAndTheCallReturns()
    {
        QFETCH(QString, ini);
        QFETCH(QString, templateFile);
        QFETCH(QStringList, expected);
        LibraryFolder folder;
        // LibraryFolder does not report a failed copy, so it is checked here, before a missing
        // file could show up as a loading error.
        QVERIFY(QFile::exists(folder.library));
        // An empty text means that no file is written at all, which is the case of the first row.
        if (!ini.isEmpty())
            folder.write(QStringLiteral("rpttemp.ini"), LibraryFolder::big5(QString(ini).replace(
                                                            QStringLiteral("{dir}"), folder.dir.path())));
        if (!templateFile.isEmpty())
            folder.write(templateFile, "{ this is not a template");

        const QByteArray file = QFile::encodeName(folder.library);
        // RTLD_NOW resolves all functions at once, so an unresolved one fails here with
        // dlerror()'s text and not in the middle of the call. RTLD_LOCAL keeps the library's
        // symbols out of the lookups of libraries loaded later.
        void* handle = dlopen(file.constData(), RTLD_NOW | RTLD_LOCAL);
        QVERIFY2(handle, dlerror());
        auto* showPreview = reinterpret_cast<void (*)()>(dlsym(handle, "ShowPreview"));
        QVERIFY(showPreview);
        {
            ModalAnswerer reader(ModalAnswerer::AcknowledgeMessageBoxes);
            showPreview();
            // The call has returned by now, since the reader closed the box. Exactly one box is
            // expected: neither silence nor a second message.
            QCOMPARE(reader.seen().size(), 1);
            const ModalAnswerer::Seen& box = reader.seen().constFirst();
            QCOMPARE(box.caption, QStringLiteral("報表預覽"));
            QCOMPARE(box.icon, QMessageBox::Critical);
            // Several parts are looked for instead of the whole text, as the temporary folder's
            // path differs from run to run. Long texts are cut to 2000 characters for the log.
            for (const QString& part : std::as_const(expected))
                QVERIFY2(box.text.contains(part), qPrintable(box.text.left(2000)));
            // However large the input, the box quotes a short part of it.
            QVERIFY2(box.text.size() < 1000, qPrintable(box.text.left(2000)));
        }
        QCOMPARE(dlclose(handle), 0);
        // Released: nothing of it stays loaded after the call.
        QVERIFY(!dlopen(file.constData(), RTLD_NOW | RTLD_NOLOAD));
    }

    void qtDialogsSpeakChineseOnlyWhileShown()
    {
        // Without this file Qt's dialogs would stay in English whatever the library does, so the
        // test would prove nothing.
        if (!QFile::exists(QLibraryInfo::path(QLibraryInfo::TranslationsPath) +
                           QStringLiteral("/qtbase_zh_TW.qm")))
            QSKIP("Qt's Traditional Chinese translation is not installed (Debian: qt6-translations-l10n)");
        LibraryFolder folder;
        // The store's record and no customers: the labels' fixed parts, enough to print.
        QCOMPARE(LayoutFixtures::store().write(folder.dir.filePath(QStringLiteral("temp2.cds"))), QString());
        // Both values go into one arg() call, which fills them in together: %2 is replaced in both
        // places, and a percent sign inside a path is not taken for a placeholder.
        folder.write(QStringLiteral("rpttemp.ini"),
                     LibraryFolder::big5(
                         QStringLiteral("[rpttemp]\r\npath=%1/rtm/Kovrin1.rtm\r\ntempfile=%2/temp.cds\r\n"
                                        "tempfile2=%2/temp2.cds\r\n")
                             .arg(QStringLiteral(KOVRIN_PROGRAM_DIR), folder.dir.path())));
        // The texts before the call are the yardstick for the end of the test. The check for
        // "&Print" makes sure that they are untranslated to begin with.
        const QStringList designed = printDialogButtons();
        const QString designedOk = okButton();
        QVERIFY2(designed.contains(QStringLiteral("&Print")), qPrintable(designed.join(QLatin1Char('|'))));

        const QByteArray file = QFile::encodeName(folder.library);
        void* handle = dlopen(file.constData(), RTLD_NOW | RTLD_LOCAL);
        QVERIFY2(handle, dlerror());
        auto* showPreview = reinterpret_cast<void (*)()>(dlsym(handle, "ShowPreview"));
        QVERIFY(showPreview);
        QStringList shown;
        {
            // The answers are used in order. Ctrl+P in the preview opens the print dialog, whose
            // texts are noted before it is rejected, and then the preview itself is closed so that
            // showPreview() can return. The count of three below shows that each step took place.
            ModalAnswerer operatorAnswers({
                [](QWidget* preview) { QTest::keyClick(preview, Qt::Key_P, Qt::ControlModifier); },
                [&shown](QWidget* dialog) {
                    shown = buttonTexts(dialog);
                    static_cast<QDialog*>(dialog)->reject();
                },
                [](QWidget* preview) { static_cast<QDialog*>(preview)->reject(); },
            });
            showPreview();
            QCOMPARE(operatorAnswers.seen().size(), 3);
        }
        QCOMPARE(dlclose(handle), 0);
        // The print button is matched by a part of its text, which leaves room for a shortcut
        // mark; the cancel button must match in full.
        QVERIFY2(shown.filter(QStringLiteral("列印")).size() == 1, qPrintable(shown.join(QLatin1Char('|'))));
        QVERIFY2(shown.contains(QStringLiteral("取消")), qPrintable(shown.join(QLatin1Char('|'))));
        // Afterwards the program's own dialogs have the texts they were made with.
        QCOMPARE(printDialogButtons(), designed);
        QCOMPARE(okButton(), designedOk);
    }

private:
    // Gives an empty list for a dialog without a button box, which the callers' checks then
    // refuse.
    static QStringList buttonTexts(QWidget* dialog)
    {
        QStringList texts;
        if (auto* buttons = dialog->findChild<QDialogButtonBox*>())
            for (QAbstractButton* button : buttons->buttons())
                texts << button->text();
        return texts;
    }
    // The box is made but not shown: a standard button gets its text when it is created, which is
    // enough to see which language is in force.
    static QString okButton()
    {
        QMessageBox box(QMessageBox::Information, QStringLiteral("t"), QStringLiteral("t"), QMessageBox::Ok);
        return box.button(QMessageBox::Ok)->text();
    }
    static QStringList printDialogButtons()
    {
        QPrinter printer;
        QPrintDialog dialog(&printer);
        return buttonTexts(&dialog);
    }
};

QTEST_MAIN(tst_ShowPreview)
#include "tst_showpreview.moc"
