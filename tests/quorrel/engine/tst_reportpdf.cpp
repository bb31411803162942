/*
 * Opens small report templates against made-up customer data, exports them to PDF and reads the
 * words back with their positions in millimetres, to check layout, sorting, text shrinking,
 * vertical text and the PDF file itself. Most tests go through open(), which writes the template
 * and data into a temporary folder, and then render(), which exports and reads the result. A few
 * work one level lower: on an image, on the page loop with a recording target, or on raw PDF
 * bytes. The tests share that folder and overwrite its files, so a report has to be painted before
 * the next one is opened. initTestCase() must come first, since it writes the store file that
 * reports are opened with.
 */
#include "DataFile.h"
#include "PdfInk.h"
#include "PdfText.h"
#include "TextFile.h"

#include "quorrel/engine/PageLoop.h"
#include "quorrel/engine/PdfColumnText.h"
#include "quorrel/engine/PdfExport.h"
#include "quorrel/engine/Report.h"

#include <QCollator>
#include <QDir>
#include <QFile>
#include <QPainter>
#include <QPdfWriter>
#include <QTemporaryDir>
#include <QtTest>

#include <algorithm>

using quorrel::Report;

namespace {

// Slack for comparing a position read from a PDF with the one in the template. Checks that compare
// two measured words with each other use tighter limits of their own, such as 0.1 mm.
constexpr qreal Tolerance = 0.5; // mm
// A point is 1/72 inch and an inch 25.4 mm, so a point is about 0.353 mm and the em of 12 pt text
// about 4.23 mm. Full-width characters are one em wide, which lets the tests work out text widths
// from the font size.
constexpr qreal MmPerPoint = 25.4 / 72.0;

// Decodes the literal explicitly as UTF-8. Returning a QString also lets the JSON templates go
// straight on to arg() and replace().
QString s(const char* utf8)
{
    return QString::fromUtf8(utf8);
}

/// Customers: id, name, contact, mail code, business address, corporate address, telephone, amount.
QList<QStringList> sampleCustomers(int count)
{
    QList<QStringList> rows;
    // Numbers are padded to three digits (C001, C045) but the names are not (客戶1, 客戶45). Each
    // amount is 10.50, so the total is easy to foretell: 45 customers make 472.50. Contact and
    // corporate address stay empty for the tests of blank fields.
    for (int i = 1; i <= count; ++i)
        rows << QStringList{QStringLiteral("C%1").arg(i, 3, 10, QLatin1Char('0')),
                            s("客戶") + QString::number(i),
                            QString(),
                            QStringLiteral("807"),
                            s("807113高雄市三民區九如一路385號"),
                            QString(),
                            QStringLiteral("07-1234567"),
                            QStringLiteral("10.50")};
    return rows;
}

} // namespace

// Qt Test runs the private slots as tests, and a slot ending in _data supplies the rows for the
// slot of the same name. The helpers above the slots section are not run as tests.
class tst_ReportPdf : public QObject
{
    Q_OBJECT

private:
    // Removed with everything in it when the test object goes. The names inside are fixed (t.rtm,
    // temp.cds, out.pdf), so each test replaces what the one before it left.
    QTemporaryDir m_dir;
    // Path of the store's data file, empty until initTestCase() has set it.
    QString m_store;

    // Encodes as UTF-8, the encoding the templates' Chinese text needs, and hands back the result
    // of writeTextFile(), which open() passes on as the template's path.
    QString write(const QString& name, const QString& content)
    {
        return writeTextFile(m_dir.filePath(name), content.toUtf8());
    }

    // Writes both input files and opens them with a fixed date, so that printed dates do not
    // depend on the day of the run. Gives null when the data file can't be written, which is why
    // callers check the pointer first. Pages read their customers from temp.cds when painted, so a
    // second call makes an earlier report unusable.
    std::unique_ptr<Report> open(const QString& templateJson, const QList<QStringList>& customers)
    {
        const QString data = m_dir.filePath(QStringLiteral("temp.cds"));
        if (!DataFile::customers(customers).write(data))
            return nullptr;
        return Report::open(
            {write(QStringLiteral("t.rtm"), templateJson), data, m_store, QDate(2026, 12, 15)});
    }

    // The paint options are, in order, whether guides are shown and by how many millimetres the
    // page is shifted; the last value stays 1.0 throughout these tests. A failed export gives a
    // default PdfText instead of failing the test here, so callers should check page counts or
    // words as well. The output stays in out.pdf, which the vertical text test looks at again.
    PdfText render(const Report& report, const quorrel::PaintOptions& paint = {false, {}, 1.0})
    {
        const QString pdf = m_dir.filePath(QStringLiteral("out.pdf"));
        quorrel::PdfExportOptions options;
        options.paint = paint;
        if (!quorrel::exportPdf(report, pdf, options))
            return {};
        return PdfText::read(pdf);
    }

    // The limit itself still counts as near: 30.5 passes for 30.
    static bool near(qreal actual, qreal expected) { return std::abs(actual - expected) <= Tolerance; }

private slots:
    // Qt Test calls this once before the other tests, and a failure here stops them from running.
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        m_store = m_dir.filePath(QStringLiteral("temp2.cds"));
        // Templates count these fields from 0: store.Field1 is the name 小生文具行, and store.Field7 is
        // the address, whose leading 100 is what zip() takes out of it.
        QVERIFY(DataFile::store({QStringLiteral("S001"), s("小生文具行"), QString(), QString(), QString(),
                                 QString(), QStringLiteral("100"), s("100台北市中正區一段1號"),
                                 QStringLiteral("02-2345678")})
                    .write(m_store));
    }

    // In a "page" template every customer gets a page of their own, so customer i + 1 must appear
    // once, on page i.
    void pageKindPlacesEachRecordOnItsPage()
    {
        auto report = open(s(R"json({"kind": "page", "page": {"width": 150, "height": 100},
            "elements": [
              {"kind": "text", "x": 20, "y": 30, "width": 100, "height": 10, "font": {"size": 12},
               "text": "${customer.CUST_NAME}"},
              {"kind": "text", "x": 100, "y": 70, "width": 40, "height": 10, "font": {"size": 24}, "align": "right",
               "text": "${customer.CUST_ID}"}
            ]})json"),
                           sampleCustomers(2));
        QVERIFY(report);
        QCOMPARE(report->pageCount(), 2);
        const PdfText pdf = render(*report);
        QVERIFY2(pdf.error.isEmpty(), qPrintable(pdf.error));
        QCOMPARE(pdf.pageCount, 2);
        // Page indexes start at 0 while names and numbers start at 1, hence the i + 1 in both
        // searches.
        for (int i = 0; i < 2; ++i) {
            const QList<PdfWord> names = pdf.find(s("客戶") + QString::number(i + 1));
            QCOMPARE(names.size(), 1);
            QCOMPARE(names[0].page, i);
            QVERIFY2(near(names[0].mm.left(), 20) && near(names[0].mm.top(), 30),
                     qPrintable(QString::number(names[0].mm.left())));
            // Two CJK characters of 12 pt (an em each) and a narrower digit.
            const qreal em = 12 * MmPerPoint;
            // An em is 4.23 mm here, so the width has to lie between about 8.67 mm and 12.7 mm. A
            // wrong font size or a missing character falls outside that.
            QVERIFY(names[0].mm.width() > 2 * em + 0.2 && names[0].mm.width() < 3 * em);
            const QList<PdfWord> ids = pdf.find(QStringLiteral("C00%1").arg(i + 1));
            QCOMPARE(ids.size(), 1);
            // The box starts at 100 and is 40 wide, so its right edge is at 140.
            QVERIFY(near(ids[0].mm.right(), 140)); // aligned to the right edge of its box
        }
    }

    void sortOrdersAsTheCollatorCompares_data()
    {
        QTest::addColumn<QStringList>("mailCodes");
        QTest::addColumn<QString>("order");
        QTest::addColumn<bool>("numeric");
        // 807 appears twice so that the second sort key has a tie to break. The blank and the 1000
        // tell apart sorting by digit value from sorting character by character, where 1000 would
        // come before 807 and 99.
        const QStringList plain{QStringLiteral("807"),  QStringLiteral("100"), QString(),
                                QStringLiteral("1000"), QStringLiteral("99"),  QStringLiteral("807"),
                                QStringLiteral("0")};
        QTest::newRow("whole numbers") << plain << QStringLiteral("ascending") << false;
        QTest::newRow("whole numbers, descending") << plain << QStringLiteral("descending") << false;
        // Codes that may compare as equal or nearly so under numeric collation: 0807 against 807,
        // A12 against a12, and full-width digits against plain ones. The expected order is not
        // written down here but taken from the collator itself.
        QTest::newRow("leading zeros, letters, full-width digits") << QStringList{QStringLiteral("0807"),
                                                                                  QStringLiteral("807"),
                                                                                  QStringLiteral("A12"),
                                                                                  QStringLiteral("a12"),
                                                                                  QStringLiteral("12"),
                                                                                  QString(),
                                                                                  s("０８"),
                                                                                  s("台北"),
                                                                                  QStringLiteral("0807")}
                                                                   << QStringLiteral("ascending") << false;
        // As numbers, abc and the blank both count as 0, and 9 equals 9.0. Descending therefore
        // gives 10.5, then the two nines, then the two zeros, then -1, with each tie settled by
        // the customer number.
        QTest::newRow("as numbers") << QStringList{QStringLiteral("10.5"), QStringLiteral("9"),
                                                   QStringLiteral("-1"),   QStringLiteral("abc"),
                                                   QStringLiteral("9.0"),  QString()}
                                    << QStringLiteral("descending") << true;
    }

    void sortOrdersAsTheCollatorCompares()
    {
        QFETCH(QStringList, mailCodes);
        QFETCH(QString, order);
        QFETCH(bool, numeric);
        // Customer numbers with and without leading zeros break the ties.
        QList<QStringList> customers;
        // The formula scatters the customer numbers so that input order and number order differ.
        // For seven codes it gives 7, 2, -3, 4, -1, -6 and 1. Only the first four fields are
        // filled in; the sort needs no more.
        for (int i = 0; i < mailCodes.size(); ++i)
            customers << QStringList{QStringLiteral("C%1").arg(mailCodes.size() - i % 3 * 4 - i), s("客戶"),
                                     QString(), mailCodes[i]};
        // Puts a zero after the C of the second customer, such as C2 becoming C02, so that the
        // tie-breaking key also meets a leading zero.
        customers[1][0] = QStringLiteral("C0") + customers[1][0].mid(1);

        // The second key states neither order nor numeric, so it must act as ascending collator
        // order even when the first key is descending or numeric.
        auto report = open(QStringLiteral(R"json({"kind": "page", "page": {"width": 100, "height": 50},
            "sort": [{"key": "${customer.MAIL_NUM}", "order": "%1", "numeric": %2},
                     {"key": "${customer.CUST_ID}"}],
            "elements": [{"kind": "text", "x": 10, "y": 10, "width": 80, "height": 10,
                          "text": "${customer.CUST_ID}"}]})json")
                               .arg(order, numeric ? QStringLiteral("true") : QStringLiteral("false")),
                           customers);
        QVERIFY(report);

        // The order the previewer promises: the first key, then the second, each compared by
        // the Taiwanese collator with digits as numbers (or as numbers outright), ties kept.
        QCollator collator(QLocale(QLocale::Chinese, QLocale::Taiwan));
        // Without this the collator would compare digit by digit and put 1000 before 807.
        collator.setNumericMode(true);
        const bool descending = order == QLatin1String("descending");
        QList<QStringList> expected = customers;
        // A stable sort keeps customers that are equal in both keys in input order, as the report
        // has to.
        std::stable_sort(expected.begin(), expected.end(), [&](const QStringList& a, const QStringList& b) {
            int first = 0;
            if (numeric) {
                const double da = a[3].toDouble(), db = b[3].toDouble();
                first = da < db ? -1 : (da > db ? 1 : 0);
            } else {
                first = collator.compare(a[3], b[3]);
            }
            // Descending turns round the first key only. A tie falls through to the customer
            // number, which stays ascending.
            if (first != 0)
                return descending ? first > 0 : first < 0;
            return collator.compare(a[0], b[0]) < 0;
        });

        const PdfText pdf = render(*report);
        QVERIFY2(pdf.error.isEmpty(), qPrintable(pdf.error));
        // Must hold before the loop below, which uses the page number as an index into expected.
        QCOMPARE(pdf.pageCount, int(expected.size()));
        QStringList printed, wanted;
        for (int page = 0; page < pdf.pageCount; ++page) {
            // Each page prints nothing but its customer number, so the page texts in page order
            // are the sorted list.
            printed << pdf.pageText(page);
            wanted << expected[page][0];
        }
        QCOMPARE(printed, wanted);
    }

    // count has to be known already when the sort keys are worked out, not just when pages are
    // painted.
    void sortKeyShowingTheCountHasIt()
    {
        // Customers without a code sort as if their code were the number of customers (5).
        QList<QStringList> customers;
        const QStringList codes{QStringLiteral("7"), QString(), QStringLiteral("3"), QString(),
                                QStringLiteral("1")};
        for (int i = 0; i < codes.size(); ++i)
            customers << QStringList{QStringLiteral("C%1").arg(i + 1), s("客戶"), QString(), codes[i]};
        auto report = open(QStringLiteral(R"json({"kind": "page", "page": {"width": 100, "height": 50},
            "sort": [{"key": "${first(customer.MAIL_NUM, count)}", "numeric": true}, {"key": "${customer.CUST_ID}"}],
            "elements": [{"kind": "text", "x": 10, "y": 10, "width": 80, "height": 10,
                          "text": "${customer.CUST_ID}"}]})json"),
                           customers);
        QVERIFY(report);
        const PdfText pdf = render(*report);
        QVERIFY2(pdf.error.isEmpty(), qPrintable(pdf.error));
        QStringList printed;
        for (int page = 0; page < pdf.pageCount; ++page)
            printed << pdf.pageText(page);
        // With blanks taken as 5 the keys of C1 to C5 are 7, 5, 3, 5 and 1. Ascending that is C5
        // (1), C3 (3), C2 and C4 (both 5, in order of number), then C1 (7).
        QCOMPARE(printed, (QStringList{QStringLiteral("C5"), QStringLiteral("C3"), QStringLiteral("C2"),
                                       QStringLiteral("C4"), QStringLiteral("C1")}));
    }

    void longListSortsAsTheCollatorCompares_data()
    {
        QTest::addColumn<int>("count");
        // Must divide the count evenly, because the test expects count / rowsPerPage pages: 30 for
        // the first row and 200 for the second.
        QTest::addColumn<int>("rowsPerPage");
        QTest::newRow("3,000: sorted with both cores") << 3000 << 100;
        QTest::newRow("20,000: read a block at a time") << 20000 << 100;
    }

    void longListSortsAsTheCollatorCompares()
    {
        QFETCH(int, count);
        QFETCH(int, rowsPerPage);
        // Codes with and without leading zeros, blanks.
        QList<QStringList> customers;
        for (int i = 0; i < count; ++i) {
            // Runs through 100 to 599 and repeats after 500 customers, so among 3,000 customers
            // each value is made six times and the second key has many ties to settle.
            QString code = QString::number(100 + i * 37 % 500);
            // Multiples of 7 get a leading zero and the remaining multiples of 11 a blank:
            // customer 7 has 0359, customer 11 none, and customer 77 a leading zero because the
            // first test wins.
            if (i % 7 == 0)
                code.prepend(QLatin1Char('0'));
            else if (i % 11 == 0)
                code.clear();
            // Since 7 shares no factor with 3,000 or 20,000, this gives every number from K1 to
            // the count exactly once, out of order: K3000, K2993, K2986 and so on. Unique numbers
            // leave one possible result, so the lists can be compared directly.
            customers << QStringList{QStringLiteral("K%1").arg(count - i * 7 % count), s("客戶"), QString(),
                                     code};
        }
        // The page is made tall enough for its rows: 100 rows of 10 mm plus 20 mm to spare is
        // 1,020 mm. Margins are 0, so the rows have all of it.
        auto report = open(QStringLiteral(R"json({"kind": "table",
            "page": {"width": 100, "height": %1, "margins": 0},
            "sort": [{"key": "${customer.MAIL_NUM}"}, {"key": "${customer.CUST_ID}"}],
            "detail": {"height": 10, "rowsPerPage": %2, "elements": [
              {"kind": "text", "x": 5, "y": 1, "width": 90, "height": 8, "text": "${customer.CUST_ID}"}]}})json")
                               .arg(rowsPerPage * 10 + 20)
                               .arg(rowsPerPage),
                           customers);
        QVERIFY(report);
        // Opening places the first pages' customers; the rest are ordered when a later page is
        // painted, in the same order.
        QCOMPARE(report->pageCount(), count / rowsPerPage);
        // The page count is known from the number of customers, but only three pages are laid out
        // on opening. A higher number here would mean that opening a long list does work it should
        // leave for later.
        QCOMPARE(report->pagesLaidOut(), 3);

        QCollator collator(QLocale(QLocale::Chinese, QLocale::Taiwan));
        collator.setNumericMode(true);
        QList<QStringList> expected = customers;
        std::stable_sort(expected.begin(), expected.end(), [&](const QStringList& a, const QStringList& b) {
            const int first = collator.compare(a[3], b[3]);
            return first != 0 ? first < 0 : collator.compare(a[0], b[0]) < 0;
        });
        QStringList wanted;
        for (const QStringList& customer : std::as_const(expected))
            wanted << customer[0];

        const PdfText pdf = render(*report);
        QVERIFY2(pdf.error.isEmpty(), qPrintable(pdf.error));
        QCOMPARE(pdf.pageCount, count / rowsPerPage);
        // Painting the whole report has laid out the rest of the pages.
        QCOMPARE(report->pagesLaidOut(), report->pageCount());
        QStringList printed;
        // A page's rows come back as one text with spaces between them. The numbers contain no
        // space, so splitting gives one entry per customer.
        for (int page = 0; page < pdf.pageCount; ++page)
            printed << pdf.pageText(page).split(QLatin1Char(' '));
        QCOMPARE(printed, wanted);
    }

    void dataFileWrittenAgainMeanwhileIsAnError()
    {
        // Pages read their customers from the file when painted: a file written again by the
        // next print no longer matches what was read when the report opened.
        QList<QStringList> customers;
        for (int i = 0; i < 40; ++i)
            customers << QStringList{QStringLiteral("C%1").arg(i), s("客戶"), QString(),
                                     QStringLiteral("100")};
        auto report = open(QStringLiteral(R"json({"kind": "page", "page": {"width": 100, "height": 50},
            "elements": [{"kind": "text", "x": 10, "y": 10, "width": 80, "height": 10,
                          "text": "${customer.CUST_ID}"}]})json"),
                           customers);
        QVERIFY(report);
        // Writes over the file the open report reads from, now with 10 customers in place of 40.
        QVERIFY(DataFile::customers(customers.mid(0, 10)).write(m_dir.filePath(QStringLiteral("temp.cds"))));
        // Only a surface for the painter; its contents are not looked at. It is declared before
        // the painter so that the painter is destroyed first.
        QImage page(100, 50, QImage::Format_RGB32);
        QPainter painter(&page);
        try {
            // Page 20 belongs to the 21st customer, who is not in the new file. The call has to
            // throw instead of painting someone else's data or a blank page.
            report->paintPage(painter, 20);
            QFAIL("a page was painted from a file written again");
        } catch (const quorrel::Error& e) {
            // Checks the wording too, so that some other quorrel::Error does not pass for this
            // one.
            QVERIFY2(e.message().contains(QStringLiteral("was written again")), qPrintable(e.message()));
        }
    }

    void textSizeIsInPoints_data()
    {
        QTest::addColumn<qreal>("points");
        QTest::newRow("10 pt") << 10.0;
        QTest::newRow("24 pt") << 24.0;
    }

    void textSizeIsInPoints()
    {
        QFETCH(qreal, points);
        // No customers are given, yet the page is still painted once; several tests below rely on
        // this to check fixed text.
        auto report = open(s(R"json({"kind": "page", "page": {"size": "A5"}, "elements": [
              {"kind": "text", "x": 10, "y": 10, "width": 120, "height": 20, "font": {"size": %1}, "text": "高雄市三民區"}
            ]})json")
                               .arg(points),
                           {});
        QVERIFY(report);
        const PdfText pdf = render(*report);
        const QList<PdfWord> words = pdf.find(s("高雄市三民區"));
        QCOMPARE(words.size(), 1);
        // Six full-width characters: six ems.
        QVERIFY2(near(words[0].mm.width(), 6 * points * MmPerPoint),
                 qPrintable(QString::number(words[0].mm.width())));
    }

    void longTextShrinksToItsBoxDownToTheMinimum_data()
    {
        QTest::addColumn<int>("characters");
        QTest::addColumn<qreal>("expectedPoints");
        // A 40 mm box, 12 pt text shrinking to no less than 8 pt.
        QTest::newRow("fits") << 8 << 12.0;    // 8 ems of 12 pt: 33.9 mm
        QTest::newRow("shrinks") << 12 << 9.4; // 12 ems must fit in 40 mm: 9.45 pt, in quarter points
        // Twenty ems of 8 pt take 56.4 mm, so the text can't fit even at the smallest size.
        // Fourteen characters fit in 40 mm and the other six are cut.
        QTest::newRow("at the minimum") << 20 << 8.0;
    }

    void longTextShrinksToItsBoxDownToTheMinimum()
    {
        QFETCH(int, characters);
        QFETCH(qreal, expectedPoints);
        // The sample has 22 characters, and a row asking for more would quietly get just those.
        const QString text = QString(s("高雄市三民區九如一路三八五號十三樓之一甲乙丙")).left(characters);
        auto report = open(s(R"json({"kind": "page", "page": {"size": "A5"}, "elements": [
              {"kind": "text", "x": 10, "y": 10, "width": 40, "height": 10, "font": {"size": 12}, "minSize": 8,
               "text": "%1"}]})json")
                               .arg(text),
                           {});
        QVERIFY(report);
        const PdfText pdf = render(*report);
        // The text has no spaces and is not wrapped, so it must come back as a single word.
        QCOMPARE(pdf.words.size(), 1);
        const PdfWord& word = pdf.words[0];
        // At the minimum the text is cut at the box's edge, and the cut is reported.
        const QString printed = word.text;
        QVERIFY2(text.startsWith(printed), qPrintable(printed));
        const QList<quorrel::Loss> losses = report->losses();
        // A loss is reported when characters are missing and not otherwise; shrinking alone does
        // not count as one.
        QCOMPARE(losses.size(), printed == text ? 0 : 1);
        // The report names exactly the characters left out, here everything after the printed
        // part.
        if (!losses.isEmpty())
            QCOMPARE(losses[0].what, QStringLiteral("line 1 cut: \"%1\"").arg(text.mid(printed.size())));
        // All characters are full-width, so the word's width divided by their number is the em
        // actually used.
        const qreal em = word.mm.width() / printed.size();
        // A tenth of a millimetre is about 0.28 pt, enough for sizes going in quarter points: 9.25
        // pt passes for the expected 9.4.
        QVERIFY2(std::abs(em - expectedPoints * MmPerPoint) < 0.1,
                 qPrintable(QString::number(em / MmPerPoint)));
        QVERIFY(word.mm.width() <= 40.05);
        QVERIFY(near(word.mm.left(), 10));
    }

    void wrappedTextStaysInItsBox()
    {
        auto report = open(s(R"json({"kind": "page", "page": {"size": "A5"}, "elements": [
              {"kind": "text", "x": 10, "y": 10, "width": 30, "height": 20, "font": {"size": 10}, "wrap": true,
               "text": "高雄市三民區九如一路三八五號十三樓"}]})json"),
                           {});
        QVERIFY(report);
        const PdfText pdf = render(*report);
        // At 10 pt an em is 3.53 mm, so at most eight of the 17 characters fit across the 30 mm
        // box and there must be more than one line.
        QVERIFY(pdf.words.size() >= 2); // one word a line
        qreal top = 0;
        for (const PdfWord& word : pdf.words) {
            QVERIFY(near(word.mm.left(), 10));
            QVERIFY(word.mm.right() <= 40.3);
            // Each word has to start lower than the one before, which shows that the lines run
            // downwards and that no two share a height.
            QVERIFY(word.mm.top() > top);
            top = word.mm.top();
        }
        QStringList lines;
        for (const PdfWord& word : pdf.words)
            lines << word.text;
        // Joining the lines must give the original text again, so wrapping neither drops nor
        // repeats a character nor adds a hyphen.
        QCOMPARE(lines.join(QString()), s("高雄市三民區九如一路三八五號十三樓"));
    }

    void addressBlockLeavesOutEmptyLines()
    {
        const QString tpl =
            s(R"json({"kind": "page", "page": {"width": 150, "height": 100}, "font": {"size": 10},
            "elements": [{"kind": "text", "x": 10, "y": 10, "width": 120, "height": 40,
              "text": ["${customer.CUST_NAME}", "${customer.CON_MAN|omit}", "${customer.TEL_1}", "${customer.CORP_ADD|default:無地址}"]}]})json");
        QList<QStringList> rows = sampleCustomers(2);
        // Only the first customer gets a contact, so the two pages differ in just that line.
        rows[0][2] = s("陳先生");
        auto report = open(tpl, rows);
        QVERIFY(report);
        const PdfText pdf = render(*report);
        const QList<PdfWord> phones = pdf.find(QStringLiteral("07-1234567"));
        QCOMPARE(phones.size(), 2);
        const QList<PdfWord> names = pdf.find(s("客戶1")) + pdf.find(s("客戶2"));
        QCOMPARE(names.size(), 2);
        // The contact sits on the line right below the name, so the distance between them is one
        // line height, used as the measure for the checks that follow.
        const qreal line = pdf.find(s("陳先生")).value(0).mm.top() - names[0].mm.top();
        QVERIFY(line > 3);
        // With a contact the telephone is on line 3; without one it moves up to line 2.
        QVERIFY(near(phones[0].mm.top() - names[0].mm.top(), 2 * line));
        QVERIFY(near(phones[1].mm.top() - names[1].mm.top(), line));
        // A blank field with a default prints the default and keeps its line, unlike one marked
        // omit. Neither customer has a corporate address, so it shows on both pages.
        QCOMPARE(pdf.find(s("無地址")).size(), 2);
    }

    void tableNumbersPagesAndTotals()
    {
        const QString tpl = s(R"json({"kind": "table", "page": {"size": "A4", "margins": 10},
            "pageHeader": {"height": 20, "elements": [
              {"kind": "text", "x": 0, "y": 0, "width": 100, "height": 8, "text": "${date_roc}"},
              {"kind": "text", "x": 120, "y": 0, "width": 60, "height": 8, "text": "頁次 ${page}/${pages}"}]},
            "detail": {"height": 10, "rowsPerPage": 20, "fillEmptyRows": true, "elements": [
              {"kind": "text", "x": 0, "y": 1, "width": 15, "height": 8, "text": "No${seq}", "onEmptyRows": true},
              {"kind": "text", "x": 20, "y": 1, "width": 100, "height": 8, "text": "${customer.CUST_NAME}"},
              {"kind": "line", "x": 0, "y": 10, "x2": 190, "y2": 10}]},
            "reportFooter": {"height": 15, "elements": [
              {"kind": "text", "x": 0, "y": 2, "width": 100, "height": 8, "text": "共 ${count} 件 合計 ${sum(customer.AMOUNT)}"}]},
            "pageFooter": {"height": 10, "elements": [
              {"kind": "text", "x": 0, "y": 0, "width": 100, "height": 8, "text": "P${page}of${pages}"}]}
            })json");
        // At 20 rows a page, 45 customers need three pages. The last one holds five customers and
        // 15 empty rows, which still print their number because of onEmptyRows.
        auto report = open(tpl, sampleCustomers(45));
        QVERIFY(report);
        QCOMPARE(report->pageCount(), 3);
        const PdfText pdf = render(*report);
        QCOMPARE(pdf.pageCount, 3);
        for (int page = 0; page < 3; ++page) {
            QCOMPARE(pdf.find(QStringLiteral("P%1of3").arg(page + 1)).value(0).page, page);
            // The page footer stands at the bottom margin and not right after the rows: 297 mm of
            // A4 less 10 of margin and 10 of footer is 277.
            QVERIFY(near(pdf.find(QStringLiteral("P%1of3").arg(page + 1)).value(0).mm.top(), 297 - 10 - 10));
            // The year is counted in the calendar of the Republic of China: 2026 less 1911 is 115.
            QVERIFY(pdf.pageText(page).contains(s("中華民國 115 年 12 月 15 日")));
            QVERIFY(pdf.pageText(page).contains(s("頁次 %1/3").arg(page + 1)));
        }
        // Row 21 heads page 2; the last page's empty rows are numbered on to 60.
        const PdfWord row21 = pdf.find(QStringLiteral("No21")).value(0);
        QCOMPARE(row21.page, 1);
        // Top margin 10, page header 20, and the text 1 mm into its row. The header is repeated on
        // page 2, so its first row starts as low as on page 1.
        QVERIFY(near(row21.mm.top(), 10 + 20 + 1));
        QCOMPARE(pdf.find(s("客戶45")).value(0).page, 2);
        const PdfWord row60 = pdf.find(QStringLiteral("No60")).value(0);
        QCOMPARE(row60.page, 2);
        // Row 60 is the 20th on its page, with 19 rows of 10 mm above it, which puts its text at
        // 221 mm.
        QVERIFY(near(row60.mm.top(), 10 + 20 + 19 * 10 + 1));
        QVERIFY(pdf.find(QStringLiteral("No61")).isEmpty());
        // Totals once, on the last page, below the detail rows.
        QCOMPARE(pdf.find(QStringLiteral("472.50")).size(), 1);
        QVERIFY(!pdf.pageText(0).contains(s("共")));
        QVERIFY(pdf.pageText(2).contains(s("共 45 件 合計 472.50")));
        // The report footer follows all 20 rows, the empty ones included: 10 + 20 + 200, and 2 mm
        // for the text's own offset.
        QVERIFY(near(pdf.find(QStringLiteral("472.50")).value(0).mm.top(), 10 + 20 + 200 + 2));
    }

    void labelsStartAtTheFirstFreeLabel()
    {
        const QString tpl = s(R"json({"kind": "grid", "page": {"size": "A4"},
            "grid": {"columns": 3, "rows": 8, "labelWidth": 70, "labelHeight": 36, "left": 0, "top": 4.5},
            "elements": [
              {"kind": "rect", "x": 0, "y": 0, "width": 70, "height": 36, "layer": "guide"},
              {"kind": "text", "x": 5, "y": 4, "width": 60, "height": 6, "text": "${zip(customer.BUSINESS_ADD)}"},
              {"kind": "text", "x": 5, "y": 12, "width": 60, "height": 6, "text": "${strip_zip(customer.BUSINESS_ADD)}"},
              {"kind": "text", "x": 5, "y": 20, "width": 60, "height": 6, "text": "${customer.CUST_NAME} 台啟"}]})json");
        auto report = open(tpl, sampleCustomers(5));
        QVERIFY(report);
        // Three columns of eight rows.
        QCOMPARE(report->labelsPerSheet(), 24);
        QCOMPARE(report->pageCount(), 1);
        // Labels are counted from 1. Five customers starting at label 23 use 23 and 24 on the
        // first sheet and 1 to 3 on a second, so the page count changes from 1 to 2 on a report
        // that is already open.
        report->setFirstLabel(23);
        QCOMPARE(report->firstLabel(), 23);
        QCOMPARE(report->pageCount(), 2);
        const PdfText pdf = render(*report);
        // Label 23 is the middle one of the last row.
        const PdfWord first = pdf.find(s("客戶1")).value(0);
        QCOMPARE(first.page, 0);
        // Seven full rows hold 21 labels, so label 23 is the second in row 8: one label width of
        // 70 from the left and seven heights of 36 from the top. The template gives no pitch, so
        // labels lie edge to edge.
        QVERIFY(near(first.mm.left(), 70 + 5));
        QVERIFY(near(first.mm.top(), 4.5 + 7 * 36 + 20));
        const PdfWord second = pdf.find(s("客戶2")).value(0);
        QVERIFY(near(second.mm.left(), 140 + 5));
        const PdfWord third = pdf.find(s("客戶3")).value(0);
        // The third customer starts the second sheet at its first label; the offset applies to the
        // first sheet only.
        QCOMPARE(third.page, 1);
        QVERIFY(near(third.mm.left(), 5));
        QVERIFY(near(third.mm.top(), 4.5 + 20));
        // The postcode split off the address: alone on the first line, the rest below it.
        const QList<PdfWord> codes = pdf.find(QStringLiteral("807113"));
        QCOMPARE(codes.size(), 5);
        QVERIFY(near(codes[0].mm.top(), 4.5 + 7 * 36 + 4));
        QCOMPARE(pdf.find(s("高雄市三民區九如一路385號")).size(), 5);
    }

    void labelsFillByColumn()
    {
        const QString tpl = s(R"json({"kind": "grid", "page": {"size": "A4"},
            "grid": {"columns": 2, "rows": 3, "labelWidth": 90, "labelHeight": 40, "left": 10, "top": 20,
                     "pitchX": 100, "pitchY": 50, "order": "columns"},
            "elements": [{"kind": "text", "x": 2, "y": 2, "width": 60, "height": 6, "text": "${customer.CUST_ID}"}]})json");
        // Three rows to a column: C001 to C003 go down the first column and C004 heads the second.
        // Filled by rows, C003 would be in the first column of row 2 instead.
        auto report = open(tpl, sampleCustomers(4));
        QVERIFY(report);
        const PdfText pdf = render(*report);
        const PdfWord fourth = pdf.find(QStringLiteral("C004")).value(0);
        // The pitch counts from one label's edge to the next one's, gap included: the second
        // column starts 100 mm after the first and not the label's 90.
        QVERIFY(near(fourth.mm.left(), 10 + 100 + 2));
        QVERIFY(near(fourth.mm.top(), 20 + 2));
        const PdfWord third = pdf.find(QStringLiteral("C003")).value(0);
        QVERIFY(near(third.mm.left(), 12));
        // Third row of the first column: 20 from the top, two pitches of 50, and the text's 2 mm.
        QVERIFY(near(third.mm.top(), 20 + 2 * 50 + 2));
    }

    void verticalTextReadsInColumnsRightToLeft_data()
    {
        QTest::addColumn<QString>("digits");
        QTest::addColumn<QString>("number");
        QTest::newRow("full-width digits") << QStringLiteral("fullwidth") << s("３８５");
        QTest::newRow("Chinese numerals") << QStringLiteral("chinese") << s("三八五");
    }

    void verticalTextReadsInColumnsRightToLeft()
    {
        QFETCH(QString, digits);
        QFETCH(QString, number);
        // 12 pt cells, 60 mm high: 14 cells a column. The break comes after 路, not mid-name.
        const QString tpl = s(R"json({"kind": "page", "page": {"width": 120, "height": 160}, "elements": [
              {"kind": "vtext", "x": 40, "y": 10, "width": 60, "height": 60, "font": {"size": 12},
               "digits": "%1", "dash": "之", "text": "高雄市三民區九如一路385號（本店）12-3"}]})json")
                                .arg(digits);
        auto report = open(tpl, {});
        QVERIFY(report);
        const PdfText pdf = render(*report);
        QVERIFY2(pdf.error.isEmpty(), qPrintable(pdf.error));
        const qreal em = 12 * MmPerPoint;
        // Ten characters, though the column has room for 14: the house number moves to the next
        // column whole.
        const QString firstColumn = s("高雄市三民區九如一路");
        // The rightmost column reads as one line, top to bottom, so that it can be searched.
        const QList<PdfWord> first = pdf.find(firstColumn);
        QCOMPARE(first.size(), 1);
        // Columns start at the box's right edge, 40 + 60 = 100, and each is one em wide, so this
        // one begins at about 95.8 mm.
        QVERIFY(near(first[0].mm.left(), 100 - em));
        QVERIFY(first[0].mm.top() < 10 + em);
        // Every character its own cell, one below the other; the column breaks after 路.
        const QString printed = m_dir.filePath(QStringLiteral("out.pdf"));
        for (int i = 0; i < 14; ++i) {
            // The cell is drawn in by 0.3 mm on each side so that ink reaching over from a
            // neighbour does not count.
            const QRectF cell(100 - em + 0.3, 10 + i * em + 0.3, em - 0.6, em - 0.6);
            // Cells 0 to 9 must have ink and cells 10 to 13 none; a column broken too late would
            // leave ink in the latter.
            QVERIFY2((darkDots(printed, cell) > 0) == (i < firstColumn.size()),
                     qPrintable(QString::number(i)));
        }
        // The second column, to the left, starts with the house number.
        const QString secondColumn =
            number + s("號︵本店︶") + QString(number == s("三八五") ? s("一二之三") : s("１２之３"));
        QStringList found;
        // The second column may come back as several words, so all those standing at its left
        // edge, two ems in from 100, are joined before comparing.
        for (const PdfWord& word : pdf.words) {
            if (near(word.mm.left(), 100 - 2 * em))
                found << word.text;
        }
        QCOMPARE(found.join(QString()), secondColumn);
    }

    void guidesAreNotPrintedAndCalibrationMovesThePage()
    {
        const QString tpl = s(R"json({"kind": "page", "page": {"width": 150, "height": 100}, "elements": [
              {"kind": "text", "x": 30, "y": 40, "width": 60, "height": 8, "text": "PRINTED"},
              {"kind": "text", "x": 30, "y": 60, "width": 60, "height": 8, "text": "GUIDE", "layer": "guide"},
              {"kind": "boxes", "x": 30, "y": 80, "count": 3, "boxWidth": 7, "boxHeight": 9, "gap": 1,
               "text": "${zip(store.Field7)}", "frame": "guide"}]})json");
        auto report = open(tpl, {});
        QVERIFY(report);
        const PdfText plain = render(*report, {false, {}, 1.0});
        QCOMPARE(plain.find(QStringLiteral("GUIDE")).size(), 0);
        const PdfWord printed = plain.find(QStringLiteral("PRINTED")).value(0);
        QVERIFY(near(printed.mm.left(), 30) && near(printed.mm.top(), 40));
        // One character a box, centred in it.
        const QList<PdfWord> digits = plain.find(QStringLiteral("1")) + plain.find(QStringLiteral("0"));
        QCOMPARE(digits.size(), 3);
        for (const PdfWord& digit : digits) {
            const qreal centre = digit.mm.center().x();
            // Boxes are 7 mm wide with 1 mm between them, so they start at 30, 38 and 46, and
            // their centres lie 3.5 mm further on.
            QVERIFY(near(centre, 30 + 3.5) || near(centre, 38 + 3.5) || near(centre, 46 + 3.5));
        }

        const PdfText shown = render(*report, {true, {}, 1.0});
        QCOMPARE(shown.find(QStringLiteral("GUIDE")).size(), 1);

        // Moves the page 2 mm to the right and 1.5 mm up; a negative y goes towards the top edge.
        const PdfText moved = render(*report, {false, QPointF(2.0, -1.5), 1.0});
        const PdfWord calibrated = moved.find(QStringLiteral("PRINTED")).value(0);
        // The same word is measured in both files, so the glyph's own margins cancel out and the
        // limit can be tighter than the usual tolerance.
        QVERIFY(std::abs(calibrated.mm.left() - printed.mm.left() - 2.0) < 0.1);
        QVERIFY(std::abs(calibrated.mm.top() - printed.mm.top() + 1.5) < 0.1);
    }

    void pdfTextIsSearchable()
    {
        auto report = open(s(R"json({"kind": "page", "page": {"size": "A5"}, "elements": [
              {"kind": "text", "x": 10, "y": 10, "width": 120, "height": 10, "text": "一段 小生 人民 ${store.Field1}",
               "font": {"family": "Noto Sans CJK TC"}}]})json"),
                           {});
        QVERIFY(report);
        const PdfText pdf = render(*report);
        // Without the mended map these copy as Kangxi radicals (U+2F00 ...).
        QCOMPARE(pdf.find(s("一段")).size(), 1);
        QCOMPARE(pdf.find(s("小生")).size(), 1);
        QCOMPARE(pdf.find(s("人民")).size(), 1);
        QCOMPARE(pdf.find(s("小生文具行")).size(), 1);
    }

    // A letter spacing is in millimetres on paper as on the screen: Qt widens it by the
    // device's resolution, which spaced a title's letters 12.5 mm apart in a PDF for 1 mm.
    void letterSpacingIsInMillimetresOnPaper()
    {
        auto report = open(s(R"json({"kind": "page", "page": {"size": "A5"}, "elements": [
              {"kind": "text", "x": 10, "y": 10, "width": 128, "height": 10, "text": "交寄大宗函件執據"},
              {"kind": "text", "x": 10, "y": 30, "width": 128, "height": 10, "letterSpacing": 1,
               "text": "交寄大宗函件執據"}]})json"),
                           {});
        QVERIFY(report);
        const PdfText pdf = render(*report);
        const QList<PdfWord> words = pdf.find(s("交寄大宗函件執據"));
        QCOMPARE(words.size(), 2);
        // The same text without spacing serves as the measure, so the font's own widths drop out.
        // Eight characters have seven gaps between them.
        const qreal widened = words[1].mm.width() - words[0].mm.width();
        QVERIFY2(std::abs(widened - 7.0) < 0.5, qPrintable(QString::number(widened))); // 7 gaps of 1 mm
    }

    // The map is mended on the way to the file, a block at a time: every object the
    // cross-reference table lists is still where it says, on every page, with text that copies
    // as the ideographs it shows.
    void columnsAreMarkedWithTheirText_data()
    {
        QTest::addColumn<QByteArray>("textObject");
        QTest::addColumn<QByteArray>("text"); ///< the span's text; empty: left as it is
        // Begins a text object with font F8 at 127 units and places glyph 1. Most rows add to this
        // head, so they differ only in how they go on.
        const QByteArray head = "BT\n/F8 127 Tf 1 0 0 -1 0 0 Tm\n1953 -710.5 Td <0001> Tj\n";
        // Each further glyph moves straight down by about one font size; the 127.25 shows that a
        // slight rounding is allowed. The expected text is UTF-16 in hex: the byte order mark
        // FEFF, then 高, 雄 and the upright bracket.
        QTest::newRow("column") << head + "0 -127 Td <0002> Tj\n0 -127.25 Td <0003> Tj\nET\n"
                                << QByteArray("FEFF9AD896C4FE35");
        // The second glyph moves sideways, so this is an ordinary line and no column.
        QTest::newRow("line") << head + "127 0 Td <0002> Tj\nET\n" << QByteArray();
        // Glyph 9 is not in the font's map. A text with a character missing would be wrong, so the
        // whole object is left alone.
        QTest::newRow("glyph without its text") << head + "0 -127 Td <0009> Tj\nET\n" << QByteArray();
        // F7 is not among the fonts passed in, so nothing is known about its glyphs.
        QTest::newRow("font without a map")
            << QByteArray("BT\n/F7 127 Tf 1 0 0 -1 0 0 Tm\n0 0 Td <0001> Tj\n0 -127 Td <0002> Tj\nET\n")
            << QByteArray();
        // Here the glyphs are set a second time within a span that already carries an ActualText,
        // an empty one, and the object must be left as it is.
        QTest::newRow("bold drawn twice")
            << head + "0 -127 Td <0002> Tj\n1 0 0 -1 0 0 Tm\n/Span << /ActualText <> >> "
                      "BDC\n0 0 Td <0001> Tj\nEMC\nET\n"
            << QByteArray();
    }

    void columnsAreMarkedWithTheirText()
    {
        QFETCH(QByteArray, textObject);
        QFETCH(QByteArray, text);
        // Font name to glyph number to the glyph's text, in UTF-16 hex. This takes the place of
        // the maps in a real PDF, so the marking can be tested without exporting anything.
        const QHash<QByteArray, quorrel::PdfColumnText::GlyphText> fonts{
            {"F8", {{1, "9AD8"}, {2, "96C4"}, {3, "FE35"}}}};
        // Drawing commands before the text object, which have to come through unchanged.
        const QByteArray around = "q\n/CSp cs 0 0 0 scn\n";
        const auto marked = quorrel::PdfColumnText::marked(around + textObject + "Q\n", fonts);
        // With nothing to mark the result is an empty optional and not a copy of the input.
        if (text.isEmpty()) {
            QVERIFY(!marked);
            return;
        }
        QVERIFY(marked);
        // The span encloses the whole text object, from before BT to after ET, and closes before
        // the Q. Every other byte stays the same.
        QCOMPARE(*marked, around + "/Span << /ActualText <" + text + "> >> BDC\n" + textObject + "EMC\nQ\n");
    }

    void mendedPdfKeepsItsCrossReferences()
    {
        auto report = open(s(R"json({"kind": "page", "page": {"size": "A6"}, "elements": [
              {"kind": "text", "x": 10, "y": 10, "width": 80, "height": 10, "text": "一段 ${customer.CUST_ID}",
               "font": {"family": "Noto Sans CJK TC"}}]})json")
                               .replace(QStringLiteral("A6"), QStringLiteral("A5")),
                           sampleCustomers(40));
        QVERIFY(report);
        const QString path = m_dir.filePath(QStringLiteral("mended.pdf"));
        QVERIFY(quorrel::exportPdf(*report, path));
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray pdf = file.readAll();
        // The last occurrence is the one that counts, as a PDF is read from its end.
        const qsizetype startxref = pdf.lastIndexOf("startxref");
        QVERIFY(startxref > 0);
        // Skips the nine letters of startxref; the first line after it is the table's offset in
        // the file.
        const qsizetype xref = pdf.mid(startxref + 9).trimmed().split('\n').value(0).toLongLong();
        QVERIFY(pdf.mid(xref).startsWith("xref\n0 "));
        // Skips the table's keyword line, then goes to the end of the "0 count" line, so that line
        // points at the first entry.
        qsizetype line = pdf.indexOf('\n', xref + 5) + 1;
        // The number starts after "xref\n0 ", seven bytes in, and ends before the newline just
        // ahead of line, hence the 8 taken off the length.
        const int count = pdf.mid(xref + 7, line - xref - 8).toInt();
        // Forty pages need at least one object each, so a smaller table could not be complete.
        QVERIFY(count > 40);
        int objects = 0;
        // Entries have a fixed length of 20 bytes, so the next one is found by adding 20 without
        // looking for line ends.
        for (int i = 0; i < count; ++i, line += 20) {
            // An entry is a ten-digit offset, a space, a five-digit generation and another space,
            // which puts the type letter at byte 17: n for in use, f for free.
            if (pdf[line + 17] != 'n')
                continue;
            const qsizetype offset = pdf.mid(line, 10).toLongLong();
            // If mending changed the length of a stream without moving the offsets after it, the
            // objects behind it would no longer start here.
            QVERIFY2(pdf.mid(offset).startsWith(QByteArray::number(i) + " 0 obj"),
                     qPrintable(QStringLiteral("object %1 is not at %2").arg(i).arg(offset)));
            ++objects;
        }
        // Object 0 is the head of the free list and the only entry that may be free.
        QCOMPARE(objects, count - 1);
        const PdfText text = PdfText::read(path);
        QCOMPARE(text.pageCount, 40);
        QCOMPARE(text.find(s("一段")).size(), 40);
        QCOMPARE(text.find(QStringLiteral("C040")).value(0).page, 39);
    }

    void exportHonoursRangeAndCancel()
    {
        auto report = open(s(R"json({"kind": "page", "page": {"size": "A6"}, "elements": [
              {"kind": "text", "x": 10, "y": 10, "width": 80, "height": 10, "text": "${customer.CUST_ID}"}]})json")
                               .replace(QStringLiteral("A6"), QStringLiteral("A5")),
                           sampleCustomers(6));
        QVERIFY(report);
        const QString path = m_dir.filePath(QStringLiteral("range.pdf"));
        quorrel::PdfExportOptions options;
        // Page numbers start at 0 and the last one is included: pages 2 and 3 are those of C003
        // and C004.
        options.firstPage = 2;
        options.lastPage = 3;
        QList<int> progress;
        options.progress = [&](int done, int total) {
            // Packs both numbers into one: 12 is page 1 of 2 and 22 page 2 of 2. The total is that
            // of the range, not of the report's six pages.
            progress << done * 10 + total;
            return true;
        };
        QVERIFY(quorrel::exportPdf(*report, path, options));
        QCOMPARE(progress, (QList<int>{12, 22}));
        const PdfText pdf = PdfText::read(path);
        QCOMPARE(pdf.pageCount, 2);
        QCOMPARE(pdf.find(QStringLiteral("C003")).value(0).page, 0);

        const QString cancelled = m_dir.filePath(QStringLiteral("cancelled.pdf"));
        // Drops the range as well, so the next export starts with all six pages and is stopped
        // after the second.
        options = {};
        options.progress = [](int done, int) { return done < 2; };
        QVERIFY(!quorrel::exportPdf(*report, cancelled, options));
        // A cancelled export leaves neither the finished file nor a partial one behind.
        QVERIFY(!QFile::exists(cancelled));
        QVERIFY(!QFile::exists(cancelled + QStringLiteral(".part")));

        // After the last page the file is written out with progress of its own, to its end,
        // and can still be stopped there.
        options = {};
        QList<qint64> written;
        qint64 size = 0;
        options.finishing = [&](qint64 done, qint64 total) {
            written << done;
            size = total;
            return true;
        };
        // Writes over the range.pdf of the first export, so an existing file must not stand in the
        // way.
        QVERIFY(quorrel::exportPdf(*report, path, options));
        QVERIFY(!written.isEmpty());
        QVERIFY(std::is_sorted(written.cbegin(), written.cend()));
        // The last call reports everything done, so a progress display reaches its end.
        QCOMPARE(written.constLast(), size);
        // Refuses from the first call on, when all pages are already painted but the file is not
        // complete.
        options.finishing = [](qint64, qint64) { return false; };
        QVERIFY(!quorrel::exportPdf(*report, cancelled, options));
        QVERIFY(!QFile::exists(cancelled));
        // Looks for leftovers under any name containing the word, hidden files included, so a
        // temporary file named differently would show up too.
        QCOMPARE(QDir(m_dir.path()).entryList({QStringLiteral("*cancelled*")}, QDir::Files | QDir::Hidden),
                 QStringList());
    }

    // The one page loop of printing, PDF and quorrel-render: the listed pages in the list's
    // order, each begun and ended on the target, progress told after each page; a false answer
    // stops the run after that page.
    void pageLoopPaintsTheListedPagesAndStopsWhenAsked()
    {
        auto report = open(s(R"json({"kind": "page", "page": {"size": "A5"}, "elements": [
              {"kind": "rect", "x": 0, "y": 0, "width": 148, "height": 210, "fill": "black"}]})json"),
                           sampleCustomers(5));
        QVERIFY(report);
        // Writes down the calls in order and checks at the end of each page that something was
        // painted between them. The same image and painter serve every page, which works only if
        // each page is ended before the next begins.
        struct Recorder : quorrel::PageTarget
        {
            QStringList calls;
            QImage image{20, 30, QImage::Format_RGB32};
            QPainter painter;
            QPainter& beginPage(int page) override
            {
                calls << QStringLiteral("begin %1").arg(page);
                // Cleared for every page, or the black of the page before would hide one that was
                // not painted.
                image.fill(Qt::white);
                painter.begin(&image);
                return painter;
            }
            void endPage(int page) override
            {
                // The painting is ended before the pixel is read, so the image is complete by
                // then. The same painter could not begin the next page otherwise.
                painter.end();
                calls << QStringLiteral("end %1%2")
                             .arg(page)
                             .arg(image.pixel(10, 15) == qRgb(0, 0, 0) ? QString() : QStringLiteral("?"));
            }
        } target;
        QStringList progress;
        const auto record = [&](int done, int total) {
            progress << QStringLiteral("%1/%2").arg(done).arg(total);
            return true;
        };
        // Neither sorted nor complete, so that a loop running from the first page to the last
        // would fail here.
        QVERIFY(quorrel::paintPages(*report, target, {3, 0, 4}, {false, {}, 1.0}, record));
        QCOMPARE(target.calls.join(QLatin1Char(' ')),
                 QStringLiteral("begin 3 end 3 begin 0 end 0 begin 4 end 4")); // "?": not painted
        QCOMPARE(progress.join(QLatin1Char(' ')), QStringLiteral("1/3 2/3 3/3"));

        target.calls.clear();
        // The answer is false once two pages are done, so pages 2 and 3 are not even begun and the
        // loop itself returns false.
        QVERIFY(!quorrel::paintPages(*report, target, {0, 1, 2, 3}, {false, {}, 1.0},
                                     [](int done, int) { return done < 2; }));
        QCOMPARE(target.calls.join(QLatin1Char(' ')), QStringLiteral("begin 0 end 0 begin 1 end 1"));
    }

    void exampleTemplatesRender_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("pages");
        QTest::newRow("grid") << QStringLiteral("labels.rtm") << 2;     // 30 labels, 24 a sheet
        QTest::newRow("page") << QStringLiteral("envelope.rtm") << 30;  // one envelope each
        QTest::newRow("table") << QStringLiteral("bulk-list.rtm") << 2; // 20 rows a page
    }

    void exampleTemplatesRender()
    {
        QFETCH(QString, name);
        QFETCH(int, pages);
        // A file of its own, since these templates are opened directly from the examples folder
        // and not through open().
        const QString data = m_dir.filePath(QStringLiteral("examples.cds"));
        QVERIFY(DataFile::customers(sampleCustomers(30)).write(data));
        std::unique_ptr<Report> report;
        PdfText pdf;
        try {
            // The folder comes from the build as a string literal, joined to the slash at compile
            // time.
            report = Report::open(
                {QStringLiteral(QUORREL_EXAMPLES_DIR "/") + name, data, m_store, QDate(2026, 12, 15)});
            QCOMPARE(report->pageCount(), pages);
            pdf = render(*report);
        } catch (const quorrel::Error& e) {
            QFAIL(qPrintable(e.message()));
        }
        QCOMPARE(pdf.pageCount, pages);
        // The three templates print different things, so this only asks that the first page shows
        // some of the sample data.
        QVERIFY(pdf.pageText(0).contains(QStringLiteral("1")) || pdf.pageText(0).contains(s("客戶")));
    }

    void imagePaintingFollowsDeviceResolution()
    {
        // A filled 10 mm square at (10, 10): the same millimetres at 100 and 300 dpi.
        auto report = open(s(R"json({"kind": "page", "page": {"width": 50, "height": 50}, "elements": [
              {"kind": "rect", "x": 10, "y": 10, "width": 10, "height": 10, "fill": "black", "lineWidth": 0},
              {"kind": "barcode", "type": "qr", "x": 25, "y": 25, "width": 20, "height": 20, "value": "C001"}]})json"),
                           {});
        QVERIFY(report);
        for (int dpi : {100, 300}) {
            const qreal dotsPerMm = dpi / 25.4;
            // At 100 dpi the 50 mm page is 197 dots wide and at 300 dpi 591, so the same
            // millimetres fall on different pixels.
            QImage image(qRound(50 * dotsPerMm), qRound(50 * dotsPerMm), QImage::Format_RGB32);
            // 100 dpi is 3,937 dots a metre. It has to be set before the painter begins, since
            // painting takes its scale from the image's resolution.
            image.setDotsPerMeterX(qRound(dpi / 0.0254));
            image.setDotsPerMeterY(qRound(dpi / 0.0254));
            image.fill(Qt::white);
            QPainter painter(&image);
            report->paintPage(painter, 0);
            // Ends the painting before pixels are read.
            painter.end();
            // Takes millimetres and looks at the dot there, so the checks below read the same at
            // either resolution.
            auto dark = [&](qreal xMm, qreal yMm) {
                return qGray(image.pixel(int(xMm * dotsPerMm), int(yMm * dotsPerMm))) < 60;
            };
            // Half a millimetre inside two opposite corners is dark, and half a millimetre outside
            // is not. This fixes position and size together.
            QVERIFY(dark(10.5, 10.5) && dark(19.5, 19.5));
            QVERIFY(!dark(9.5, 9.5) && !dark(20.5, 15));
            // The QR code's finder pattern: a dark corner module in its box.
            QVERIFY(dark(25.3, 25.3));
            // The code fills its box right up to the edge at 25 mm, with no white margin of its
            // own, and does not reach beyond it.
            QVERIFY(!dark(24.5, 24.5));
        }
    }
};

// Supplies main(), which sets up the application and runs the test object. The moc include after
// it is needed because the Q_OBJECT class is defined in a source file and not in a header.
QTEST_MAIN(tst_ReportPdf)
#include "tst_reportpdf.moc"
