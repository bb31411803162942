#pragma once

#include "exchange/ExchangeReader.h"
#include "quorrel/engine/Report.h"
#include "quorrel/engine/Template.h"

#include <QHash>

#include <memory>
#include <mutex>
#include <vector>

namespace quorrel {

class SortKeys;

/// A report from a template file and the exchange files: the Report that Report::open() gives.
///
/// Only the sort keys of every customer are kept: the rows of a page are read from the data
/// file when the page is painted, so memory does not grow with the customers' text. Opening
/// places the records of the first pages; completeLayout() orders the rest.
class TemplateReport : public Report, private Totals
{
public:
    explicit TemplateReport(const Sources& sources);
    ~TemplateReport() override;

    QString title() const override;
    QPageLayout pageLayout() const override;
    int recordCount() const override;
    bool hasCustomerData() const override;
    int pageCount() const override;
    int pagesLaidOut() const override;
    bool completeLayout(const PageProgress& progress = {}) override;
    int labelsPerSheet() const override;
    int firstLabel() const override;
    void setFirstLabel(int label) override;
    void reloadTemplate() override;
    QString templatePath() const override;
    void paintPage(QPainter& painter, int page, const PaintOptions& options = {}) const override;
    QList<Loss> losses(const PageProgress& progress = {}) const override;
    QStringList dataWarnings() const override;
    CheckFindings checkLayout(bool allFigures = false) const override;

private:
    /// A template bound to the data file: what is read of it and where each record lies.
    struct Bound
    {
        Template layout;
        exchange::ExchangeRows store;
        QList<int> customerColumns; ///< the field positions the template names
        std::vector<qint64> rowids; ///< each record's row in the data file, in the file's order
    };
    /// The records in the order they are printed; only the first placed of them until the
    /// rest are sorted.
    struct Order
    {
        std::vector<int> records;
        int placed = 0;
    };
    /// The rows of a run of records, read for painting them.
    struct Rows
    {
        exchange::ExchangeRows customers;
        int first = 0; ///< the index (in print order) of the first of them
    };

    void bind();
    void scan(Bound& bound, SortKeys& keys) const;
    std::shared_ptr<const Bound> bound() const;
    std::shared_ptr<const Order> order() const;
    int pagesFor(const Bound& bound, int records) const;
    int recordsOnFirstPages(const Bound& bound, int pages) const;
    void placeFirstRecords(Order& order, int count) const;
    void completeOrder() const;
    Rows rowsFor(const Bound& bound, const Order& order, int first, int count) const;
    QString sum(int column) const override;
    ValueContext context(const Bound& bound, int page) const;
    void paintElements(QPainter& painter, const std::vector<Element>& elements, const QPointF& origin,
                       const ValueContext& context, const PaintOptions& options, bool emptyRow = false) const;
    void paintGrid(QPainter& painter, const Bound& bound, const Order& order, int page,
                   const PaintOptions& options) const;
    void paintTable(QPainter& painter, const Bound& bound, const Order& order, int page,
                    const PaintOptions& options) const;

    /// Every page laid out once, for both the lines lost and the layout check.
    struct Measured
    {
        std::shared_ptr<const Bound> bound;
        int firstLabel = 1;
        QList<Loss> losses;
        CheckFindings findings;
    };
    /// Every page measured, or the last measure when neither the layout nor the first label has
    /// changed since; null when progress stopped it.
    std::shared_ptr<const Measured> measured(const PageProgress& progress) const;
    /// Pages measured on one short-lived thread: a few thousand customers' worth.
    int pagesPerThread(const Bound& bound) const;

    Sources m_sources;
    std::unique_ptr<exchange::ExchangeReader> m_customerFile;
    std::unique_ptr<exchange::ExchangeReader> m_storeFile;
    QString m_storeFailure; ///< why the named store file cannot be read, told after the template
    std::shared_ptr<const Bound> m_bound;
    int m_firstLabel = 1;

    mutable std::mutex m_orderMutex; ///< guards m_order, which completing the layout replaces
    mutable std::shared_ptr<const Order> m_order;
    mutable std::mutex m_completing;          ///< one thread sorts; the others wait for it
    mutable std::unique_ptr<SortKeys> m_keys; ///< until the order is complete
    mutable std::mutex m_reading;             ///< one connection to the data file
    mutable QHash<int, QString> m_sums;       ///< under m_reading
    /// The last complete laying out of every page; replaced when the layout or first label changes.
    mutable std::mutex m_measuring;                     ///< one thread measures; the others wait and share it
    mutable std::shared_ptr<const Measured> m_measured; ///< under m_measuring
};

} // namespace quorrel
