#include "quorrel/engine/TemplateReport.h"

#include "quorrel/engine/ElementPainter.h"
#include "quorrel/engine/LayoutCheck.h"
#include "quorrel/engine/TemplateReader.h"

#include <QCollator>
#include <QFileInfo>
#include <QImage>
#include <QPaintDevice>
#include <QPainter>

#include <algorithm>
#include <iterator>
#include <thread>

namespace quorrel {

namespace {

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
    const int half = count < kHelperFrom ? count : count / 2;
    std::vector<T> second;
    std::thread helper;
    if (half < count)
        helper = std::thread([&] { second = work(half, count); });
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
    if (helper.joinable())
        helper.join();
    results.insert(results.end(), std::make_move_iterator(second.begin()),
                   std::make_move_iterator(second.end()));
    return results;
}

/// One sort key's values for every record, made ready for many comparisons: numbers as
/// numbers, and text as the collator's sort keys, which order exactly as its comparison does.
class SortColumn
{
public:
    SortColumn(std::vector<QString> values, const SortKey& key) : m_descending(key.descending)
    {
        const std::size_t count = values.size();
        if (key.numeric) {
            m_kind = Kind::Number;
            m_numbers.reserve(count);
            for (const QString& value : values)
                m_numbers.push_back(value.toDouble());
        } else if (std::all_of(values.cbegin(), values.cend(), isPlainNumber)) {
            // Postcodes and customer numbers: whole numbers without leading zeros order by
            // their length, then digit by digit, as the collator's numeric mode orders them;
            // an empty value comes before any other.
            m_kind = Kind::Digits;
            m_texts = std::move(values);
        } else {
            m_kind = Kind::Collated;
            m_empty.reserve(count);
            for (const QString& value : values)
                m_empty.push_back(value.isEmpty());
            m_keys = inTwoHalves<QCollatorSortKey>(int(count), [&](int from, int to) {
                const QCollator collator = taiwaneseCollator();
                std::vector<QCollatorSortKey> keys;
                keys.reserve(std::size_t(to - from));
                for (int i = from; i < to; ++i)
                    keys.push_back(collator.sortKey(values[std::size_t(i)]));
                return keys;
            });
        }
    }

    /// Below zero when record a comes before record b in this key's order.
    int compare(int a, int b) const
    {
        const int order = compareAscending(std::size_t(a), std::size_t(b));
        return m_descending ? -order : order;
    }

private:
    enum class Kind { Number, Digits, Collated };

    static bool isPlainNumber(const QString& value)
    {
        if (value.isEmpty())
            return true;
        if (value.size() > 1 && value.front() == QLatin1Char('0'))
            return false;
        return std::all_of(value.cbegin(), value.cend(),
                           [](QChar c) { return c >= QLatin1Char('0') && c <= QLatin1Char('9'); });
    }

    int compareAscending(std::size_t a, std::size_t b) const
    {
        switch (m_kind) {
        case Kind::Number: {
            const double da = m_numbers[a], db = m_numbers[b];
            return da < db ? -1 : (da > db ? 1 : 0);
        }
        case Kind::Digits: {
            const QString& ta = m_texts[a];
            const QString& tb = m_texts[b];
            if (ta.size() != tb.size())
                return ta.size() < tb.size() ? -1 : 1;
            return ta.compare(tb);
        }
        case Kind::Collated:
            // The collator puts an empty text first, whatever the other one holds.
            if (m_empty[a] || m_empty[b])
                return int(m_empty[b]) - int(m_empty[a]);
            return m_keys[a].compare(m_keys[b]);
        }
        return 0;
    }

    Kind m_kind = Kind::Number;
    bool m_descending = false;
    std::vector<double> m_numbers;
    std::vector<QString> m_texts;
    std::vector<QCollatorSortKey> m_keys;
    std::vector<bool> m_empty;
};

} // namespace

std::unique_ptr<Report> Report::open(const Sources& sources)
{
    return std::make_unique<TemplateReport>(sources);
}

TemplateReport::TemplateReport(const Sources& sources) : m_sources(sources)
{
    if (!m_sources.date.isValid())
        m_sources.date = QDate::currentDate();
    m_customerFile = openIfPresent(sources.dataPath);
    // The store's record is always written with the customers: a named file must be there.
    // A broken template is the likelier fault while a layout is being edited: it is told first.
    if (!sources.storePath.isEmpty()) {
        try {
            m_storeFile = std::make_unique<exchange::ExchangeReader>(sources.storePath);
        } catch (const Error& e) {
            m_storeFailure = e.message();
        }
    }
    m_bound = bind();
}

std::shared_ptr<const TemplateReport::Bound> TemplateReport::bind() const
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
            throw Error(
                QStringLiteral("the %1 file %2 has no field \"%3\"")
                    .arg(customer ? QStringLiteral("data") : QStringLiteral("store"), file->path(), name));
        QList<int>& columns = customer ? customerColumns : storeColumns;
        int column = int(columns.indexOf(position));
        if (column < 0) {
            column = int(columns.size());
            columns << position;
        }
        return column;
    };
    auto bound = std::make_shared<Bound>();
    bound->layout = TemplateReader::read(m_sources.templatePath, resolver);
    if (!m_storeFailure.isEmpty())
        throw Error(m_storeFailure);
    for (auto* elements : {&bound->layout.elements, &bound->layout.table.pageHeader.elements,
                           &bound->layout.table.detail.elements, &bound->layout.table.pageFooter.elements,
                           &bound->layout.table.reportFooter.elements}) {
        for (Element& element : *elements)
            ElementPainter::prepare(element);
    }
    if (m_customerFile)
        bound->customers = m_customerFile->readRows(customerColumns);
    if (m_storeFile) {
        bound->store = m_storeFile->readRows(storeColumns);
        if (bound->store.rowCount() == 0)
            throw Error(QStringLiteral("%1: the store file holds no record").arg(m_storeFile->path()));
    }

    const int count = bound->customers.rowCount();
    bound->order.resize(std::size_t(count));
    for (int i = 0; i < count; ++i)
        bound->order[std::size_t(i)] = i;
    if (!bound->layout.sort.empty() && count > 1)
        sortRecords(*bound);
    return bound;
}

void TemplateReport::sortRecords(Bound& bound) const
{
    const int count = bound.customers.rowCount();
    ValueContext context;
    context.customers = &bound.customers;
    context.store = &bound.store;
    context.count = count;
    context.date = m_sources.date;
    std::vector<SortColumn> columns;
    columns.reserve(bound.layout.sort.size());
    for (const SortKey& key : bound.layout.sort) {
        std::vector<QString> values = inTwoHalves<QString>(count, [&](int from, int to) {
            ValueContext own = context;
            std::vector<QString> part;
            part.reserve(std::size_t(to - from));
            for (int i = from; i < to; ++i) {
                own.record = i;
                own.seq = i + 1;
                part.push_back(key.key.evaluate(own));
            }
            return part;
        });
        columns.emplace_back(std::move(values), key);
    }
    std::stable_sort(bound.order.begin(), bound.order.end(), [&columns](int a, int b) {
        for (const SortColumn& column : columns) {
            if (const int order = column.compare(a, b); order != 0)
                return order < 0;
        }
        return false;
    });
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
    return m_bound->customers.rowCount();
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
    return std::clamp(m_firstLabel, 1, std::max(1, labelsPerSheet()));
}

void TemplateReport::setFirstLabel(int label)
{
    m_firstLabel = std::clamp(label, 1, std::max(1, labelsPerSheet()));
}

int TemplateReport::pageCount() const
{
    const Template& t = m_bound->layout;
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
    m_bound = bind();
}

QString TemplateReport::templatePath() const
{
    return m_sources.templatePath;
}

ValueContext TemplateReport::context(const Bound& bound, int page) const
{
    ValueContext context;
    context.customers = &bound.customers;
    context.store = &bound.store;
    context.page = page + 1;
    context.pages = pageCount();
    context.count = bound.customers.rowCount();
    context.date = m_sources.date;
    return context;
}

void TemplateReport::paintElements(QPainter& painter, const std::vector<Element>& elements,
                                   const QPointF& origin, const ValueContext& context,
                                   const PaintOptions& options, bool emptyRow) const
{
    for (const Element& element : elements) {
        if (options.painting)
            options.painting(element, origin, context);
        if (element.layer == Element::Layer::Guide && !options.guides)
            continue;
        if (emptyRow && !element.onEmptyRows)
            continue;
        const QString lost = ElementPainter::paint(painter, element, origin, context, options.guides);
        if (!lost.isEmpty() && options.losses)
            options.losses(
                Loss{context.page - 1, context.record >= 0 ? context.seq : 0, element.where, lost});
    }
}

const TemplateReport::Measured& TemplateReport::measured() const
{
    const std::shared_ptr<const Bound> bound = m_bound;
    if (!m_measured || m_measured->bound != bound || m_measured->firstLabel != firstLabel()) {
        Measured fresh{bound, firstLabel(), {}, {}};
        fresh.findings = LayoutCheck::run(*this, bound->layout, &fresh.losses);
        m_measured = std::move(fresh);
    }
    return *m_measured;
}

QList<Loss> TemplateReport::losses() const
{
    return measured().losses;
}

CheckFindings TemplateReport::checkLayout() const
{
    return measured().findings;
}

QString Loss::message() const
{
    const QString where = seq > 0 ? QStringLiteral("customer %1 (page %2)").arg(seq).arg(page + 1)
                                  : QStringLiteral("page %1").arg(page + 1);
    return QStringLiteral("%1: %2: %3").arg(where, element, what);
}

void TemplateReport::paintPage(QPainter& painter, int page, const PaintOptions& options) const
{
    const std::shared_ptr<const Bound> bound = m_bound;
    if (page < 0 || page >= pageCount() || !painter.device())
        return;
    painter.save();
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
    painter.translate(options.offsetMm * ElementPainter::UnitsPerMm);
    if (options.scale > 0 && options.scale != 1.0)
        painter.scale(options.scale, options.scale);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);

    const Template& t = bound->layout;
    switch (t.kind) {
    case Template::Kind::Grid:
        paintGrid(painter, *bound, page, options);
        break;
    case Template::Kind::Page: {
        ValueContext c = context(*bound, page);
        if (page < int(bound->order.size())) {
            c.record = bound->order[std::size_t(page)];
            c.seq = page + 1;
        }
        paintElements(painter, t.elements, QPointF(), c, options);
        break;
    }
    case Template::Kind::Table:
        paintTable(painter, *bound, page, options);
        break;
    }
    painter.restore();
}

void TemplateReport::paintGrid(QPainter& painter, const Bound& bound, int page,
                               const PaintOptions& options) const
{
    const Template::Grid& g = bound.layout.grid;
    const int perSheet = g.columns * g.rows;
    const int count = int(bound.order.size());
    for (int slot = 0; slot < perSheet; ++slot) {
        const int column = g.byColumn ? slot / g.rows : slot % g.columns;
        const int row = g.byColumn ? slot % g.rows : slot / g.columns;
        const QPointF origin(g.left + column * g.pitchX, g.top + row * g.pitchY);
        const int index = page * perSheet + slot - (firstLabel() - 1);
        ValueContext c = context(bound, page);
        if (index >= 0 && index < count) {
            c.record = bound.order[std::size_t(index)];
            c.seq = index + 1;
            paintElements(painter, bound.layout.elements, origin, c, options);
        } else if (options.guides) {
            // Used and spare labels still show their outlines.
            for (const Element& element : bound.layout.elements) {
                if (element.layer == Element::Layer::Guide)
                    ElementPainter::paint(painter, element, origin, c, true);
            }
        }
    }
}

void TemplateReport::paintTable(QPainter& painter, const Bound& bound, int page,
                                const PaintOptions& options) const
{
    const Template& t = bound.layout;
    const Template::Table& table = t.table;
    const QMarginsF margins = t.pageLayout.margins(QPageLayout::Millimeter);
    const QSizeF paper = t.paperSize();
    const int count = int(bound.order.size());
    const bool lastPage = page == pageCount() - 1;
    ValueContext pageContext = context(bound, page);

    paintElements(painter, t.elements, QPointF(), pageContext, options);
    paintElements(painter, table.pageHeader.elements, QPointF(margins.left(), margins.top()), pageContext,
                  options);

    const qreal detailTop = margins.top() + table.pageHeader.height;
    for (int i = 0; i < table.rowsPerPage; ++i) {
        const int index = page * table.rowsPerPage + i;
        const QPointF origin(margins.left(), detailTop + i * table.detail.height);
        ValueContext c = pageContext;
        c.seq = index + 1;
        if (index < count) {
            c.record = bound.order[std::size_t(index)];
            paintElements(painter, table.detail.elements, origin, c, options);
        } else if (table.fillEmptyRows && lastPage) {
            paintElements(painter, table.detail.elements, origin, c, options, true);
        } else {
            break;
        }
    }
    if (lastPage) {
        const QPointF origin(margins.left(), detailTop + table.rowsPerPage * table.detail.height);
        paintElements(painter, table.reportFooter.elements, origin, pageContext, options);
    }
    const QPointF footer(margins.left(), paper.height() - margins.bottom() - table.pageFooter.height);
    paintElements(painter, table.pageFooter.elements, footer, pageContext, options);
}

} // namespace quorrel
