/*
 * Searches the customer list in folded copies of its columns instead of in the data set. prepare()
 * joins the rows of a column into one string, with a separator after each and an index of row
 * starts, so that one substring search covers every row and a position leads back to its row. A
 * signal of the data set at most sets m_stale, and the public searches call prepare() before they
 * read the columns. Both sides of a comparison go through foldedChar, so a change there applies to
 * needle and list alike.
 */
#include "data/CustomerSearch.h"

#include "dataset/ClientDataSet.h"

#include <algorithm>

namespace {

using Scope = CustomerSearch::Scope;

/// Ends each row's text in a column; no folded text holds it.
constexpr QChar kSeparator(0x1E);

struct Searched
{
    Scope scope;
    const char* field;
    bool phone;
};

// The columns each choice of where to look searches; "every field" searches them all.
constexpr Searched kSearched[] = {
    {Scope::Number, "CUST_ID", false},       {Scope::Name, "CUST_NAME", false},
    {Scope::ShortName, "CUST_SNAME", false}, {Scope::Contact, "CON_MAN", false},
    {Scope::Phone, "TEL_1", true},           {Scope::Phone, "TEL_2", true},
    {Scope::Phone, "CON_PHONE", true},       {Scope::Phone, "CON_MPHONE", true},
    {Scope::Address, "BUSINESS_ADD", false}, {Scope::Address, "CORP_ADD", false},
    {Scope::Address, "FREI_ADD", false},     {Scope::Address, "BILL_ADD", false},
};

// Maps one character to exactly one. Control characters, 0x1E among them, become blanks, which
// keeps kSeparator out of folded text.
QChar foldedChar(QChar c)
{
    char16_t u = c.unicode();
    // Full-width A, 0xFF21, becomes 0x41 here and then 0x61, a small a, below.
    if (u >= 0xFF01 && u <= 0xFF5E) // full-width forms of the ASCII letters, digits and signs
        u = char16_t(u - 0xFEE0);
    else if (u == 0x3000) // ideographic space
        u = u' ';
    else if (u == u'臺')
        u = u'台';
    else if (u < 0x20)
        u = u' ';
    if (u < 0x80)
        return QChar(u >= u'A' && u <= u'Z' ? char16_t(u + 0x20) : u);
    return QChar(u).toCaseFolded();
}

void appendFolded(QString& out, QStringView text, bool phone)
{
    for (QChar c : text.trimmed()) {
        const QChar folded = foldedChar(c);
        // A phone number is compared by its digits (and letters): "02-2345 6789" is 0223456789.
        if (phone && !folded.isLetterOrNumber())
            continue;
        out.append(folded);
    }
}

} // namespace

// With starts {0, 4, 9}, position 4 has its upper bound at index 2, so it is in row 1; position 3,
// the separator of row 0, still counts to row 0. The position must be below the text's size.
int CustomerSearch::Column::rowAt(qsizetype position) const
{
    return int(std::upper_bound(starts.cbegin(), starts.cend(), position) - starts.cbegin()) - 1;
}

QStringView CustomerSearch::Column::row(int row) const
{
    const qsizetype start = starts[std::size_t(row)];
    return QStringView(text).sliced(start, starts[std::size_t(row) + 1] - 1 - start);
}

CustomerSearch::CustomerSearch(ds::ClientDataSet* customers, QObject* parent)
    : QObject(parent), m_customers(customers)
{
    for (const Searched& searched : kSearched)
        m_columns.push_back({searched.scope, QString::fromLatin1(searched.field), searched.phone, {}, {}});
    connect(customers, &ds::ClientDataSet::reset, this, &CustomerSearch::markStale);
    connect(customers, &ds::ClientDataSet::rowsInserted, this, &CustomerSearch::markStale);
    connect(customers, &ds::ClientDataSet::rowsRemoved, this, &CustomerSearch::markStale);
    connect(customers, &ds::ClientDataSet::rowChanged, this, &CustomerSearch::rowMayHaveChanged);
    connect(customers, &ds::ClientDataSet::fieldChanged, this, [this](int row, const ds::Field* field) {
        const bool searched = std::any_of(m_columns.cbegin(), m_columns.cend(), [&](const Column& column) {
            return column.name.compare(field->name(), Qt::CaseInsensitive) == 0;
        });
        if (searched)
            rowMayHaveChanged(row);
    });
}

CustomerSearch::~CustomerSearch() = default;

QString CustomerSearch::fold(QStringView text)
{
    QString folded;
    folded.reserve(text.size());
    appendFolded(folded, text, false);
    // Control characters at the ends pass the first trim and turn into blanks in folding, hence
    // the second trim.
    return folded.trimmed();
}

// For a phone column "(02) 23" becomes 0223; a text of signs alone becomes empty, and the callers
// skip it because an empty needle would match everywhere.
QString CustomerSearch::needleFor(const Column& column, const QString& folded)
{
    if (!column.phone)
        return folded;
    QString needle;
    appendFolded(needle, folded, true);
    return needle;
}

QString CustomerSearch::foldedCell(const Column& column, const ds::Field& field, int row) const
{
    QString folded;
    appendFolded(folded, m_customers->text(row, field), column.phone);
    return folded;
}

void CustomerSearch::prepare()
{
    if (!m_stale)
        return;
    m_rows = m_customers && m_customers->isActive() ? m_customers->rowCount() : 0;
    for (Column& column : m_columns) {
        column.text.clear();
        column.starts.clear();
        column.starts.reserve(std::size_t(m_rows) + 1);
        // A field the list lacks still gets a separator for each row, so row numbers stay the same
        // in every column.
        const ds::Field* field = m_rows > 0 ? m_customers->findField(column.name) : nullptr;
        for (int row = 0; row < m_rows; ++row) {
            column.starts.push_back(column.text.size());
            if (field)
                appendFolded(column.text, m_customers->text(row, *field), column.phone);
            column.text.append(kSeparator);
        }
        // The extra last start lets row() and the searches read starts[row + 1] for the last row
        // too.
        column.starts.push_back(column.text.size());
        column.text.squeeze();
    }
    m_stale = false;
}

void CustomerSearch::rowMayHaveChanged(int row)
{
    if (m_stale)
        return;
    if (row < 0 || row >= m_rows) {
        markStale();
        return;
    }
    // Only a folded text that differs costs a new fold: a change of case alone leaves the columns
    // current.
    for (const Column& column : m_columns) {
        const ds::Field* field = m_customers->findField(column.name);
        if (field && foldedCell(column, *field, row) != column.row(row)) {
            markStale();
            return;
        }
    }
}

std::vector<const CustomerSearch::Column*> CustomerSearch::columnsOf(Scope scope) const
{
    std::vector<const Column*> columns;
    // The pointers stay valid because m_columns gets its entries in the constructor alone.
    for (const Column& column : m_columns)
        if (scope == Scope::AllFields || column.scope == scope)
            columns.push_back(&column);
    return columns;
}

std::optional<CustomerSearch::Hit> CustomerSearch::find(const QString& text, Scope scope, int from,
                                                        Direction direction)
{
    prepare();
    const QString folded = fold(text);
    if (folded.isEmpty() || m_rows == 0)
        return std::nullopt;
    const std::vector<const Column*> columns = columnsOf(scope);

    // The first matching row at or after `first`; each further column is searched only up to
    // the best row found so far.
    const auto firstFrom = [&](int first) {
        int best = -1;
        for (const Column* column : columns) {
            const QString needle = needleFor(*column, folded);
            if (needle.isEmpty() || first >= m_rows)
                continue;
            // Text from the best row on is cut off, so a hit here is always in an earlier row and
            // replaces best without a comparison.
            const qsizetype end = best < 0 ? column->text.size() : column->starts[std::size_t(best)];
            const qsizetype at =
                QStringView(column->text).first(end).indexOf(needle, column->starts[std::size_t(first)]);
            if (at >= 0)
                best = column->rowAt(at);
        }
        return best;
    };
    // The last matching row before `end`; each further column only from the best row found.
    const auto lastBefore = [&](int end) {
        int best = -1;
        for (const Column* column : columns) {
            const QString needle = needleFor(*column, folded);
            if (needle.isEmpty() || end <= 0)
                continue;
            // Starts behind the best row; when that is row end - 1 the length is 0 and the column
            // is skipped.
            const qsizetype start = best < 0 ? 0 : column->starts[std::size_t(best) + 1];
            const qsizetype length = column->starts[std::size_t(end)] - start;
            if (length <= 0)
                continue;
            const qsizetype at = QStringView(column->text).sliced(start, length).lastIndexOf(needle);
            if (at >= 0)
                best = column->rowAt(start + at);
        }
        return best;
    };

    if (direction == Direction::Forward) {
        // A from outside the list becomes -1, so the search begins at row 0. From the last row,
        // after + 1 equals m_rows and firstFrom finds nothing, which leads to the wrap below.
        const int after = from < 0 || from >= m_rows ? -1 : from;
        if (const int row = firstFrom(after + 1); row >= 0)
            return Hit{row, false};
        if (after < 0)
            return std::nullopt;
        // The rows after from are known not to match, so this finds one before it or, last of all,
        // from itself.
        if (const int row = firstFrom(0); row >= 0)
            return Hit{row, true};
        return std::nullopt;
    }
    const int before = from < 0 || from >= m_rows ? m_rows : from;
    if (const int row = lastBefore(before); row >= 0)
        return Hit{row, false};
    if (before == m_rows)
        return std::nullopt;
    if (const int row = lastBefore(m_rows); row >= 0)
        return Hit{row, true};
    return std::nullopt;
}

int CustomerSearch::numberRow(const QString& text, Scope scope)
{
    if (scope != Scope::AllFields && scope != Scope::Number)
        return -1;
    prepare();
    const QString folded = fold(text);
    if (folded.isEmpty())
        return -1;
    for (const Column* column : columnsOf(Scope::Number)) {
        // A whole row's text: the needle ends at a separator and starts after one.
        const QString needle = folded + kSeparator;
        // In 112, separator, 12, separator, the needle for 12 first hits at 1 behind a digit and
        // is passed over; the hit at 4 follows a separator and gives row 1. Of equal numbers the
        // first row wins.
        for (qsizetype at = column->text.indexOf(needle); at >= 0; at = column->text.indexOf(needle, at + 1))
            if (at == 0 || column->text.at(at - 1) == kSeparator)
                return column->rowAt(at);
    }
    return -1;
}

std::vector<int> CustomerSearch::matches(const QString& text, Scope scope)
{
    prepare();
    const QString folded = fold(text);
    std::vector<int> rows;
    if (folded.isEmpty() || m_rows == 0)
        return rows;
    // One mark per row merges the columns: a customer found in several is listed once, and in list
    // order.
    std::vector<bool> matched(std::size_t(m_rows), false);
    for (const Column* column : columnsOf(scope)) {
        const QString needle = needleFor(*column, folded);
        if (needle.isEmpty())
            continue;
        for (qsizetype at = column->text.indexOf(needle); at >= 0;) {
            const int row = column->rowAt(at);
            matched[std::size_t(row)] = true;
            // Goes on at the next row, as one hit is enough; after the last row this is the text's
            // end, where nothing is found.
            at = column->text.indexOf(needle, column->starts[std::size_t(row) + 1]);
        }
    }
    for (int row = 0; row < m_rows; ++row)
        if (matched[std::size_t(row)])
            rows.push_back(row);
    return rows;
}
