/*
 * Does the work that a preview or a PDF job cannot avoid with plain means, to give times to
 * compare with. planFor boils the template down to a Plan; readAndSort and barePdf take that Plan
 * and load the data file through readCells into one text buffer. Their clocks start before the
 * file is opened, so reading is part of both times, while the work of planFor is in neither.
 */
#include "PlainAnchor.h"

#include "core/Exception.h"
#include "quorrel/engine/TemplateReader.h"
#include "quorrel/engine/ValueText.h"

#include <QCollator>
#include <QElapsedTimer>
#include <QFile>
#include <QFontMetricsF>
#include <QPainter>
#include <QPdfWriter>
#include <QScopeGuard>

#include <sqlite3.h>

#include <algorithm>
#include <cstdint>
#include <numeric>
#include <string>
#include <vector>

namespace PlainAnchor {
namespace {

// The order is one of preference: readAndSort takes the first of these that is not empty.
const QStringList kAddresses{QStringLiteral("BILL_ADD"), QStringLiteral("CORP_ADD"),
                             QStringLiteral("BUSINESS_ADD"), QStringLiteral("FREI_ADD")};
const QString kPostcode = QStringLiteral("MAIL_NUM");
const QString kCustomerNumber = QStringLiteral("CUST_ID");

/// The rows as a plain program keeps them: one UTF-8 buffer, the end of each cell.
struct Cells
{
    int columns = 0;
    std::size_t rows = 0;
    std::string text;
    // Offsets into text, row by row; a cell begins where the one before it ends. At 32 bits they
    // can address less than 4 GiB of text.
    std::vector<std::uint32_t> ends;

    // With two columns and the cells AB, C, D and an empty one, ends is 2, 3, 4, 4. value(1, 0) is
    // cell 2, from 3 to 4, which is D; value(1, 1) runs from 4 to 4 and is empty.
    QString value(std::size_t row, int column) const
    {
        const std::size_t i = row * std::size_t(columns) + std::size_t(column);
        const std::uint32_t begin = i ? ends[i - 1] : 0;
        return QString::fromUtf8(text.data() + begin, qsizetype(ends[i] - begin));
    }
};

/// One sort key for every row, compared as the collator's numeric mode orders them: plain
/// whole numbers by length then digits, anything else through the collator's sort keys.
class Key
{
public:
    explicit Key(std::vector<QString> values) : m_values(std::move(values))
    {
        // An empty value passes, as compare deals with it first. A leading zero fails, because 007
        // and 7 are the same number at different lengths.
        const auto digitsOnly = [](const QString& v) {
            return !v.startsWith(QLatin1Char('0')) && std::all_of(v.cbegin(), v.cend(), [](QChar c) {
                return c.isDigit() && c.unicode() < 128;
            });
        };
        // One value that fails sends the whole column to the collator: mixing two ways of
        // comparing in one sort could give a contradictory order.
        if (!std::all_of(m_values.cbegin(), m_values.cend(), digitsOnly)) {
            QCollator collator(QLocale(QLocale::Chinese, QLocale::Taiwan));
            collator.setNumericMode(true);
            m_keys.reserve(m_values.size());
            for (const QString& v : m_values)
                m_keys.push_back(collator.sortKey(v));
        }
    }

    int compare(std::size_t a, std::size_t b) const
    {
        const QString& va = m_values[a];
        const QString& vb = m_values[b];
        // Empty values sort first: if just a is empty this gives 0 - 1 = -1, and two empty ones
        // are equal.
        if (va.isEmpty() || vb.isEmpty())
            return int(vb.isEmpty()) - int(va.isEmpty());
        if (!m_keys.empty())
            return m_keys[a].compare(m_keys[b]);
        // Without leading zeros the longer number is the larger, so 99 comes before 100, which
        // plain text order would reverse.
        if (va.size() != vb.size())
            return va.size() < vb.size() ? -1 : 1;
        return va.compare(vb);
    }

private:
    std::vector<QString> m_values;
    std::vector<QCollatorSortKey> m_keys;
};

/// Every row's values of plan's columns, in the file's order.
Cells readCells(const QString& dataPath, const Plan& plan)
{
    sqlite3* db = nullptr;
    const int opened =
        sqlite3_open_v2(QFile::encodeName(dataPath).constData(), &db, SQLITE_OPEN_READONLY, nullptr);
    // Set up before the result of opening is checked, because SQLite wants the handle closed even
    // after a failed open.
    const auto closeDb = qScopeGuard([&] { sqlite3_close(db); });
    // The comma is left out where the name equals the first one, which relies on the columns being
    // distinct, as planFor makes them.
    QByteArray select = "SELECT ";
    for (const QString& column : plan.columns)
        select += (column == plan.columns.first() ? "\"" : ", \"") + column.toUtf8() + '"';
    // Without customer columns a constant is selected, so the rows are still walked and counted.
    select += plan.columns.isEmpty() ? "1 FROM rows ORDER BY rowid" : " FROM rows ORDER BY rowid";
    sqlite3_stmt* statement = nullptr;
    if (opened != SQLITE_OK ||
        sqlite3_prepare_v2(db, select.constData(), -1, &statement, nullptr) != SQLITE_OK)
        throw kovrin::Exception(QStringLiteral("the anchor cannot read %1: %2")
                                    .arg(dataPath, QString::fromUtf8(sqlite3_errmsg(db))));
    // Guards run in reverse order, so the statement is finalized before the database is closed;
    // sqlite3_close refuses while a statement is open.
    const auto finish = qScopeGuard([&] { sqlite3_finalize(statement); });
    Cells cells;
    cells.columns = int(plan.columns.size());
    int step;
    while ((step = sqlite3_step(statement)) == SQLITE_ROW) {
        for (int c = 0; c < cells.columns; ++c) {
            // A NULL comes back as a null pointer with length 0 and is kept as an empty cell. The
            // text must be asked for before sqlite3_column_bytes, which then gives the length of
            // its UTF-8 form.
            const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(statement, c));
            cells.text.append(text ? text : "", std::size_t(sqlite3_column_bytes(statement, c)));
            cells.ends.push_back(std::uint32_t(cells.text.size()));
        }
        ++cells.rows;
    }
    // Any other end means the reading broke off, and the time for part of the rows would mislead.
    if (step != SQLITE_DONE)
        throw kovrin::Exception(QStringLiteral("the anchor cannot read %1: %2")
                                    .arg(dataPath, QString::fromUtf8(sqlite3_errmsg(db))));
    return cells;
}

} // namespace

Plan planFor(const QString& templatePath)
{
    Plan plan;
    // The callback gathers the columns as a side effect of reading the template. Values from a
    // source other than the customer get -1 and add no column.
    const quorrel::Template layout = quorrel::TemplateReader::read(
        templatePath, [&plan](quorrel::ValueText::Source source, const QString& name) {
            if (source != quorrel::ValueText::Source::Customer)
                return -1;
            if (!plan.columns.contains(name, Qt::CaseInsensitive))
                plan.columns << name;
            return int(plan.columns.indexOf(name));
        });
    plan.sorted = !layout.sort.empty();
    plan.pageLayout = layout.pageLayout;
    switch (layout.kind) {
    case quorrel::Template::Kind::Grid:
        // A grid of 3 columns and 8 rows gives 24 records a page.
        plan.recordsPerPage = layout.grid.columns * layout.grid.rows;
        break;
    case quorrel::Template::Kind::Table:
        plan.recordsPerPage = layout.table.rowsPerPage;
        break;
    case quorrel::Template::Kind::Page:
        plan.recordsPerPage = 1;
        break;
    }
    // The layout's own elements are searched before the table's detail elements, and the first
    // text with a named font family settles the font. If there is none, fontFamily stays empty and
    // barePdf uses its own default.
    for (const auto* elements : {&layout.elements, &layout.table.detail.elements}) {
        for (const quorrel::Element& element : *elements) {
            if (plan.fontFamily.isEmpty() && (element.kind == quorrel::Element::Kind::Text ||
                                              element.kind == quorrel::Element::Kind::VText)) {
                plan.fontFamily = element.font.family;
                plan.fontPoints = element.font.size;
            }
        }
    }
    return plan;
}

double readAndSort(const QString& dataPath, const Plan& plan, int* rows)
{
    QElapsedTimer timer;
    timer.start();
    const Cells cells = readCells(dataPath, plan);
    const std::size_t count = cells.rows;
    if (rows)
        *rows = int(count);
    // With fewer than two rows there is nothing to sort, so the columns the sort needs are not
    // looked up and cannot cause an exception.
    if (!plan.sorted || count < 2)
        return double(timer.nsecsElapsed()) / 1e9;

    const auto column = [&plan](const QString& name) {
        const int at = int(plan.columns.indexOf(name));
        if (at < 0)
            throw kovrin::Exception(
                QStringLiteral("the anchor sorts in mailing order, and the template reads no %1").arg(name));
        return at;
    };
    // Looked up once before the loop, so a template that lacks a needed column fails before any
    // keys are built.
    QList<int> addresses;
    for (const QString& name : kAddresses)
        addresses << column(name);
    const int postcodeColumn = column(kPostcode);
    const int numberColumn = column(kCustomerNumber);
    std::vector<QString> postcodes, numbers;
    postcodes.reserve(count);
    numbers.reserve(count);
    for (std::size_t row = 0; row < count; ++row) {
        QString postcode;
        for (int address : addresses) {
            const QString text = cells.value(row, address);
            if (!text.isEmpty()) {
                // The first address that is not empty decides. If it yields no postcode, MAIL_NUM
                // is used below and the later addresses are not tried.
                postcode = quorrel::leadingPostcode(text);
                break;
            }
        }
        postcodes.push_back(postcode.isEmpty() ? cells.value(row, postcodeColumn) : postcode);
        numbers.push_back(cells.value(row, numberColumn));
    }
    const Key byPostcode(std::move(postcodes));
    const Key byNumber(std::move(numbers));
    std::vector<std::size_t> order(count);
    std::iota(order.begin(), order.end(), std::size_t(0));
    // Sorts row numbers rather than rows, so the cells stay where they are. Rows equal in both
    // keys keep the file's order.
    std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
        if (const int c = byPostcode.compare(a, b); c != 0)
            return c < 0;
        return byNumber.compare(a, b) < 0;
    });
    if (order.front() >= count) // uses the order, which nothing else reads
        throw kovrin::Exception(QStringLiteral("the anchor's sort lost a row"));
    return double(timer.nsecsElapsed()) / 1e9;
}

double barePdf(const QString& dataPath, const Plan& plan, const QString& pdfPath, int* pages)
{
    QElapsedTimer timer;
    timer.start();
    const Cells cells = readCells(dataPath, plan);
    QPdfWriter writer(pdfPath);
    // Paper and resolution are set before painting begins, as the pixel sizes below are worked out
    // from them.
    writer.setPageLayout(plan.pageLayout);
    writer.setResolution(1200);
    QPainter painter;
    if (!painter.begin(&writer))
        throw kovrin::Exception(QStringLiteral("the bare program cannot write %1").arg(pdfPath));
    QFont font(plan.fontFamily.isEmpty() ? QStringLiteral("AR PL UMing TW") : plan.fontFamily);
    font.setPointSizeF(plan.fontPoints);
    painter.setFont(font);
    const QRectF paper = writer.pageLayout().fullRectPixels(writer.resolution());
    const qreal lineHeight = QFontMetricsF(font, &writer).height();
    // At least 1, since it divides the page height and the row number below.
    const int perPage = std::max(1, plan.recordsPerPage);
    const qreal slotHeight = paper.height() / perPage;
    int written = 0;
    for (std::size_t row = 0; row < cells.rows; ++row) {
        // With 24 records a page, row 24 gets slot 0 and starts the second page. Row 0 starts
        // none, because the writer opens with a page.
        const int slot = int(row % std::size_t(perPage));
        if (row > 0 && slot == 0)
            writer.newPage();
        if (slot == 0)
            ++written;
        // drawText takes the baseline, so the first line sits one line height below the top of its
        // slot.
        QPointF at(paper.width() / 20, slot * slotHeight + lineHeight);
        for (int column = 0; column < cells.columns; ++column) {
            painter.drawText(at, cells.value(row, column));
            at.ry() += lineHeight;
        }
    }
    // Ending the painter completes the PDF, so this must come before the clock is read.
    painter.end();
    // A file without rows still gives one blank page, hence at least 1.
    if (pages)
        *pages = std::max(1, written);
    return double(timer.nsecsElapsed()) / 1e9;
}

} // namespace PlainAnchor
