/*
 * Runs the real quorrel-render as a separate process and judges it by its exit code, its standard
 * error and the files it leaves. One template, ten customers and a store are written once into a
 * folder with a Chinese name and serve all tests. Good runs are checked through the words and
 * places in the PDF or the size of a picture, bad ones through exit code 2, the message and the
 * absence of a PDF.
 */
#include "DataFile.h"
#include "PdfText.h"
#include "RenderRun.h"
#include "TextFile.h"

#include "core/Big5Codec.h"

#include <QFile>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

namespace {

using Run = RenderRun;

} // namespace

class tst_Render : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_dir;
    QString m_folder; ///< a program folder with a Chinese name, as some sites have
    // Written in initTestCase and shared by all tests, which only read them.
    QString m_template, m_data, m_store;

    static QString write(const QString& path, const QByteArray& content)
    {
        return writeTextFile(path, content);
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        m_folder = m_dir.filePath(QStringLiteral("門市列印"));
        QVERIFY(QDir().mkpath(m_folder + QStringLiteral("/rtm")));
        // Two columns by four rows make 8 labels a sheet. They fit on A5, 148 by 210 mm: 4 + 2 *
        // 70 = 144 across and 5 + 4 * 50 = 205 down.
        m_template =
            write(m_folder + QStringLiteral("/rtm/Kovrin1.rtm"), R"j({"kind": "grid", "page": {"size": "A5"},
            "grid": {"columns": 2, "rows": 4, "labelWidth": 70, "labelHeight": 50, "left": 4, "top": 5},
            "elements": [{"kind": "text", "x": 5, "y": 5, "width": 60, "height": 8, "text": "${customer.CUST_NAME} ${store.Field1}"}]})j");
        m_data = m_folder + QStringLiteral("/temp.cds");
        m_store = m_folder + QStringLiteral("/temp2.cds");
        // Ten customers fill one sheet of 8 and start a second. The tests of --pages below count
        // on these two pages.
        QList<QStringList> customers;
        for (int i = 1; i <= 10; ++i)
            customers << QStringList{QStringLiteral("C%1").arg(i), QStringLiteral("客戶%1").arg(i)};
        QVERIFY(DataFile::customers(customers).write(m_data));
        QVERIFY(DataFile::store({QStringLiteral("S001"), QStringLiteral("小生文具行")}).write(m_store));
    }

    void rendersWhatTheIniFileNames()
    {
        // The INI file is in Big5, as the program writes it.
        const QString ini = m_folder + QStringLiteral("/rpttemp.ini");
        // The section in front has a path of its own, so taking the first path in the file would
        // lead to the wrong template.
        const QString text =
            QStringLiteral(
                "[other]\r\npath=nothing\r\n[rpttemp]\r\npath=%1\r\ntempfile=%2\r\ntempfile2=%3\r\n")
                .arg(m_template, m_data, m_store);
        // The paths contain the Chinese folder name, so the encoding is checked before its result
        // is used.
        const auto big5 = kovrin::Big5Codec::encode(text);
        QVERIFY(big5);
        write(ini, *big5);
        const QString pdf = m_dir.filePath(QStringLiteral("labels.pdf"));
        const Run run = render({QStringLiteral("--ini"), ini, QStringLiteral("--pdf"), pdf,
                                QStringLiteral("--first-label"), QStringLiteral("8")});
        QCOMPARE(run.exitCode, 0);
        const PdfText words = PdfText::read(pdf);
        QCOMPARE(words.pageCount, 3); // label 8 of the first sheet, then 8 and 1
        // Only whole words match, so the tenth customer's name is not found here. If there is no
        // match, value(0) gives an empty word whose page is 0 as well; the checks of its place
        // then fail.
        const PdfWord first = words.find(QStringLiteral("客戶1")).value(0);
        QCOMPARE(first.page, 0);
        // Label 8 is in the second column and the fourth row, and its text starts 5 mm in from
        // both edges: 4 + 70 + 5 = 79 mm from the left and 5 + 150 + 5 = 160 mm from the top.
        QVERIFY(std::abs(first.mm.left() - (4 + 70 + 5)) < 0.5);
        QVERIFY(std::abs(first.mm.top() - (5 + 3 * 50 + 5)) < 0.5);
        QCOMPARE(words.find(QStringLiteral("小生文具行")).size(), 10);
    }

    void writesPicturesOfTheChosenPages()
    {
        // The test does not create this folder; the program has to.
        const QString folder = m_dir.filePath(QStringLiteral("pictures"));
        const Run run = render({QStringLiteral("--template"), m_template, QStringLiteral("--data"), m_data,
                                QStringLiteral("--store"), m_store, QStringLiteral("--png"), folder,
                                QStringLiteral("--dpi"), QStringLiteral("50"), QStringLiteral("--pages"),
                                QStringLiteral("2")});
        QCOMPARE(run.exitCode, 0);
        // The number in the name is that of the page in the report: choosing page 2 alone gives
        // page-0002 and no page-0001.
        QVERIFY(!QFile::exists(folder + QStringLiteral("/page-0001.png")));
        // About 291 by 413 dots. If the picture is missing, the image is empty and its width of 0
        // fails the check.
        const QImage page(folder + QStringLiteral("/page-0002.png"));
        // A5 at 50 dots an inch, give or take a dot for rounding.
        QVERIFY(std::abs(page.width() - 148 / 25.4 * 50) < 1.5 &&
                std::abs(page.height() - 210 / 25.4 * 50) < 1.5);
    }

    void badInputExitsWithTwoAndSaysWhy_data()
    {
        // Arguments that begin with @ stand for files; the test replaces them with real paths
        // before the run.
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("message");
        QTest::newRow("no output") << QStringList{QStringLiteral("--template"), QStringLiteral("x.rtm")}
                                   << QStringLiteral("give one of --pdf OUT.pdf and --png DIR");
        QTest::newRow("unknown option")
            << QStringList{QStringLiteral("--pdf"), QStringLiteral("x.pdf"), QStringLiteral("--fast")}
            << QStringLiteral("unknown option \"--fast\"");
        QTest::newRow("no template") << QStringList{QStringLiteral("--pdf"), QStringLiteral("x.pdf")}
                                     << QStringLiteral("give a template with --template FILE or --ini FILE");
        QTest::newRow("broken template")
            << QStringList{QStringLiteral("--template"), QStringLiteral("@broken"), QStringLiteral("--pdf"),
                           QStringLiteral("x.pdf")}
            << QStringLiteral("broken.rtm: line 2, column 2: garbage at the end of the document");
        QTest::newRow("data of another program")
            << QStringList{QStringLiteral("--template"), QStringLiteral("@template"),
                           QStringLiteral("--data"),     QStringLiteral("@foreign"),
                           QStringLiteral("--pdf"),      QStringLiteral("x.pdf")}
            << QStringLiteral("foreign.cds: is not a data file of this program");
        // Ten labels at 8 a sheet make 2 pages, so the range begins on a page that exists and ends
        // beyond the last.
        QTest::newRow("pages out of range")
            << QStringList{QStringLiteral("--template"), QStringLiteral("@template"),
                           QStringLiteral("--data"),     QStringLiteral("@data"),
                           QStringLiteral("--pdf"),      QStringLiteral("x.pdf"),
                           QStringLiteral("--pages"),    QStringLiteral("2-9")}
            << QStringLiteral("--pages: the report has 2 pages, not 9");
        // The template has 2 * 4 = 8 labels, so 9 is the first number out of range.
        QTest::newRow("label beyond the sheet")
            << QStringList{QStringLiteral("--template"),    QStringLiteral("@template"),
                           QStringLiteral("--pdf"),         QStringLiteral("x.pdf"),
                           QStringLiteral("--first-label"), QStringLiteral("9")}
            << QStringLiteral("--first-label: a sheet has 8 labels, not 9");
        QTest::newRow("bad dpi") << QStringList{QStringLiteral("--png"), QStringLiteral("d"),
                                                QStringLiteral("--dpi"), QStringLiteral("0")}
                                 << QStringLiteral("--dpi: \"0\" must be a number from 36 to 1200");
        QTest::newRow("ini without section")
            << QStringList{QStringLiteral("--ini"), QStringLiteral("@emptyini"), QStringLiteral("--pdf"),
                           QStringLiteral("x.pdf")}
            << QStringLiteral("的 [rpttemp] 區段沒有 path 的值");
    }

    void badInputExitsWithTwoAndSaysWhy()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QString, message);
        const QString broken =
            write(m_dir.filePath(QStringLiteral("broken.rtm")), "{ \"kind\": \"page\"\n}}");
        DataFile foreign = DataFile::customers({});
        foreign.applicationId = 0x53514C69;
        QVERIFY(foreign.write(m_dir.filePath(QStringLiteral("foreign.cds"))));
        const QString emptyIni =
            write(m_dir.filePath(QStringLiteral("empty.ini")), "[settings]\r\npath=x\r\n");
        // The list is changed in place. Names that end in .pdf are moved into the temporary
        // folder, where the last check looks for x.pdf; other arguments pass unchanged.
        for (QString& argument : arguments) {
            if (argument == QLatin1String("@broken"))
                argument = broken;
            else if (argument == QLatin1String("@template"))
                argument = m_template;
            else if (argument == QLatin1String("@data"))
                argument = m_data;
            else if (argument == QLatin1String("@foreign"))
                argument = m_dir.filePath(QStringLiteral("foreign.cds"));
            else if (argument == QLatin1String("@emptyini"))
                argument = emptyIni;
            else if (argument.endsWith(QLatin1String(".pdf")))
                argument = m_dir.filePath(argument);
        }
        const Run run = render(arguments);
        // An exit code of 2 is a refusal by the program itself; RenderRun reports a crash as -2
        // and a run that was killed as -1.
        QCOMPARE(run.exitCode, 2);
        QVERIFY2(run.errors.contains(message), qPrintable(run.errors));
        // A refused run must not leave a PDF behind. The rows share this name, so a file left by
        // one would make the later ones fail too.
        QVERIFY(!QFile::exists(m_dir.filePath(QStringLiteral("x.pdf"))));
    }
};

QTEST_MAIN(tst_Render)
#include "tst_render.moc"
