/*
 * Joins a template with a customer file and a store file and paints the resulting pages. bind
 * reads the template, learns from it which columns are needed, computes the sort keys and puts
 * only the records of the first pages in order; completeOrder sorts the rest when a later page or
 * the caller asks for it. Layout and order are published as shared, constant snapshots, so a page
 * being painted keeps its own while another thread replaces them. The rows themselves are read
 * page by page through their row ids, under a lock on the reader.
 */
#include "quorrel/engine/TemplateReport.h"

#include "quorrel/engine/ElementPainter.h"
#include "quorrel/engine/LayoutCheck.h"
#include "quorrel/engine/Quoted.h"
#include "quorrel/engine/TemplateReader.h"

#include <QCollator>
#include <QFileInfo>
#include <QImage>
#include <QPaintDevice>
#include <QPainter>

#include <algorithm>
#include <exception>
#include <iterator>
#include <limits>
#include <thread>

namespace quorrel {

namespace {

// A data file that is not there is no error: the null result makes the resolver answer -1 for its
// fields, and the report has no records.
std::unique_ptr<exchange::ExchangeReader> openIfPresent(const QString& path)
{
    if (path.isEmpty() || !QFileInfo::exists(path))
        return nullptr;
    return std::make_unique<exchange::ExchangeReader>(path);
}

/// Customers' texts are ordered as Taiwan orders them, digits by their value.
QCollator taiwaneseCollator()
{
    QCollator collator(QLocale(QLocale::Chinese, QLocale::Taiwan));
    collator.setNumericMode(true);
    return collator;
}

/// Runs work(from, to), which returns the results for records from .. to - 1, over count
/// records; a long list in two halves at once, the second on a thread of its own, so that
/// opening a report uses both cores of a small machine.
template <typename T, typename Work> std::vector<T> inTwoHalves(int count, Work work)
{
    constexpr int kHelperFrom = 2000; // below that, starting a thread costs more than it saves
    // A short list is done whole on the calling thread, as half is then count and no helper
    // starts. With 5001 records the caller takes 0 to 2499 and the helper 2500 to 5000.
    const int half = count < kHelperFrom ? count : count / 2;
    std::vector<T> second;
    std::thread helper;
    if (half < count)
        helper = std::thread([&] { second = work(half, count); });
    // If work throws on the calling thread, the helper must still be joined: destroying a running
    // std::thread ends the program. Declared after second and helper, it is destroyed before them,
    // so the helper never writes to a vector that is gone.
    struct Joiner
    {
        std::thread& thread;
        ~Joiner()
        {
            if (thread.joinable())
                thread.join();
        }
    } joiner{helper};
    std::vector<T> results = work(0, half);
    // second may be read only after the join, as the helper fills it until then.
    if (helper.joinable())
        helper.join();
    // The second half goes behind the first, so a result's position stays the number of its
    // record.
    results.insert(results.end(), std::make_move_iterator(second.begin()),
                   std::make_move_iterator(second.end()));
    return results;
}

/// One sort key's text for every record, in one buffer: a QString each would take several
/// times the room of a postcode.
class KeyTexts
{
public:
    // Only the end of each text is kept, since a text begins where the one before it ends. "100"
    // and "2300" give the buffer "1002300" with the ends 3 and 7; an empty text repeats the
    // previous end.
    void append(const QString& text)
    {
        m_text += text;
        m_ends.push_back(std::uint32_t(m_text.size()));
    }
    void append(const KeyTexts& other)
    {
        // Taken before the other's text is added, because its ends count from the start of its own
        // buffer. Behind ends 3 and 7, another's end of 2 becomes 9.
        const auto offset = std::uint32_t(m_text.size());
        m_text += other.m_text;
        for (const std::uint32_t end : other.m_ends)
            m_ends.push_back(offset + end);
    }
    std::size_t size() const { return m_ends.size(); }
    // The view points into the shared buffer, so it holds only until the next append or the end of
    // this object.
    QStringView at(std::size_t i) const
    {
        const std::uint32_t begin = i == 0 ? 0 : m_ends[i - 1];
        return QStringView(m_text).mid(begin, m_ends[i] - begin);
    }

private:
    QString m_text;
    std::vector<std::uint32_t> m_ends;
};

/// One sort key's values for every record, made ready for many comparisons: numbers as
/// numbers, whole numbers as their digits, and other text by its rank in the collator's order.
class SortColumn
{
public:
    SortColumn(KeyTexts values, const SortKey& key) : m_descending(key.descending)
    {
        const std::size_t count = values.size();
        bool plain = true;
        // One value that is not a plain number is enough to send the whole column to the collator,
        // so the search stops there. A column of empty values counts as plain.
        for (std::size_t i = 0; plain && i < count; ++i)
            plain = isPlainNumber(values.at(i));
        if (key.numeric) {
            // A key marked numeric is compared by value even if all its texts are plain digits. A
            // text that cannot be read as a number, an empty one included, counts as 0.
            m_kind = Kind::Number;
            m_numbers.reserve(count);
            for (std::size_t i = 0; i < count; ++i)
                m_numbers.push_back(values.at(i).toDouble());
        } else if (plain) {
            // Postcodes and customer numbers: whole numbers without leading zeros order by
            // their length, then digit by digit, as the collator's numeric mode orders them;
            // an empty value comes before any other.
            m_kind = Kind::Digits;
            // The texts are kept only in this case, where they are compared directly; otherwise
            // the numbers or ranks replace them.
            m_texts = std::move(values);
        } else {
            m_kind = Kind::Collated;
            rankByCollator(values);
        }
    }

    /// Below zero when record a comes before record b in this key's order.
    int compare(int a, int b) const
    {
        // Turning the sign leaves a tie a tie, so records with equal values keep the file's order
        // in a descending sort too.
        const int order = compareAscending(std::size_t(a), std::size_t(b));
        return m_descending ? -order : order;
    }

private:
    enum class Kind { Number, Digits, Collated };

    // "0" is plain but "007" is not: ordered by length it would come after "10". Signs, points and
    // blanks rule a value out as well.
    static bool isPlainNumber(QStringView value)
    {
        if (value.isEmpty())
            return true;
        if (value.size() > 1 && value.front() == QLatin1Char('0'))
            return false;
        return std::all_of(value.cbegin(), value.cend(),
                           [](QChar c) { return c >= QLatin1Char('0') && c <= QLatin1Char('9'); });
    }

    /// The collator's sort keys order exactly as its comparison does, but take a hundred bytes
    /// and more each: they are ranked once (equal texts share a rank) and let go.
    void rankByCollator(const KeyTexts& values)
    {
        const int count = int(values.size());
        const std::vector<QCollatorSortKey> keys =
            inTwoHalves<QCollatorSortKey>(count, [&](int from, int to) {
                // Each half makes its own collator, so the two threads do not share one.
                const QCollator collator = taiwaneseCollator();
                std::vector<QCollatorSortKey> part;
                part.reserve(std::size_t(to - from));
                for (int i = from; i < to; ++i)
                    part.push_back(collator.sortKey(values.at(std::size_t(i)).toString()));
                return part;
            });
        // The collator puts an empty text first, whatever the other one holds.
        auto compare = [&](int a, int b) {
            const bool emptyA = values.at(std::size_t(a)).isEmpty();
            const bool emptyB = values.at(std::size_t(b)).isEmpty();
            // An empty a against a filled b gives 0 - 1 = -1, so a comes first; two empty texts
            // give 0.
            if (emptyA || emptyB)
                return int(emptyB) - int(emptyA);
            return keys[std::size_t(a)].compare(keys[std::size_t(b)]);
        };
        std::vector<int> sorted(static_cast<std::size_t>(count));
        for (int i = 0; i < count; ++i)
            sorted[std::size_t(i)] = i;
        // The order among equal texts does not matter here, because they receive the same rank
        // below.
        std::sort(sorted.begin(), sorted.end(), [&](int a, int b) { return compare(a, b) < 0; });
        m_ranks.resize(std::size_t(count));
        int rank = 0;
        for (int i = 0; i < count; ++i) {
            // The rank rises only when the text changes: A, A, B get 0, 0, 1. With ranks of their
            // own, equal texts would look different and the next sort key would never be asked.
            if (i > 0 && compare(sorted[std::size_t(i - 1)], sorted[std::size_t(i)]) != 0)
                ++rank;
            // Stored under the record's number, not its place in the sorted list, so that compare
            // can look it up directly.
            m_ranks[std::size_t(sorted[std::size_t(i)])] = rank;
        }
    }

    int compareAscending(std::size_t a, std::size_t b) const
    {
        switch (m_kind) {
        case Kind::Number: {
            const double da = m_numbers[a], db = m_numbers[b];
            return da < db ? -1 : (da > db ? 1 : 0);
        }
        case Kind::Digits: {
            const QStringView ta = m_texts.at(a);
            const QStringView tb = m_texts.at(b);
            // Without leading zeros the longer number is the larger, so "99" comes before "100".
            // At equal length comparing digit by digit gives the order of the values, with no
            // limit on their size.
            if (ta.size() != tb.size())
                return ta.size() < tb.size() ? -1 : 1;
            return ta.compare(tb);
        }
        case Kind::Collated:
            return m_ranks[a] < m_ranks[b] ? -1 : (m_ranks[a] > m_ranks[b] ? 1 : 0);
        }
        return 0;
    }

    Kind m_kind = Kind::Number;
    bool m_descending = false;
    std::vector<double> m_numbers;
    KeyTexts m_texts;
    std::vector<int> m_ranks;
};

} // namespace

/// The sort keys of every record: the order of any two records, ties broken by their order in
/// the file, so that sorting gives what a stable sort of the file's order gives.
class SortKeys
{
public:
    // The order of the calls is the order of precedence: a column is asked only when all those
    // before it tie.
    void add(SortColumn column) { m_columns.push_back(std::move(column)); }
    bool empty() const { return m_columns.empty(); }
    // No two different records compare equal, so there is one possible order. That is what lets
    // bind place the first records and completeOrder sort the others later with the same result as
    // one full sort.
    bool operator()(int a, int b) const
    {
        for (const SortColumn& column : m_columns) {
            if (const int order = column.compare(a, b); order != 0)
                return order < 0;
        }
        return a < b;
    }

private:
    std::vector<SortColumn> m_columns;
};

namespace {

constexpr int kScanRows = 4096;       // rows read at a time while the sort keys are computed
constexpr int kPlacedPages = 3;       // pages whose records opening places, the first screen's worth
constexpr int kCheckedRecords = 2000; // records whose pages one thread measures

} // namespace

std::unique_ptr<Report> Report::open(const Sources& sources)
{
    return std::make_unique<TemplateReport>(sources);
}

TemplateReport::TemplateReport(const Sources& sources) : m_sources(sources)
{
    if (!m_sources.date.isValid())
        m_sources.date = QDate::currentDate();
    // Opened once for the life of the report; reloadTemplate binds a new template to the same open
    // files.
    m_customerFile = openIfPresent(sources.dataPath);
    // The store's record is always written with the customers: a named file must be there.
    // A broken template is the likelier fault while a layout is being edited: it is told first.
    if (!sources.storePath.isEmpty()) {
        try {
            m_storeFile = std::make_unique<exchange::ExchangeReader>(sources.storePath);
        } catch (const Error& e) {
            // Kept until bind has read the template. Meanwhile m_storeFile is null, so store
            // fields resolve to -1 and the template's own faults can still come to light.
            m_storeFailure = e.message();
        }
    }
    bind();
}

// Defined below SortKeys, so that deleting m_keys sees the complete type.
TemplateReport::~TemplateReport() = default;

// Builds the new layout and order aside and exchanges them for the old ones only at the end. If
// the template, a field or the store fails on the way, the Error leaves the report as it was.
void TemplateReport::bind()
{
    // Only the columns the template names are read: 100,000 customers stay small.
    QList<int> customerColumns, storeColumns;
    auto resolver = [&](ValueText::Source source, const QString& name) -> int {
        const bool customer = source == ValueText::Source::Customer;
        const exchange::ExchangeReader* file = customer ? m_customerFile.get() : m_storeFile.get();
        if (!file)
            return -1; // no file: the value is empty
        const int position = file->fieldIndex(name);
        if (position < 0)
            throw Error(QStringLiteral("the %1 file %2 has no field %3")
                            .arg(customer ? QStringLiteral("data") : QStringLiteral("store"),
                                 shownPath(file->path()), quoted(name)));
        QList<int>& columns = customer ? customerColumns : storeColumns;
        // The result is the position among the columns that will be read, not in the file. Fields
        // at file positions 7, 2 and 7 again give 0, 1 and 0, with 7 and 2 as the columns to read.
        int column = int(columns.indexOf(position));
        if (column < 0) {
            column = int(columns.size());
            columns << position;
        }
        return column;
    };
    auto bound = std::make_shared<Bound>();
    // Reading the template runs the resolver, so the column lists are complete only after this
    // line. The rows may not be read before it.
    bound->layout = TemplateReader::read(m_sources.templatePath, resolver);
    if (!m_storeFailure.isEmpty())
        throw Error(m_storeFailure);
    // Prepares the lists of every kind of template; those the kind does not use are empty. It
    // happens while the layout can still be changed, as it is shared as constant once published.
    for (auto* elements : {&bound->layout.elements, &bound->layout.table.pageHeader.elements,
                           &bound->layout.table.detail.elements, &bound->layout.table.pageFooter.elements,
                           &bound->layout.table.reportFooter.elements}) {
        for (Element& element : *elements)
            ElementPainter::prepare(element);
    }
    bound->customerColumns = customerColumns;
    if (m_storeFile) {
        // Needed before scan, since sort keys are evaluated with the store's record at hand.
        bound->store = m_storeFile->readRows(storeColumns);
        if (bound->store.rowCount() == 0)
            throw Error(
                QStringLiteral("%1: the store file holds no record").arg(shownPath(m_storeFile->path())));
    }

    auto keys = std::make_unique<SortKeys>();
    if (m_customerFile)
        scan(*bound, *keys);
    const int count = int(bound->rowids.size());
    auto order = std::make_shared<Order>();
    // Starts as the file's order. Without sort keys that is already the final one, so all records
    // count as placed.
    order->records.resize(std::size_t(count));
    for (int i = 0; i < count; ++i)
        order->records[std::size_t(i)] = i;
    order->placed = count;
    if (!keys->empty() && count > 1) {
        // The first screen's records now, the rest when the layout is completed.
        const int first = std::min(count, recordsOnFirstPages(*bound, kPlacedPages));
        // Only the records up to first are now final; those behind are in no particular order and
        // may not be painted before completeOrder. For sheets of 24 labels, three pages place 72
        // records.
        std::partial_sort(order->records.begin(), order->records.begin() + first, order->records.end(),
                          std::cref(*keys));
        order->placed = first;
    }
    // With everything in place the keys are never asked again, and completeOrder returns before it
    // would use them.
    if (order->placed == count)
        keys.reset();

    // completeOrder takes m_completing before m_orderMutex as well; keeping that order everywhere
    // prevents two threads from waiting for each other. Holding all three means that no sort or
    // read is under way during the exchange.
    const std::lock_guard completing(m_completing);
    const std::lock_guard reading(m_reading);
    const std::lock_guard ordering(m_orderMutex);
    m_bound = std::move(bound);
    m_order = std::move(order);
    m_keys = std::move(keys);
    // The sums are stored by column number, and after a new template the same number may mean
    // another field.
    m_sums.clear();
}

// Fills the row ids in the file's order and, if the template sorts, one column of keys for each
// sort key. A record's number elsewhere is its position in these row ids.
void TemplateReport::scan(Bound& bound, SortKeys& keys) const
{
    const std::vector<SortKey>& sort = bound.layout.sort;
    if (sort.empty()) {
        // Printed in the file's order: only where each row lies is needed.
        for (qint64 after = 0;;) {
            const std::size_t before = bound.rowids.size();
            // Each call continues after the last row id of the one before, and a call that adds
            // none marks the end of the file. No columns are asked for, only the ids.
            m_customerFile->readRowsAfter({}, after, 1 << 16, bound.rowids);
            if (bound.rowids.size() == before)
                return;
            after = bound.rowids.back();
        }
    }
    // The keys' values a block of rows at a time: only the keys stay.
    ValueContext context;
    context.store = &bound.store;
    // Counting the rows reads the whole file once more: only a key that shows the count needs it.
    if (std::any_of(sort.cbegin(), sort.cend(), [](const SortKey& key) { return key.key.usesCount(); }))
        context.count = int(std::min<qint64>(m_customerFile->rowCount(), std::numeric_limits<int>::max()));
    context.date = m_sources.date;
    std::vector<KeyTexts> values(sort.size());
    for (qint64 after = 0;;) {
        // Records read in earlier blocks. It is taken before the call that adds this block's ids,
        // so that the numbers run on across blocks.
        const int first = int(bound.rowids.size());
        const exchange::ExchangeRows rows =
            m_customerFile->readRowsAfter(bound.customerColumns, after, kScanRows, bound.rowids);
        if (rows.rowCount() == 0)
            break;
        after = bound.rowids.back();
        // Points to this block only; each round sets it anew before a key is evaluated.
        context.customers = &rows;
        for (std::size_t k = 0; k < sort.size(); ++k) {
            const std::vector<KeyTexts> parts = inTwoHalves<KeyTexts>(rows.rowCount(), [&](int from, int to) {
                // Each half changes the record and number in a copy of its own, as both run at the
                // same time.
                ValueContext own = context;
                KeyTexts evaluated;
                for (int i = from; i < to; ++i) {
                    own.record = i;
                    // While sorting, a record's number is its place in the file, from 1: the first
                    // row of the second block gets 4096 + 0 + 1 = 4097. On a page the number
                    // follows the sorted order instead.
                    own.seq = first + i + 1;
                    evaluated.append(sort[k].key.evaluate(own));
                }
                // One buffer a half instead of one text a record. The parts come back in order, so
                // appending them keeps every text at its record's number.
                return std::vector<KeyTexts>{std::move(evaluated)};
            });
            for (const KeyTexts& part : parts)
                values[k].append(part);
        }
    }
    for (std::size_t k = 0; k < sort.size(); ++k)
        keys.add(SortColumn(std::move(values[k]), sort[k]));
}

// The shared pointer keeps this layout alive for the caller even if reloadTemplate replaces it
// meanwhile. The lock covers just the copying of the pointer.
std::shared_ptr<const TemplateReport::Bound> TemplateReport::bound() const
{
    const std::lock_guard lock(m_orderMutex);
    return m_bound;
}

std::shared_ptr<const TemplateReport::Order> TemplateReport::order() const
{
    const std::lock_guard lock(m_orderMutex);
    return m_order;
}

// Counts full sheets, so it is an upper limit when the first one is partly used. It takes the
// layout as an argument because bind calls it before the new one is published.
int TemplateReport::recordsOnFirstPages(const Bound& bound, int pages) const
{
    const Template& t = bound.layout;
    switch (t.kind) {
    case Template::Kind::Grid:
        return pages * t.grid.columns * t.grid.rows; // whichever label comes first
    case Template::Kind::Page:
        return pages;
    case Template::Kind::Table:
        return pages * t.table.rowsPerPage;
    }
    return pages;
}

int TemplateReport::pagesFor(const Bound& bound, int records) const
{
    // Pages wholly filled by the first records.
    const Template& t = bound.layout;
    switch (t.kind) {
    case Template::Kind::Grid:
        // Rounds down, as a page missing even one record cannot be painted yet. Starting at label
        // 5 with 24 a sheet, 72 placed records fill (4 + 72) / 24 = 3 sheets.
        return (firstLabel() - 1 + records) / std::max(1, t.grid.columns * t.grid.rows);
    case Template::Kind::Page:
        return records;
    case Template::Kind::Table:
        return records / std::max(1, t.table.rowsPerPage);
    }
    return 0;
}

int TemplateReport::pagesLaidOut() const
{
    // Once all records are placed the last, partly filled page counts too, which pagesFor would
    // leave out.
    const std::shared_ptr<const Order> o = order();
    if (o->placed == int(o->records.size()))
        return pageCount();
    return std::min(pageCount(), pagesFor(*bound(), o->placed));
}

bool TemplateReport::completeLayout(const PageProgress& progress)
{
    // The caller can stop only here, before the sorting starts; a refusal leaves the order as it
    // is.
    if (progress && !progress(0, 1))
        return false;
    completeOrder();
    if (progress)
        progress(1, 1);
    return true;
}

void TemplateReport::completeOrder() const
{
    // Held for the whole sort, so a second thread that needs a late page waits here and then finds
    // the work done.
    const std::lock_guard completing(m_completing);
    const std::shared_ptr<const Order> current = order();
    if (current->placed == int(current->records.size()))
        return;
    // The first records are in place already; the rest follow them in the same order.
    auto complete = std::make_shared<Order>(*current);
    // Sorts the tail of a copy while other threads go on painting from the old order. The front
    // can stay untouched because partial_sort has already put the smallest records there.
    std::sort(complete->records.begin() + complete->placed, complete->records.end(), std::cref(*m_keys));
    complete->placed = int(complete->records.size());
    {
        const std::lock_guard lock(m_orderMutex);
        m_order = std::move(complete);
    }
    // Released under m_completing, so no other thread can be sorting with the keys.
    m_keys.reset();
}

TemplateReport::Rows TemplateReport::rowsFor(const Bound& bound, const Order& order, int first,
                                             int count) const
{
    Rows rows;
    rows.first = std::max(0, first); // a part-used label sheet starts before the first record
    if (!m_customerFile)
        return rows;
    // Uses first as it was passed, not the clamped one. With label 5 as the first of 24, the first
    // sheet asks from -4 and gets the records 0 to 19.
    const int last = std::min(int(order.records.size()), first + count);
    std::vector<qint64> rowids;
    // Two steps lead to a row: the place in the sorted order gives the record, and the record
    // gives the row id in the file.
    for (int i = rows.first; i < last; ++i)
        rowids.push_back(bound.rowids[std::size_t(order.records[std::size_t(i)])]);
    // One reader serves all threads that paint, so reads go one after another.
    const std::lock_guard lock(m_reading);
    rows.customers = m_customerFile->readRowsById(bound.customerColumns, rowids);
    return rows;
}

QString TemplateReport::sum(int column) const
{
    const std::shared_ptr<const Bound> b = bound();
    const std::lock_guard lock(m_reading);
    // The lock is held until the total is stored, so two pages that need it at once do not both
    // read the whole column.
    if (const auto known = m_sums.constFind(column); known != m_sums.cend())
        return *known;
    // Read once, one column of every row, when a page first shows the total.
    QString total = QStringLiteral("0");
    // Without a customer file, or for a column outside the list such as the resolver's -1, the
    // total stays "0".
    if (m_customerFile && column >= 0 && column < b->customerColumns.size())
        total = columnSum(m_customerFile->readRows({b->customerColumns[column]}), 0);
    m_sums.insert(column, total);
    return total;
}

QString TemplateReport::title() const
{
    return m_bound->layout.title;
}

QPageLayout TemplateReport::pageLayout() const
{
    return m_bound->layout.pageLayout;
}

int TemplateReport::recordCount() const
{
    return int(bound()->rowids.size());
}

bool TemplateReport::hasCustomerData() const
{
    return m_customerFile != nullptr;
}

int TemplateReport::labelsPerSheet() const
{
    const Template& t = m_bound->layout;
    return t.kind == Template::Kind::Grid ? t.grid.columns * t.grid.rows : 0;
}

int TemplateReport::firstLabel() const
{
    // Clamped on reading too, since a reload may bring a smaller sheet: a stored 20 becomes 12 on
    // a sheet of 12. A template that is no grid has 0 labels a sheet, which makes this 1.
    return std::clamp(m_firstLabel, 1, std::max(1, labelsPerSheet()));
}

void TemplateReport::setFirstLabel(int label)
{
    m_firstLabel = std::clamp(label, 1, std::max(1, labelsPerSheet()));
}

// Rounds up and gives at least one page, so a report without customers can still be shown.
// Starting at label 5 of 24, 50 records need (4 + 50 + 23) / 24 = 3 sheets.
int TemplateReport::pageCount() const
{
    const Template& t = bound()->layout;
    const int count = recordCount();
    switch (t.kind) {
    case Template::Kind::Grid: {
        const int perSheet = labelsPerSheet();
        return std::max(1, (firstLabel() - 1 + count + perSheet - 1) / perSheet);
    }
    case Template::Kind::Page:
        return std::max(1, count);
    case Template::Kind::Table:
        return std::max(1, (count + t.table.rowsPerPage - 1) / t.table.rowsPerPage);
    }
    return 1;
}

void TemplateReport::reloadTemplate()
{
    // Only the template is read from its file again. If that throws, the former layout stays in
    // use.
    bind();
}

QString TemplateReport::templatePath() const
{
    return m_sources.templatePath;
}

// Holds what all elements of a page share. No record is set, so the callers add customers, record
// and seq where there is one. Pages count from 0 inside and from 1 in the context.
ValueContext TemplateReport::context(const Bound& bound, int page) const
{
    ValueContext context;
    context.store = &bound.store;
    context.page = page + 1;
    context.pages = pageCount();
    context.count = int(bound.rowids.size());
    context.date = m_sources.date;
    context.totals = this;
    return context;
}

void TemplateReport::paintElements(QPainter& painter, const std::vector<Element>& elements,
                                   const QPointF& origin, const ValueContext& context,
                                   const PaintOptions& options, bool emptyRow) const
{
    for (const Element& element : elements) {
        // Called before the tests below, so the caller also hears of elements that are then left
        // out.
        if (options.painting)
            options.painting(element, origin, context);
        if (element.layer == Element::Layer::Guide && !options.guides)
            continue;
        if (emptyRow && !element.onEmptyRows)
            continue;
        const QString lost = ElementPainter::paint(painter, element, origin, context, options.guides);
        // A loss outside any record carries 0 as its number, and Loss::message then names the page
        // alone.
        if (!lost.isEmpty() && options.losses)
            options.losses(
                Loss{context.page - 1, context.record >= 0 ? context.seq : 0, element.where, lost});
    }
}

std::shared_ptr<const TemplateReport::Measured> TemplateReport::measured(const PageProgress& progress) const
{
    // Held during the whole run: a second caller waits and then finds the result ready instead of
    // measuring the pages again.
    const std::lock_guard lock(m_measuring);
    const std::shared_ptr<const Bound> laidOut = bound();
    // A new template gives a new Bound and another first label moves records between sheets;
    // either makes the result stale. The result holds its Bound, so a later one cannot turn up at
    // the same address and be mistaken for it.
    if (m_measured && m_measured->bound == laidOut && m_measured->firstLabel == firstLabel())
        return m_measured;
    auto fresh = std::make_shared<Measured>(Measured{laidOut, firstLabel(), {}, {}});
    std::optional<CheckFindings> findings =
        LayoutCheck::run(*this, laidOut->layout, &fresh->losses, progress, pagesPerThread(*laidOut));
    // A run that was stopped stores nothing, so an earlier result stays and the next call measures
    // afresh.
    if (!findings)
        return nullptr;
    fresh->findings = std::move(*findings);
    m_measured = fresh;
    return fresh;
}

QList<Loss> TemplateReport::losses(const PageProgress& progress) const
{
    const std::shared_ptr<const Measured> found = measured(progress);
    // An empty list can also mean that progress stopped the run.
    return found ? found->losses : QList<Loss>();
}

CheckFindings TemplateReport::checkLayout(bool allFigures) const
{
    // The usual call shares the stored result. With allFigures a separate run is made each time
    // and not stored, so the result that losses also uses is not replaced.
    if (!allFigures)
        return measured({})->findings;
    const std::shared_ptr<const Bound> laidOut = bound();
    return *LayoutCheck::run(*this, laidOut->layout, nullptr, {}, pagesPerThread(*laidOut), true);
}

int TemplateReport::pagesPerThread(const Bound& bound) const
{
    // With 24 labels a sheet this is 2000 / 24 = 83 pages. A sheet of more than 2000 labels would
    // give 0, hence the lower limit of one page.
    return std::max(1, kCheckedRecords / std::max(1, recordsOnFirstPages(bound, 1)));
}

QStringList TemplateReport::dataWarnings() const
{
    QStringList warnings;
    for (const exchange::ExchangeReader* file : {m_customerFile.get(), m_storeFile.get()}) {
        if (file && !file->warning().isEmpty())
            warnings << file->warning();
    }
    return warnings;
}

QString Loss::message() const
{
    // page is stored from 0 and shown from 1, while seq already counts from 1.
    const QString where = seq > 0 ? QStringLiteral("customer %1 (page %2)").arg(seq).arg(page + 1)
                                  : QStringLiteral("page %1").arg(page + 1);
    return QStringLiteral("%1: %2: %3").arg(where, element, what);
}

void TemplateReport::paintPage(QPainter& painter, int page, const PaintOptions& options) const
{
    if (page < 0 || page >= pageCount() || !painter.device())
        return;
    // The order must be final for this page before the snapshots below are taken, or it would show
    // the wrong customers.
    if (page >= pagesLaidOut())
        completeOrder();
    const std::shared_ptr<const Bound> bound = this->bound();
    const std::shared_ptr<const Order> order = this->order();
    painter.save();
    // Reading the page's customers may fail: the painter is given back as it came even then.
    struct Restorer
    {
        QPainter& painter;
        ~Restorer() { painter.restore(); }
    } restorer{painter};
    // The painter's unit becomes a twentieth of a millimetre of paper.
    // An image keeps its resolution exactly in dots per metre; other devices say it in whole dpi.
    const QPaintDevice* device = painter.device();
    qreal dotsPerMmX = device->logicalDpiX() / 25.4;
    qreal dotsPerMmY = device->logicalDpiY() / 25.4;
    if (device->devType() == QInternal::Image) {
        const auto* image = static_cast<const QImage*>(device);
        dotsPerMmX = image->dotsPerMeterX() / 1000.0;
        dotsPerMmY = image->dotsPerMeterY() / 1000.0;
    }
    painter.scale(dotsPerMmX / ElementPainter::UnitsPerMm, dotsPerMmY / ElementPainter::UnitsPerMm);
    // Comes before the scaling, so the offset stays in millimetres of paper whatever the scale is.
    painter.translate(options.offsetMm * ElementPainter::UnitsPerMm);
    // A scale of 0 or less is ignored and the page is painted at its natural size.
    if (options.scale > 0 && options.scale != 1.0)
        painter.scale(options.scale, options.scale);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);

    const Template& t = bound->layout;
    switch (t.kind) {
    case Template::Kind::Grid:
        paintGrid(painter, *bound, *order, page, options);
        break;
    case Template::Kind::Page: {
        ValueContext c = context(*bound, page);
        // Reads the single record of this page, so its row is 0 while its number is page + 1.
        // Without records the one page is painted with no customer set.
        const Rows rows = rowsFor(*bound, *order, page, 1);
        if (rows.customers.rowCount() > 0) {
            c.customers = &rows.customers;
            c.record = 0;
            c.seq = page + 1;
        }
        paintElements(painter, t.elements, QPointF(), c, options);
        break;
    }
    case Template::Kind::Table:
        paintTable(painter, *bound, *order, page, options);
        break;
    }
}

void TemplateReport::paintGrid(QPainter& painter, const Bound& bound, const Order& order, int page,
                               const PaintOptions& options) const
{
    const Template::Grid& g = bound.layout.grid;
    const int perSheet = g.columns * g.rows;
    const int count = int(order.records.size());
    const Rows rows = rowsFor(bound, order, page * perSheet - (firstLabel() - 1), perSheet);
    for (int slot = 0; slot < perSheet; ++slot) {
        // With 3 columns and 8 rows, slot 9 lies in column 0, row 3 when rows are filled first,
        // and in column 1, row 1 when columns are.
        const int column = g.byColumn ? slot / g.rows : slot % g.columns;
        const int row = g.byColumn ? slot % g.rows : slot / g.columns;
        const QPointF origin(g.left + column * g.pitchX, g.top + row * g.pitchY);
        // Negative for labels already used up on the first sheet, and count or more for those left
        // over at the end.
        const int index = page * perSheet + slot - (firstLabel() - 1);
        ValueContext c = context(bound, page);
        if (index >= 0 && index < count) {
            c.customers = &rows.customers;
            // rows holds this sheet's customers only. On the second sheet, starting at label 5 of
            // 24, index and rows.first are both 20 at the first slot, which gives row 0.
            c.record = index - rows.first;
            c.seq = index + 1;
            paintElements(painter, bound.layout.elements, origin, c, options);
        } else if (options.guides) {
            // Used and spare labels still show their outlines.
            for (const Element& element : bound.layout.elements) {
                // Painted directly, not through paintElements, so these outlines are reported
                // neither to options.painting nor as losses.
                if (element.layer == Element::Layer::Guide)
                    ElementPainter::paint(painter, element, origin, c, true);
            }
        }
    }
}

void TemplateReport::paintTable(QPainter& painter, const Bound& bound, const Order& order, int page,
                                const PaintOptions& options) const
{
    const Template& t = bound.layout;
    const Template::Table& table = t.table;
    const QMarginsF margins = t.pageLayout.margins(QPageLayout::Millimeter);
    const QSizeF paper = t.paperSize();
    const int count = int(order.records.size());
    const Rows rows = rowsFor(bound, order, page * table.rowsPerPage, table.rowsPerPage);
    const bool lastPage = page == pageCount() - 1;
    ValueContext pageContext = context(bound, page);

    // Painted first, so the bands lie over these elements.
    paintElements(painter, t.elements, QPointF(), pageContext, options);
    paintElements(painter, table.pageHeader.elements, QPointF(margins.left(), margins.top()), pageContext,
                  options);

    const qreal detailTop = margins.top() + table.pageHeader.height;
    for (int i = 0; i < table.rowsPerPage; ++i) {
        const int index = page * table.rowsPerPage + i;
        const QPointF origin(margins.left(), detailTop + i * table.detail.height);
        // A copy for each row, so that the customer of the last row does not reach the footers
        // painted with pageContext.
        ValueContext c = pageContext;
        c.seq = index + 1;
        if (index < count) {
            c.customers = &rows.customers;
            c.record = index - rows.first;
            paintElements(painter, table.detail.elements, origin, c, options);
        } else if (table.fillEmptyRows && lastPage) {
            // The row has a number but no record, so only the elements marked for empty rows are
            // painted.
            paintElements(painter, table.detail.elements, origin, c, options, true);
        } else {
            // Records are consecutive, so behind the first row without one there are no others on
            // this page.
            break;
        }
    }
    if (lastPage) {
        // Lies below the full number of rows even when the last page has fewer, so its position
        // does not depend on the count.
        const QPointF origin(margins.left(), detailTop + table.rowsPerPage * table.detail.height);
        paintElements(painter, table.reportFooter.elements, origin, pageContext, options);
    }
    // Measured upwards from the bottom margin. The test of the band heights in TemplateReader
    // keeps it from running into the report footer.
    const QPointF footer(margins.left(), paper.height() - margins.bottom() - table.pageFooter.height);
    paintElements(painter, table.pageFooter.elements, footer, pageContext, options);
}

} // namespace quorrel
