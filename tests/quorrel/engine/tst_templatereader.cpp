/*
 * Opens templates through Report::open and checks the layout, or the error a bad template gives;
 * then it tests the helpers that split postcodes, evaluate placeholders, write dates and set
 * vertical text. The template tests write JSON into the rtm folder of one temporary directory,
 * which initTestCase fills with a customer file and two pictures. The helper tests pass values
 * straight in and touch no files. Most tests are tables: a _data method lists the rows and the
 * slot of the same name runs once for each.
 */
#include "BrokenTemplates.h"
#include "DataFile.h"
#include "TextFile.h"

#include "quorrel/engine/Report.h"
#include "quorrel/engine/ValueText.h"
#include "quorrel/engine/VerticalText.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

using quorrel::Report;

class tst_TemplateReader : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_dir;
    // Path of a customer file with one record, shared by the tests that need data that can be
    // read.
    QString m_data;

    // Writing a name again replaces the file, which the reload test relies on to change a template
    // behind an open report.
    QString write(const QString& name, const QByteArray& content)
    {
        return writeTextFile(m_dir.filePath(name), content);
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        m_data = m_dir.filePath(QStringLiteral("temp.cds"));
        QVERIFY(DataFile::customers({{QStringLiteral("C001"), QStringLiteral("王")}}).write(m_data));
        // Has to exist before the first template is written into it.
        QDir(m_dir.path()).mkdir(QStringLiteral("rtm"));
        // A new QImage has undefined pixels, so it is filled before saving. One copy lies in the
        // templates' folder, the other a level above it.
        QImage picture(4, 4, QImage::Format_ARGB32);
        picture.fill(Qt::transparent);
        QVERIFY(picture.save(m_dir.filePath(QStringLiteral("rtm/logo.png"))));
        QVERIFY(picture.save(m_dir.filePath(QStringLiteral("outside.png"))));
    }

    void brokenTemplatesSayWhatIsWrong_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<QString>("message");
        // The rows come from a shared list, so a new broken template is added there and needs no
        // change here.
        for (const BrokenTemplate& broken : brokenTemplates())
            QTest::newRow(broken.name) << broken.json << broken.message;
    }

    void brokenTemplatesSayWhatIsWrong()
    {
        QFETCH(QByteArray, json);
        QFETCH(QString, message);
        const QString path = write(QStringLiteral("rtm/broken.rtm"), json);
        QString expected = message;
        // Puts the real paths in place of the markers: %1 is the customer file, %2 the template's
        // folder. replace() is used because a message may lack either marker, and arg() would warn
        // about that.
        expected.replace(QLatin1String("%1"), m_data)
            .replace(QLatin1String("%2"), QFileInfo(path).absolutePath());
        try {
            Report::open({path, m_data, QString(), QDate()});
            QFAIL("the template was accepted");
        } catch (const quorrel::Error& e) {
            // The message starts with the template's full path, so the reader knows which file to
            // mend; the expected words may stand anywhere after it.
            QVERIFY2(e.message().startsWith(path + QStringLiteral(": ")), qPrintable(e.message()));
            QVERIFY2(e.message().contains(expected),
                     qPrintable(e.message() + QStringLiteral("\nexpected: ") + expected));
        }
    }

    void missingFilesAreNamed()
    {
        const QString missing = m_dir.filePath(QStringLiteral("rtm/Kovrin9.rtm"));
        try {
            // The customer file is there, so the template is the only thing that can be complained
            // about.
            Report::open({missing, m_data, QString(), QDate()});
            QFAIL("a missing template was accepted");
        } catch (const quorrel::Error& e) {
            QCOMPARE(e.message(), missing + QStringLiteral(": the template does not exist"));
        }
    }

    void missingDataFileMeansNoCustomers()
    {
        // Asks for a customer field and a store field that no file supplies, and for a picture
        // named relative to the template. None of this may stop the report from opening.
        const QString path = write(QStringLiteral("rtm/page.rtm"), R"j({"kind": "page", "elements": [
            {"kind": "text", "x": 1, "y": 1, "width": 50, "height": 9, "text": "${customer.ANYTHING} ${store.Field1}"},
            {"kind": "image", "x": 1, "y": 20, "width": 9, "height": 9, "file": "logo.png"}]})j");
        auto report = Report::open({path, m_dir.filePath(QStringLiteral("gone.cds")), QString(), QDate()});
        QVERIFY(!report->hasCustomerData());
        // No records, yet one page: a page template still gives its sheet without customers. The
        // template names no size, so A4 is the default.
        QCOMPARE(report->recordCount(), 0);
        QCOMPARE(report->pageCount(), 1);
        QCOMPARE(report->labelsPerSheet(), 0);
        QCOMPARE(report->pageLayout().pageSize().id(), QPageSize::A4);
    }

    void reloadKeepsTheLastGoodLayout()
    {
        const QString path = write(QStringLiteral("rtm/reload.rtm"),
                                   R"j({"title": "一", "kind": "page", "page": {"size": "A5"}})j");
        auto report = Report::open({path, m_data, QString(), QDate()});
        QCOMPARE(report->title(), QStringLiteral("一"));
        // Title, size and orientation all change, so the checks below can tell a real reload from
        // a kept layout.
        write(QStringLiteral("rtm/reload.rtm"),
              R"j({"title": "二", "kind": "page", "page": {"size": "A4", "orientation": "landscape"}})j");
        report->reloadTemplate();
        QCOMPARE(report->title(), QStringLiteral("二"));
        QCOMPARE(report->pageLayout().orientation(), QPageLayout::Landscape);
        // The JSON breaks off after a title that could be read. If reloading changed the report
        // before parsing had succeeded, the title would become 三; it has to stay 二.
        write(QStringLiteral("rtm/reload.rtm"), R"j({"title": "三", "kind": "page", )j");
        QVERIFY_THROWS_EXCEPTION(quorrel::Error, report->reloadTemplate());
        QCOMPARE(report->title(), QStringLiteral("二"));
    }

    void pageSizesByName_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("orientation");
        // Width and height after turning: A5 is 148 x 210 upright, so the landscape row expects
        // 210 x 148.
        QTest::addColumn<QSizeF>("paintedMm");
        QTest::newRow("A4") << QStringLiteral("A4") << QStringLiteral("portrait") << QSizeF(210, 297);
        QTest::newRow("A5 landscape")
            << QStringLiteral("A5") << QStringLiteral("landscape") << QSizeF(210, 148);
        // B5 is the ISO size, 176 x 250, not the larger JIS one of 182 x 257.
        QTest::newRow("B5") << QStringLiteral("B5") << QStringLiteral("portrait") << QSizeF(176, 250);
        QTest::newRow("Letter") << QStringLiteral("Letter") << QStringLiteral("portrait")
                                << QSizeF(215.9, 279.4);
        QTest::newRow("C5") << QStringLiteral("C5") << QStringLiteral("portrait") << QSizeF(162, 229);
        QTest::newRow("C6") << QStringLiteral("C6") << QStringLiteral("portrait") << QSizeF(114, 162);
        QTest::newRow("DL landscape")
            << QStringLiteral("DL") << QStringLiteral("landscape") << QSizeF(220, 110);
        // The envelope measures 4.125 x 9.5 inches, which is 104.775 x 241.3 mm; the row rounds
        // the first.
        QTest::newRow("#10 landscape")
            << QStringLiteral("#10") << QStringLiteral("landscape") << QSizeF(241.3, 104.8);
    }

    void pageSizesByName()
    {
        QFETCH(QString, name);
        QFETCH(QString, orientation);
        QFETCH(QSizeF, paintedMm);
        const QString path =
            write(QStringLiteral("rtm/size.rtm"),
                  QStringLiteral(R"j({"kind": "page", "page": {"size": "%1", "orientation": "%2"}})j")
                      .arg(name, orientation)
                      .toUtf8());
        // The page size comes from the template alone, so no customer file is given.
        auto report = Report::open({path, QString(), QString(), QDate()});
        const QSizeF size = report->pageLayout().fullRect(QPageLayout::Millimeter).size();
        // The slack allows for rounding between units: a point is about 0.35 mm, so a size held in
        // whole points can miss the nominal one slightly.
        QVERIFY2(std::abs(size.width() - paintedMm.width()) < 0.6 &&
                     std::abs(size.height() - paintedMm.height()) < 0.6,
                 qPrintable(QStringLiteral("%1 x %2").arg(size.width()).arg(size.height())));
        QCOMPARE(report->pageLayout().orientation(),
                 orientation == QLatin1String("landscape") ? QPageLayout::Landscape : QPageLayout::Portrait);
    }

    void postcodeIsSplitOffTheAddress_data()
    {
        QTest::addColumn<QString>("address");
        QTest::addColumn<QString>("zip");
        QTest::addColumn<QString>("rest");
        // Three, five or six leading digits make a postcode; the rows with four and seven show
        // that other lengths do not.
        QTest::newRow("3+3") << QStringLiteral("807113高雄市三民區九如一路385號13樓")
                             << QStringLiteral("807113") << QStringLiteral("高雄市三民區九如一路385號13樓");
        QTest::newRow("3+2") << QStringLiteral("30071新竹市東區") << QStringLiteral("30071")
                             << QStringLiteral("新竹市東區");
        // Blanks before and after the code go with it, so the rest starts at the first character
        // of the address.
        QTest::newRow("3 with blank")
            << QStringLiteral(" 100 台北市中正區") << QStringLiteral("100") << QStringLiteral("台北市中正區");
        // Full-width digits count too, and the code comes back in ASCII digits.
        QTest::newRow("full-width") << QStringLiteral("１００台北市") << QStringLiteral("100")
                                    << QStringLiteral("台北市");
        QTest::newRow("none") << QStringLiteral("台北市中正區1號") << QString()
                              << QStringLiteral("台北市中正區1號");
        // Must not be read as 123 followed by a 4: the whole run of digits is measured, and the
        // address is returned untouched.
        QTest::newRow("4 digits") << QStringLiteral("1234台北市") << QString()
                                  << QStringLiteral("1234台北市");
        QTest::newRow("7 digits") << QStringLiteral("1234567台北市") << QString()
                                  << QStringLiteral("1234567台北市");
        QTest::newRow("empty") << QString() << QString() << QString();
    }

    void postcodeIsSplitOffTheAddress()
    {
        QFETCH(QString, address);
        QFETCH(QString, zip);
        QFETCH(QString, rest);
        // The two functions have to agree on where the code ends, or digits would be lost or shown
        // twice.
        QCOMPARE(quorrel::leadingPostcode(address), zip);
        QCOMPARE(quorrel::withoutLeadingPostcode(address), rest);
    }

    void valueFunctions_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("value");
        QTest::newRow("differ: differs")
            << QStringLiteral("${differ('王小明', '大同行')}") << QStringLiteral("王小明");
        QTest::newRow("differ: the same") << QStringLiteral("${differ('大同行', '大同行')}") << QString();
        // Blanks at the ends are left out of the comparison.
        QTest::newRow("differ: same but for blanks")
            << QStringLiteral("${differ(' 大同行 ', '大同行')}") << QString();
        QTest::newRow("differ: first empty") << QStringLiteral("${differ('', '大同行')}") << QString();
        QTest::newRow("differ: second empty")
            << QStringLiteral("${differ('王', '')}") << QStringLiteral("王");
        // The empty result makes omit drop the whole line, the fixed text after the placeholder
        // included.
        QTest::newRow("differ: omitted line") << QStringLiteral("${differ('a', 'a')|omit} 台啟") << QString();
        QTest::newRow("if: then") << QStringLiteral("${if('x', 'yes', 'no')}") << QStringLiteral("yes");
        QTest::newRow("if: else") << QStringLiteral("${if('', 'yes', 'no')}") << QStringLiteral("no");
        QTest::newRow("if: blank is empty")
            << QStringLiteral("${if('  ', 'yes', 'no')}") << QStringLiteral("no");
        // Without a third argument the result is empty. The bar at the end is plain text outside
        // the braces and has to survive.
        QTest::newRow("if: no else") << QStringLiteral("${if('', 'yes')}|") << QStringLiteral("|");
        // differ gives 王, which is not empty, so if takes its second argument, the empty one, and
        // nothing follows 大同行. In the next row differ gives nothing, and the third argument adds
        // 台啟.
        QTest::newRow("if: nested") << QStringLiteral("大同行${if(differ('王', '大同行'), '', ' 台啟')}")
                                    << QStringLiteral("大同行");
        QTest::newRow("if: nested, a person")
            << QStringLiteral("王${if(differ('王', '王'), '', ' 台啟')}") << QStringLiteral("王 台啟");
        QTest::newRow("if: default on the result")
            << QStringLiteral("${if('', 'yes')|default:none}") << QStringLiteral("none");
        QTest::newRow("default: another field")
            << QStringLiteral("${''|default:${'王'}}台啟") << QStringLiteral("王台啟");
        QTest::newRow("default: another field, not needed")
            << QStringLiteral("${'大同行'|default:${'王'}}") << QStringLiteral("大同行");
        // The innermost value is one blank, and default keeps it: only a truly empty value is
        // replaced. This differs from if, which takes a blank as empty. The blank passes out
        // through both outer levels and gives " !".
        QTest::newRow("default: fields in a row")
            << QStringLiteral("${''|default:${''|default:${' '|default:none}}}!") << QStringLiteral(" !");
        // The first closing brace is inside quotes, so it must not end the placeholder.
        QTest::newRow("default: a field's braces in quotes")
            << QStringLiteral("${''|default:${'}'}}") << QStringLiteral("}");
    }

    void valueFunctions()
    {
        QFETCH(QString, text);
        QFETCH(QString, value);
        // Answers -1 for any field name. The rows use quoted values only, so evaluate() can be
        // given no field values.
        const auto noFields = [](quorrel::ValueText::Source, const QString&) { return -1; };
        bool omitted = false;
        const QString result = quorrel::ValueText::parse(text, noFields).evaluate({}, &omitted);
        // An omitted line is compared as empty text, whatever evaluate() returned for it.
        QCOMPARE(omitted ? QString() : result, value);
    }

    void rocDate()
    {
        // The year is counted from 1911: 2026 - 1911 = 115. Month and day are padded to two
        // digits.
        QCOMPARE(quorrel::rocDate(QDate(2026, 3, 5)), QStringLiteral("中華民國 115 年 03 月 05 日"));
        QCOMPARE(quorrel::rocDate(QDate(2011, 12, 31)), QStringLiteral("中華民國 100 年 12 月 31 日"));
    }

    void verticalCells_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("chinese");
        // The text to write for a dash; empty means the dash stays and takes its upright form.
        QTest::addColumn<QString>("dash");
        QTest::addColumn<QString>("cells");
        QTest::newRow("digits full-width")
            << QStringLiteral("385號") << false << QString() << QStringLiteral("３８５號");
        QTest::newRow("digits Chinese")
            << QStringLiteral("385號") << true << QString() << QStringLiteral("三八五號");
        QTest::newRow("dash as 之") << QStringLiteral("12-3號") << false << QStringLiteral("之")
                                    << QStringLiteral("１２之３號");
        QTest::newRow("dash kept") << QStringLiteral("12-3號") << false << QString()
                                   << QStringLiteral("１２︱３號");
        // Brackets turn into the forms made for vertical lines, where the ordinary ones would lie
        // across the column.
        QTest::newRow("brackets") << QStringLiteral("（本店）「收」") << false << QString()
                                  << QStringLiteral("︵本店︶﹁收﹂");
        QTest::newRow("ascii punctuation")
            << QStringLiteral("A,B(C)") << false << QString() << QStringLiteral("Ａ︐Ｂ︵Ｃ︶");
        QTest::newRow("stops") << QStringLiteral("一、二。三：…") << false << QString()
                               << QStringLiteral("一︑二︒三︓︙");
        // An ASCII blank becomes the full-width one, so it fills a cell like a character.
        QTest::newRow("blank") << QStringLiteral("王 先生") << false << QString()
                               << QStringLiteral("王\u3000先生");
    }

    void verticalCells()
    {
        QFETCH(QString, text);
        QFETCH(bool, chinese);
        QFETCH(QString, dash);
        QFETCH(QString, cells);
        const QStringList result = quorrel::VerticalText::cells(
            text, chinese ? quorrel::VerticalText::Digits::Chinese : quorrel::VerticalText::Digits::FullWidth,
            dash);
        QCOMPARE(result.join(QString()), cells);
        // The joined text alone would not notice two characters in one cell. 385號 has to give four
        // cells, not "38" and "5號".
        QCOMPARE(result.size(), cells.size());
    }

    void verticalColumnsBreakAfterPlaceWords()
    {
        const QStringList cells =
            quorrel::VerticalText::cells(QStringLiteral("高雄市三民區九如一路三八五號"),
                                         quorrel::VerticalText::Digits::Chinese, QString());
        // Eight cells a column: the break falls after 路 would need 10; after 區 at 6 it is.
        QList<QStringList> columns = quorrel::VerticalText::columns({cells}, 8);
        // The 14 cells split into 6 and 8. A plain break at 8 would give 8 and 6 and cut 九如一路
        // apart.
        QCOMPARE(columns.size(), 2);
        QCOMPARE(columns[0].join(QString()), QStringLiteral("高雄市三民區"));
        QCOMPARE(columns[1].join(QString()), QStringLiteral("九如一路三八五號"));
        // No place word in the second half: a plain break.
        columns = quorrel::VerticalText::columns(
            {quorrel::VerticalText::cells(QStringLiteral("一二三四五六七"),
                                          quorrel::VerticalText::Digits::Chinese, {})},
            3);
        // Seven cells at three a column make 3, 3 and 1, so 七 stands alone in the last.
        QCOMPARE(columns.size(), 3);
        QCOMPARE(columns[2].join(QString()), QStringLiteral("七"));
        // Each line starts a column of its own.
        columns = quorrel::VerticalText::columns(
            {{QStringLiteral("甲")}, {QStringLiteral("乙"), QStringLiteral("丙")}}, 8);
        // The three cells would fit into one column of eight, but 甲 is a line of its own and keeps
        // its column.
        QCOMPARE(columns.size(), 2);
    }
};

QTEST_MAIN(tst_TemplateReader)
#include "tst_templatereader.moc"
