#include "LayoutFixtures.h"
#include "PdfLayout.h"

#include <QtTest>

#include <QCollator>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <map>
#include <memory>

namespace {

constexpr int DemoCount = 21; // with the four cases: 25 customers, a second page of a list and of labels
const QString ProgramDir = QStringLiteral(KOVRIN_PROGRAM_DIR);

QString withoutBlanks(QString text)
{
    text.remove(QLatin1Char(' '));
    text.remove(QChar(0x3000));
    return text;
}

/// Vertical writing as it is set: digits as Chinese numerals, a dash between digits as 之,
/// Latin letters full-width.
QString verticalForm(const QString& text)
{
    static const QString numerals = QStringLiteral("〇一二三四五六七八九");
    QString result;
    for (int i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c.isDigit())
            result += numerals[c.digitValue()];
        else if (c == QLatin1Char('-') && i > 0 && i + 1 < text.size() && text[i - 1].isDigit() &&
                 text[i + 1].isDigit())
            result += QStringLiteral("之");
        else if (c.unicode() > 0x20 && c.unicode() < 0x7F)
            result += QChar(0xFF01 + c.unicode() - 0x21); // Latin stands upright, full-width
        else if (c != QLatin1Char(' '))
            result += c;
    }
    return result;
}

/// Distance between two rectangles (0 when they touch or overlap).
qreal gap(const QRectF& a, const QRectF& b)
{
    const qreal dx = std::max({0.0, b.left() - a.right(), a.left() - b.right()});
    const qreal dy = std::max({0.0, b.top() - a.bottom(), a.top() - b.bottom()});
    return std::hypot(dx, dy);
}

/// Where the words of a region stand together.
QRectF wordsBox(const PdfLayout& pdf, int page, const QRectF& region)
{
    QRectF box;
    for (const PdfLayout::Word& word : pdf.wordsOf(page)) {
        if (region.contains(word.mm.center()))
            box = box.united(word.mm);
    }
    return box;
}

/// The characters of a region written vertically: columns right to left, each top to bottom.
QString readVertically(const PdfLayout& pdf, int page, const QRectF& region)
{
    std::map<int, QList<PdfLayout::Word>, std::greater<>> columns; // x centre in tenths of a mm, right first
    for (const PdfLayout::Word& word : pdf.wordsOf(page)) {
        if (!region.contains(word.mm.center()))
            continue;
        int key = qRound(word.mm.center().x() * 10);
        for (const auto& [x, words] : columns) {
            if (std::abs(x - key) <= 15)
                key = x;
        }
        columns[key] << word;
    }
    QString text;
    for (auto& [x, words] : columns) {
        std::sort(words.begin(), words.end(),
                  [](const auto& a, const auto& b) { return a.mm.top() < b.mm.top(); });
        for (const PdfLayout::Word& word : words)
            text += word.text;
    }
    return text;
}

} // namespace

/// The six shipped layouts rendered by quorrel-render from the same customers and store, and
/// measured in the PDFs: what is printed where, and how large.
class TestLayouts : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();

    void recipientBlocks_data();
    void recipientBlocks();
    void recipientLinesOfTheCases_data();
    void recipientLinesOfTheCases();
    void postcodeAloneOnFirstLine_data();
    void postcodeAloneOnFirstLine();
    void characterHeights_data();
    void characterHeights();
    void senderApartFromRecipient_data();
    void senderApartFromRecipient();
    void stampCornerLeftEmpty_data();
    void stampCornerLeftEmpty();

    void bulkListPagesRowsAndTotals();
    void bulkListSortedByPostcode();
    void labelsOnTheStock();
    void labelsStartAtTheChosenLabel();
    void labelStockAlternatives_data();
    void labelStockAlternatives();
    void verticalEnvelopeReadsInColumns();
    void verticalEnvelopeCanBeSearched();
    void returnEnvelopeAddressedToTheStore();
    void parcelLabelCarriesPhoneAndNumber();

private:
    /// Renders a layout with the fixture files; the PDF is kept for the run.
    const PdfLayout& render(int layout, const QStringList& extra = {});
    const PdfLayout& renderTemplate(const QString& path, const QStringList& extra = {});
    /// Every customer in the order the data file holds them, and as a layout sorted by postcode.
    QList<LayoutFixtures::Case> inDataOrder() const { return m_customers; }
    QList<LayoutFixtures::Case> byPostcode() const;
    /// Where a customer's recipient block is on the page of a page-per-record layout.
    static QRectF recipientRegion(int layout);

    QTemporaryDir m_folder;
    QString m_data, m_store;
    ExchangeFile m_customerFile;
    QList<LayoutFixtures::Case> m_customers;
    LayoutFixtures::Case m_storeCase;
    std::map<QString, std::unique_ptr<PdfLayout>> m_rendered;
};

void TestLayouts::initTestCase()
{
    QVERIFY2(QFileInfo::exists(ProgramDir + QStringLiteral("/quorrel-render")),
             "quorrel-render is not built");
    QVERIFY(m_folder.isValid());
    m_data = m_folder.filePath(QStringLiteral("temp.cds"));
    m_store = m_folder.filePath(QStringLiteral("temp2.cds"));
    m_customerFile = LayoutFixtures::customers(DemoCount);
    QCOMPARE(m_customerFile.write(m_data), QString());
    QCOMPARE(LayoutFixtures::store().write(m_store), QString());
    for (int row = 0; row < m_customerFile.rows.size(); ++row)
        m_customers << LayoutFixtures::demoCase(m_customerFile, row);
    // The cases come out of the data as they were meant.
    const QList<LayoutFixtures::Case> cases = LayoutFixtures::cases();
    for (int i = 0; i < cases.size(); ++i) {
        const LayoutFixtures::Case& read = m_customers[DemoCount + i];
        QCOMPARE(read.postcode, cases[i].postcode);
        QCOMPARE(read.address, cases[i].address);
        QCOMPARE(read.customerName, cases[i].customerName);
        QCOMPARE(read.contact, cases[i].contact);
        QCOMPARE(read.invoiceHead, cases[i].invoiceHead);
    }
    m_storeCase.customerName = QStringLiteral("禾豐文具事務用品股份有限公司");
    m_storeCase.postcode = QStringLiteral("104093");
    m_storeCase.address = QStringLiteral("台北市中山區南京東路二段178號3樓");
}

const PdfLayout& TestLayouts::render(int layout, const QStringList& extra)
{
    return renderTemplate(ProgramDir + QStringLiteral("/rtm/Kovrin%1.rtm").arg(layout), extra);
}

const PdfLayout& TestLayouts::renderTemplate(const QString& path, const QStringList& extra)
{
    const QString key = path + extra.join(QLatin1Char(' '));
    auto found = m_rendered.find(key);
    if (found != m_rendered.end())
        return *found->second;
    const QString pdf = m_folder.filePath(QStringLiteral("render%1.pdf").arg(m_rendered.size()));
    QProcess process;
    process.start(ProgramDir + QStringLiteral("/quorrel-render"),
                  QStringList{QStringLiteral("--template"), path, QStringLiteral("--data"), m_data,
                              QStringLiteral("--store"), m_store, QStringLiteral("--pdf"), pdf} +
                      extra);
    const bool finished = process.waitForFinished(120000);
    const QString errors = QString::fromLocal8Bit(process.readAllStandardError());
    auto result = std::make_unique<PdfLayout>(pdf);
    if (!finished || process.exitCode() != 0)
        qWarning("quorrel-render failed on %s: %s", qPrintable(path), qPrintable(errors));
    return *m_rendered.emplace(key, std::move(result)).first->second;
}

QList<LayoutFixtures::Case> TestLayouts::byPostcode() const
{
    // The layouts' sort key: the postcode, compared as the previewer compares text (digits by
    // their value), then the customer number.
    QList<LayoutFixtures::Case> sorted = m_customers;
    QCollator collator(QLocale(QLocale::Chinese, QLocale::Taiwan));
    collator.setNumericMode(true);
    std::stable_sort(sorted.begin(), sorted.end(), [&](const auto& a, const auto& b) {
        const int order = collator.compare(a.postcode, b.postcode);
        return order != 0 ? order < 0 : collator.compare(a.id, b.id) < 0;
    });
    return sorted;
}

QRectF TestLayouts::recipientRegion(int layout)
{
    switch (layout) {
    case 2:
        return QRectF(90, 38, 151, 67); // #10 landscape: centre right, under the stamp corner
    case 3:
        return QRectF(36, 26, 72, 184); // upright: the right and centre columns
    case 4:
        return QRectF(65, 38, 145, 62); // the return envelope's centre right
    case 5:
        return QRectF(6, 4.5, 94, 41.5); // the parcel label's upper part, under its tag
    }
    return {};
}

// Each customer's name, postcode and address, in the block where the layout puts them, read
// in order and nothing else in it: an empty line never shows, and the right customer is on
// the right page.
void TestLayouts::recipientBlocks_data()
{
    QTest::addColumn<int>("layout");
    QTest::newRow("0 bulk list") << 0;
    QTest::newRow("1 labels") << 1;
    QTest::newRow("2 envelope") << 2;
    QTest::newRow("5 parcel label") << 5;
}

void TestLayouts::recipientBlocks()
{
    QFETCH(int, layout);
    const PdfLayout& pdf = render(layout);
    QVERIFY2(pdf.error().isEmpty(), qPrintable(pdf.error()));
    const QList<LayoutFixtures::Case> customers = layout <= 1 ? byPostcode() : inDataOrder();
    for (int i = 0; i < customers.size(); ++i) {
        const LayoutFixtures::Case& c = customers[i];
        int page = i;
        QRectF region;
        QString expected;
        if (layout == 0) {
            page = i / 20;
            region = QRectF(62, 60 + (i % 20) * 10, 102, 10);
            expected = c.customerName + c.postcode + c.address;
        } else if (layout == 1) {
            page = i / 24;
            const int slot = i % 24;
            region = QRectF((slot % 3) * 70, 4.5 + (slot / 3) * 36, 70, 36);
            expected = c.postcode + c.address + c.recipient(QStringLiteral("台啟"));
        } else if (layout == 2) {
            region = recipientRegion(layout);
            expected = c.postcode + c.address + c.recipient(QStringLiteral("台啟"));
        } else {
            region = recipientRegion(layout);
            // A parcel goes to the delivery address: FREI_ADD where there is one.
            const QString delivery = m_customerFile.rows[m_customers.indexOf(c)]
                                         .value(int(m_customerFile.names.indexOf(QStringLiteral("FREI_ADD"))))
                                         .toString();
            const QString tel = m_customerFile.rows[m_customers.indexOf(c)]
                                    .value(int(m_customerFile.names.indexOf(QStringLiteral("TEL_1"))))
                                    .toString();
            // Its postcode only where the address leads with one: MAIL_NUM belongs to CORP_ADD.
            const QString postcode = delivery.isEmpty() && c.postcodeLeadsAddress ? c.postcode : QString();
            expected = (delivery.isEmpty() ? postcode + c.address : delivery) +
                       c.recipient(QStringLiteral("收")) +
                       (tel.isEmpty() ? QString() : QStringLiteral("電話") + tel);
        }
        QVERIFY2(page < pdf.pageCount(),
                 qPrintable(QStringLiteral("%1 should be on page %2").arg(c.id).arg(page + 1)));
        QCOMPARE(withoutBlanks(pdf.textIn(page, region)), withoutBlanks(expected));
    }
}

// The postcode stands alone on the first line of every horizontal address block, the
// store's own (as sender or recipient) too.
void TestLayouts::postcodeAloneOnFirstLine_data()
{
    QTest::addColumn<int>("layout");
    QTest::addColumn<QRectF>("region"); ///< on the first page
    QTest::addColumn<QString>("postcode");
    const LayoutFixtures::Case first = LayoutFixtures::demoCase(LayoutFixtures::customers(DemoCount), 0);
    QTest::newRow("1 labels, first label")
        << 1 << QRectF(0, 4.5, 70, 36) << QString(); // the smallest postcode
    QTest::newRow("2 envelope, recipient") << 2 << QRectF(90, 38, 151, 67) << first.postcode;
    QTest::newRow("2 envelope, sender") << 2 << QRectF(0, 0, 110, 38) << QStringLiteral("104093");
    QTest::newRow("4 return envelope, to the store")
        << 4 << QRectF(65, 38, 145, 62) << QStringLiteral("104093");
    QTest::newRow("4 return envelope, the customer") << 4 << QRectF(0, 0, 100, 36) << first.postcode;
}

void TestLayouts::postcodeAloneOnFirstLine()
{
    QFETCH(int, layout);
    QFETCH(QRectF, region);
    QFETCH(QString, postcode);
    if (postcode.isEmpty()) {
        // The first label holds the smallest non-empty postcode after the one without.
        for (const LayoutFixtures::Case& c : byPostcode()) {
            if (!c.postcode.isEmpty()) {
                postcode = c.postcode;
                break;
            }
        }
        region.translate(70, 0); // the first label is the customer without a postcode: the next one
    }
    const PdfLayout& pdf = render(layout);
    QList<PdfLayout::Line> lines;
    for (const PdfLayout::Line& line : pdf.linesOf(0)) {
        if (region.contains(line.mm.center()))
            lines << line;
    }
    QVERIFY(!lines.isEmpty());
    QCOMPARE(lines.first().words.size(), 1);
    QCOMPARE(lines.first().text(), postcode);
    // Alone: the next line starts below it, not beside it.
    QVERIFY(lines.size() > 1);
    QVERIFY(lines[1].mm.top() >= lines[0].mm.bottom() - 0.5);
}

// Printed heights, measured in the ink of the PDF rendered at 600 dpi: postcode digits 2.4 to
// 6 mm, address characters at least 4 mm, also where a long address was shrunk to fit.
void TestLayouts::characterHeights_data()
{
    QTest::addColumn<int>("layout");
    QTest::addColumn<int>("page");
    QTest::addColumn<QRectF>("region");
    QTest::addColumn<bool>("vertical");
    // Labels: the long address is on the label of postcode 238012.
    const QList<LayoutFixtures::Case> sorted = byPostcode();
    int longOne = 0;
    for (int i = 0; i < sorted.size(); ++i) {
        if (sorted[i].id == QStringLiteral("Z000003"))
            longOne = i;
    }
    QTest::newRow("1 labels, long address")
        << 1 << longOne / 24 << QRectF((longOne % 24 % 3) * 70, 4.5 + (longOne % 24 / 3) * 36, 70, 36)
        << false;
    QTest::newRow("1 labels, first label") << 1 << 0 << QRectF(0, 4.5, 70, 36) << false;
    QTest::newRow("2 envelope") << 2 << 0 << recipientRegion(2) << false;
    QTest::newRow("2 envelope, long address") << 2 << DemoCount + 2 << recipientRegion(2) << false;
    QTest::newRow("4 return envelope") << 4 << 0 << recipientRegion(4) << false;
    QTest::newRow("5 parcel label") << 5 << 0 << recipientRegion(5) << false;
    QTest::newRow("5 parcel label, long address") << 5 << DemoCount + 2 << recipientRegion(5) << false;
    QTest::newRow("3 vertical envelope") << 3 << 0 << QRectF(76, 8, 32, 196) << true;
    QTest::newRow("3 vertical envelope, long address")
        << 3 << DemoCount + 2 << QRectF(76, 8, 32, 196) << true;
}

void TestLayouts::characterHeights()
{
    QFETCH(int, layout);
    QFETCH(int, page);
    QFETCH(QRectF, region);
    QFETCH(bool, vertical);
    const PdfLayout& pdf = render(layout);
    QVERIFY(page < pdf.pageCount());
    if (vertical) {
        // The postcode in its boxes, then each column of the address: a column's ink is as wide
        // as its widest character.
        const QRectF boxes(50, 8, 56, 14);
        const qreal digits = pdf.inkHeight(page, boxes);
        QVERIFY2(digits >= 2.4 && digits <= 6, qPrintable(QString::number(digits)));
        const QRectF column = pdf.inkBox(page, region.adjusted(0, 20, 0, 0));
        QVERIFY(!column.isEmpty());
        QList<qreal> widths;
        for (const PdfLayout::Word& word : pdf.wordsOf(page)) {
            if (region.adjusted(0, 20, 0, 0).contains(word.mm.center()))
                widths << pdf.inkBox(page, word.mm).width();
        }
        QVERIFY(!widths.isEmpty());
        const qreal widest = *std::max_element(widths.begin(), widths.end());
        qInfo("postcode digits %.2f mm, address characters up to %.2f mm wide", digits, widest);
        QVERIFY2(widest >= 4.0, qPrintable(QString::number(widest)));
        return;
    }
    QList<PdfLayout::Line> lines;
    for (const PdfLayout::Line& line : pdf.linesOf(page)) {
        if (region.contains(line.mm.center()))
            lines << line;
    }
    QVERIFY(lines.size() >= 2);
    int measured = 0;
    for (int i = 0; i < lines.size(); ++i) {
        const qreal ink = pdf.inkHeight(page, lines[i].mm);
        const QString text = lines[i].text();
        const bool postcode = i == 0 && text.size() >= 3 &&
                              std::all_of(text.begin(), text.end(), [](QChar c) { return c.isDigit(); });
        qInfo("\"%s\": ink %.2f mm tall", qPrintable(text), ink);
        if (postcode) {
            QVERIFY2(ink >= 2.4 && ink <= 6,
                     qPrintable(QStringLiteral("postcode %1: %2 mm").arg(lines[i].text()).arg(ink)));
        } else {
            QVERIFY2(ink >= 4.0, qPrintable(QStringLiteral("\"%1\": %2 mm").arg(lines[i].text()).arg(ink)));
        }
        ++measured;
    }
    QVERIFY(measured >= 2);
}

// The sender's block is at least 15 mm from the recipient's, measured between their inks.
void TestLayouts::senderApartFromRecipient_data()
{
    QTest::addColumn<int>("layout");
    QTest::addColumn<QRectF>("sender");
    QTest::addColumn<QRectF>("recipient");
    QTest::newRow("2 envelope") << 2 << QRectF(0, 0, 110, 38) << recipientRegion(2);
    QTest::newRow("3 vertical envelope") << 3 << QRectF(0, 110, 34, 110) << QRectF(36, 8, 74, 204);
    QTest::newRow("4 return envelope") << 4 << QRectF(0, 0, 100, 36) << recipientRegion(4);
    QTest::newRow("5 parcel label") << 5 << QRectF(48, 50, 52, 20) << recipientRegion(5);
}

void TestLayouts::senderApartFromRecipient()
{
    QFETCH(int, layout);
    QFETCH(QRectF, sender);
    QFETCH(QRectF, recipient);
    const PdfLayout& pdf = render(layout);
    for (int page : {0, DemoCount + 2}) { // an ordinary customer and the long address
        const QRectF from = pdf.inkBox(page, sender);
        const QRectF to = pdf.inkBox(page, recipient);
        QVERIFY(!from.isEmpty() && !to.isEmpty());
        qInfo("page %d: sender and recipient %.1f mm apart", page + 1, gap(from, to));
        QVERIFY2(gap(from, to) >= 15,
                 qPrintable(QStringLiteral("page %1: %2 mm").arg(page + 1).arg(gap(from, to))));
    }
}

// Nothing is printed where the stamp goes: top right on horizontal envelopes, top left on
// vertical ones.
void TestLayouts::stampCornerLeftEmpty_data()
{
    QTest::addColumn<int>("layout");
    QTest::addColumn<QRectF>("corner");
    QTest::newRow("2 envelope") << 2 << QRectF(241 - 74, 0, 74, 34);
    QTest::newRow("3 vertical envelope") << 3 << QRectF(0, 0, 38, 42);
    QTest::newRow("4 return envelope") << 4 << QRectF(210 - 70, 0, 70, 32);
}

void TestLayouts::stampCornerLeftEmpty()
{
    QFETCH(int, layout);
    QFETCH(QRectF, corner);
    const PdfLayout& pdf = render(layout);
    QCOMPARE(pdf.pageCount(), int(m_customers.size()));
    for (int page : {0, DemoCount + 2})
        QVERIFY2(pdf.inkBox(page, corner).isEmpty(), qPrintable(QStringLiteral("page %1").arg(page + 1)));
}

void TestLayouts::bulkListPagesRowsAndTotals()
{
    const PdfLayout& pdf = render(0);
    const int count = int(m_customers.size());
    QCOMPARE(pdf.pageCount(), (count + 19) / 20);
    const QString today = QStringLiteral("中華民國%1年%2月%3日")
                              .arg(QDate::currentDate().year() - 1911)
                              .arg(QDate::currentDate().month(), 2, 10, QLatin1Char('0'))
                              .arg(QDate::currentDate().day(), 2, 10, QLatin1Char('0'));
    for (int page = 0; page < pdf.pageCount(); ++page) {
        const QString header = withoutBlanks(pdf.textIn(page, QRectF(0, 0, 210, 60)));
        QVERIFY2(header.contains(QStringLiteral("中華郵政交寄大宗函件執據")), qPrintable(header));
        QVERIFY2(header.contains(QStringLiteral("寄件人：禾豐文具事務用品股份有限公司")), qPrintable(header));
        QVERIFY2(header.contains(QStringLiteral("詳細地址：104093台北市中山區南京東路二段178號3樓")),
                 qPrintable(header));
        QVERIFY2(header.contains(QStringLiteral("電話：(02)2507-3366")), qPrintable(header));
        QVERIFY2(header.contains(today), qPrintable(header));
        QVERIFY2(header.contains(QStringLiteral("頁次：%1/%2").arg(page + 1).arg(pdf.pageCount())),
                 qPrintable(header));
        // Twenty numbered rows on every page: the last page's empty rows numbered on.
        for (int row = 0; row < 20; ++row) {
            const QRectF number(12, 60 + row * 10, 18, 10);
            QCOMPARE(pdf.textIn(page, number), QString::number(page * 20 + row + 1));
            const QString recipient = pdf.textIn(page, QRectF(62, 60 + row * 10, 102, 10));
            QCOMPARE(recipient.isEmpty(), page * 20 + row >= count);
        }
        QVERIFY(pdf.textIn(page, QRectF(12, 60 + 20 * 10, 18, 10)) !=
                QString::number(page * 20 + 21)); // no 21st row
        const QString footer = withoutBlanks(pdf.textIn(page, QRectF(0, 260, 210, 37)));
        if (page == pdf.pageCount() - 1) {
            QVERIFY2(footer.contains(QStringLiteral("共%1件").arg(count)), qPrintable(footer));
            QVERIFY2(footer.contains(QStringLiteral("經辦員簽署")), qPrintable(footer));
        } else {
            QVERIFY2(!footer.contains(QStringLiteral("共")), qPrintable(footer));
        }
    }
    // The memo goes to 備考 beside its customer.
    const int memoColumn = int(m_customerFile.names.indexOf(QStringLiteral("SMEMO2")));
    const QList<LayoutFixtures::Case> sorted = byPostcode();
    int memos = 0;
    for (int i = 0; i < sorted.size(); ++i) {
        const QString memo = m_customerFile.rows[m_customers.indexOf(sorted[i])].value(memoColumn).toString();
        QCOMPARE(withoutBlanks(pdf.textIn(i / 20, QRectF(164, 60 + (i % 20) * 10, 34, 10))),
                 withoutBlanks(memo));
        memos += memo.isEmpty() ? 0 : 1;
    }
    QVERIFY(memos > 0);
}

void TestLayouts::bulkListSortedByPostcode()
{
    const PdfLayout& pdf = render(0);
    QStringList printed;
    for (int i = 0; i < int(m_customers.size()); ++i) {
        const QList<PdfLayout::Line> lines = pdf.linesOf(i / 20);
        for (const PdfLayout::Line& line : lines) {
            if (QRectF(62, 60 + (i % 20) * 10 + 4.5, 102, 5.5).contains(line.mm.center()))
                printed << (line.words.size() > 1 ? line.words.first().text : QString());
        }
    }
    QStringList expected;
    for (const LayoutFixtures::Case& c : byPostcode())
        expected << c.postcode;
    QCOMPARE(printed, expected);
    // And the order is what the post asks: postcodes ascending.
    QStringList sixDigit;
    for (const QString& code : std::as_const(printed)) {
        if (code.size() == 6)
            sixDigit << code;
    }
    QVERIFY(sixDigit.size() > 10);
    QVERIFY(std::is_sorted(sixDigit.begin(), sixDigit.end()));
}

void TestLayouts::labelsOnTheStock()
{
    // The stock the layout is made for, at least as large as the post's smallest label.
    QFile file(ProgramDir + QStringLiteral("/rtm/Kovrin1.rtm"));
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QJsonObject grid =
        QJsonDocument::fromJson(file.readAll()).object().value(QStringLiteral("grid")).toObject();
    QCOMPARE(grid.value(QStringLiteral("columns")).toInt(), 3);
    QCOMPARE(grid.value(QStringLiteral("rows")).toInt(), 8);
    QCOMPARE(grid.value(QStringLiteral("labelWidth")).toDouble(), 70.0);
    QCOMPARE(grid.value(QStringLiteral("labelHeight")).toDouble(), 36.0);

    // Every label's ink stays on its label, 1 mm clear of the edges; 24 a sheet.
    const PdfLayout& pdf = render(1);
    QCOMPARE(pdf.pageCount(), 2);
    QCOMPARE(pdf.pageSize(0).toSize(), QSize(210, 297));
    for (int page = 0; page < 2; ++page) {
        for (int slot = 0; slot < 24; ++slot) {
            const int index = page * 24 + slot;
            const QRectF label((slot % 3) * 70, 4.5 + (slot / 3) * 36, 70, 36);
            const QRectF ink = pdf.inkBox(page, label);
            QCOMPARE(ink.isEmpty(), index >= int(m_customers.size()));
            if (!ink.isEmpty())
                QVERIFY2(label.adjusted(1, 1, -1, -1).contains(ink),
                         qPrintable(QStringLiteral("label %1").arg(index + 1)));
        }
    }
}

// The recipient's lines as printed: the company over its contact, the invoice header never; a
// company without a contact and a person each once with the honorific.
void TestLayouts::recipientLinesOfTheCases_data()
{
    QTest::addColumn<int>("layout");
    QTest::addColumn<int>("index"); // into LayoutFixtures::cases()
    QTest::addColumn<QStringList>("lines");
    const QString company = QStringLiteral("宏興五金有限公司");
    QTest::newRow("2 envelope, company and contact")
        << 2 << 0 << QStringList{company, QStringLiteral("黃淑芬台啟")};
    QTest::newRow("2 envelope, no contact") << 2 << 1 << QStringList{QStringLiteral("新源茶業商行台啟")};
    QTest::newRow("2 envelope, a person") << 2 << 3 << QStringList{QStringLiteral("晶台啟")};
    QTest::newRow("5 parcel label, company and contact")
        << 5 << 0 << QStringList{company, QStringLiteral("黃淑芬收")};
    QTest::newRow("5 parcel label, no contact") << 5 << 1 << QStringList{QStringLiteral("新源茶業商行收")};
    QTest::newRow("5 parcel label, a person") << 5 << 3 << QStringList{QStringLiteral("晶收")};
}

void TestLayouts::recipientLinesOfTheCases()
{
    QFETCH(int, layout);
    QFETCH(int, index);
    QFETCH(QStringList, lines);
    const PdfLayout& pdf = render(layout);
    QVERIFY2(pdf.error().isEmpty(), qPrintable(pdf.error()));
    const int page = DemoCount + index; // one page a customer, in the data's order
    QStringList found;
    for (const PdfLayout::Line& line : pdf.linesOf(page)) {
        if (recipientRegion(layout).contains(line.mm.center()))
            found << line.text();
    }
    const qsizetype at = found.indexOf(lines.first());
    QVERIFY2(at >= 0, qPrintable(found.join(QLatin1Char('|'))));
    QCOMPARE(found.mid(at, lines.size()), lines);
    const LayoutFixtures::Case c = LayoutFixtures::cases().at(index);
    QCOMPARE(found.filter(c.customerName).size(), 1);
    if (!c.invoiceHead.isEmpty() && c.invoiceHead != c.customerName) {
        for (const PdfLayout::Line& line : pdf.linesOf(page))
            QVERIFY2(!line.text().contains(c.invoiceHead), qPrintable(line.text()));
    }
}

void TestLayouts::labelsStartAtTheChosenLabel()
{
    const PdfLayout& pdf = render(1, {QStringLiteral("--first-label"), QStringLiteral("5")});
    for (int slot = 0; slot < 4; ++slot)
        QVERIFY(pdf.inkBox(0, QRectF((slot % 3) * 70, 4.5 + (slot / 3) * 36, 70, 36)).isEmpty());
    const LayoutFixtures::Case first = byPostcode().first();
    QCOMPARE(withoutBlanks(pdf.textIn(0, QRectF(70, 4.5 + 36, 70, 36))),
             withoutBlanks(first.postcode + first.address + first.recipient(QStringLiteral("台啟"))));
}

// The two other stocks that the label layout carries in its comment, set in as the comment
// says: every customer on its label, in order, the ink on the label.
void TestLayouts::labelStockAlternatives_data()
{
    QTest::addColumn<QString>("stock");
    QTest::newRow("3 x 7") << QStringLiteral("3 x 7 labels of 63.5 x 38.1 mm");
    QTest::newRow("2 x 7") << QStringLiteral("2 x 7 labels of 99.1 x 38.1 mm");
}

void TestLayouts::labelStockAlternatives()
{
    QFETCH(QString, stock);
    QFile shipped(ProgramDir + QStringLiteral("/rtm/Kovrin1.rtm"));
    QVERIFY(shipped.open(QIODevice::ReadOnly));
    QJsonObject layout = QJsonDocument::fromJson(shipped.readAll()).object();
    const QJsonObject alternatives =
        layout.value(QStringLiteral("comment")).toObject().value(QStringLiteral("alternatives")).toObject();
    const QJsonObject grid = alternatives.value(stock).toObject().value(QStringLiteral("grid")).toObject();
    QVERIFY(!grid.isEmpty());
    layout.insert(QStringLiteral("grid"), grid);
    auto number = [&grid](const char* key) { return grid.value(QLatin1String(key)).toDouble(); };
    const qreal width = number("labelWidth"), height = number("labelHeight");
    QJsonArray elements = layout.value(QStringLiteral("elements")).toArray();
    QJsonObject outline = elements[0].toObject();
    outline.insert(QStringLiteral("width"), width - 1);
    outline.insert(QStringLiteral("height"), height - 1);
    elements[0] = outline;
    QJsonObject block = elements[1].toObject();
    block.insert(QStringLiteral("width"), width - 8);
    block.insert(QStringLiteral("height"), height - 4.5);
    elements[1] = block;
    layout.insert(QStringLiteral("elements"), elements);
    const QString path = m_folder.filePath(QStringLiteral("Kovrin1-%1.rtm")
                                               .arg(QLatin1String(QTest::currentDataTag()))
                                               .remove(QLatin1Char(' ')));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(QJsonDocument(layout).toJson());
    file.close();

    const PdfLayout& pdf = renderTemplate(path);
    const int columns = int(number("columns"));
    const int perSheet = columns * int(number("rows"));
    QCOMPARE(pdf.pageCount(), (int(m_customers.size()) + perSheet - 1) / perSheet);
    const QList<LayoutFixtures::Case> sorted = byPostcode();
    for (int i = 0; i < sorted.size(); ++i) {
        const int slot = i % perSheet;
        const QRectF label(number("left") + (slot % columns) * number("pitchX"),
                           number("top") + (slot / columns) * number("pitchY"), width, height);
        const LayoutFixtures::Case& c = sorted[i];
        QCOMPARE(withoutBlanks(pdf.textIn(i / perSheet, label)),
                 withoutBlanks(c.postcode + c.address + c.recipient(QStringLiteral("台啟"))));
        const QRectF ink = pdf.inkBox(i / perSheet, label.adjusted(-2, -2, 2, 2));
        QVERIFY2(label.adjusted(0.5, 0.5, -0.5, -0.5).contains(ink), qPrintable(c.id));
    }
}

void TestLayouts::verticalEnvelopeReadsInColumns()
{
    const PdfLayout& pdf = render(3);
    QCOMPARE(pdf.pageCount(), int(m_customers.size()));
    for (int page = 0; page < pdf.pageCount(); ++page) {
        const LayoutFixtures::Case& c = m_customers[page];
        // Postcode in the boxes top right, left to right.
        QCOMPARE(withoutBlanks(pdf.textIn(page, QRectF(50, 8, 56, 14))), c.postcode);
        // The address in the right column(s), top to bottom, columns right to left.
        const QString address = readVertically(pdf, page, QRectF(76, 26, 32, 180));
        QCOMPARE(address, verticalForm(c.address));
        // The name in the centre with 台啟, the company's column first.
        const QString name = readVertically(pdf, page, QRectF(36, 40, 38, 170));
        QCOMPARE(name, c.recipient(QStringLiteral("台啟")));
        // The columns stand where a vertical envelope has them: address right of the name.
        const QRectF addressCells = wordsBox(pdf, page, QRectF(76, 26, 32, 180));
        const QRectF nameCells = wordsBox(pdf, page, QRectF(36, 40, 38, 170));
        if (!c.address.isEmpty())
            QVERIFY(addressCells.left() > nameCells.right());
        QVERIFY(std::abs(nameCells.center().x() - 55) < 12); // the middle of a 110 mm envelope
        // The store lower left, with its postcode in the boxes at the bottom.
        QCOMPARE(readVertically(pdf, page, QRectF(0, 110, 34, 93)),
                 verticalForm(m_storeCase.address) + m_storeCase.customerName + QStringLiteral("緘"));
        QCOMPARE(withoutBlanks(pdf.textIn(page, QRectF(0, 203, 45, 12))), m_storeCase.postcode);
    }
}

void TestLayouts::verticalEnvelopeCanBeSearched()
{
    const PdfLayout& pdf = render(3);
    // What a reader's search and copy find: poppler's text in reading order, and as laid out.
    for (const QStringList& options : {QStringList{}, QStringList{QStringLiteral("-layout")}}) {
        QProcess pdftotext;
        pdftotext.start(QStringLiteral("pdftotext"), options + QStringList{pdf.path(), QStringLiteral("-")});
        QVERIFY(pdftotext.waitForFinished(120000) && pdftotext.exitCode() == 0);
        const QStringList pages =
            QString::fromUtf8(pdftotext.readAllStandardOutput()).split(QLatin1Char('\f'));
        QVERIFY(pages.size() >= m_customers.size());
        for (int page = 0; page < m_customers.size(); ++page) {
            const LayoutFixtures::Case& c = m_customers[page];
            // A column is one line, top to bottom: the name is found whole, and so is the
            // start of the address (its first column ends only after a place word).
            QStringList wanted{verticalForm(c.customerName), verticalForm(c.address).left(6),
                               verticalForm(m_storeCase.customerName) + QStringLiteral("緘")};
            if (!c.contact.isEmpty() && c.contact != c.customerName)
                wanted << verticalForm(c.contact) + QStringLiteral("台啟");
            for (const QString& text : std::as_const(wanted))
                QVERIFY2(pages[page].contains(text),
                         qPrintable(options.join(QString()) + QLatin1Char(' ') + text +
                                    QStringLiteral(" not in: ") + pages[page]));
        }
    }
}

void TestLayouts::returnEnvelopeAddressedToTheStore()
{
    const PdfLayout& pdf = render(4);
    QCOMPARE(pdf.pageCount(), int(m_customers.size()));
    QCOMPARE(pdf.pageSize(0).toSize(), QSize(210, 100));
    for (int page = 0; page < pdf.pageCount(); ++page) {
        const LayoutFixtures::Case& c = m_customers[page];
        QCOMPARE(withoutBlanks(pdf.textIn(page, recipientRegion(4))),
                 m_storeCase.postcode + m_storeCase.address + m_storeCase.customerName +
                     QStringLiteral("收"));
        QCOMPARE(withoutBlanks(pdf.textIn(page, QRectF(0, 0, 100, 36))),
                 c.postcode + c.address + c.customerName);
    }
}

void TestLayouts::parcelLabelCarriesPhoneAndNumber()
{
    const PdfLayout& pdf = render(5);
    QCOMPARE(pdf.pageCount(), int(m_customers.size()));
    QCOMPARE(pdf.pageSize(0).toSize(), QSize(100, 70));
    for (int page = 0; page < pdf.pageCount(); ++page) {
        const LayoutFixtures::Case& c = m_customers[page];
        QCOMPARE(withoutBlanks(pdf.textIn(page, QRectF(0, 60, 48, 10))), QStringLiteral("客戶編號") + c.id);
        if (page == 0 || page == pdf.pageCount() - 1)
            QVERIFY(!pdf.inkBox(page, QRectF(3, 49, 42, 12)).isEmpty()); // the barcode
        const QString sender = withoutBlanks(pdf.textIn(page, QRectF(48, 52, 52, 18)));
        QVERIFY2(sender.startsWith(QStringLiteral("寄件人") + m_storeCase.customerName), qPrintable(sender));
        QVERIFY2(sender.contains(QStringLiteral("電話(02)2507-3366")), qPrintable(sender));
    }
}

QTEST_GUILESS_MAIN(TestLayouts)
#include "tst_layouts.moc"
