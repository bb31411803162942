#pragma once

#include "exchange/ExchangeReader.h"
#include "quorrel/engine/Report.h"
#include "quorrel/engine/Template.h"

#include <memory>
#include <optional>
#include <vector>

namespace quorrel {

/// A report from a template file and the exchange files: the Report that Report::open() gives.
class TemplateReport : public Report
{
public:
    explicit TemplateReport(const Sources& sources);

    QString title() const override;
    QPageLayout pageLayout() const override;
    int recordCount() const override;
    bool hasCustomerData() const override;
    int pageCount() const override;
    int labelsPerSheet() const override;
    int firstLabel() const override;
    void setFirstLabel(int label) override;
    void reloadTemplate() override;
    QString templatePath() const override;
    void paintPage(QPainter& painter, int page, const PaintOptions& options = {}) const override;
    QList<Loss> losses() const override;
    CheckFindings checkLayout() const override;

private:
    /// A template bound to the rows it reads, in the order it prints them.
    struct Bound
    {
        Template layout;
        exchange::ExchangeRows customers;
        exchange::ExchangeRows store;
        std::vector<int> order;
    };

    std::shared_ptr<const Bound> bind() const;
    void sortRecords(Bound& bound) const;
    ValueContext context(const Bound& bound, int page) const;
    void paintElements(QPainter& painter, const std::vector<Element>& elements, const QPointF& origin,
                       const ValueContext& context, const PaintOptions& options, bool emptyRow = false) const;
    void paintGrid(QPainter& painter, const Bound& bound, int page, const PaintOptions& options) const;
    void paintTable(QPainter& painter, const Bound& bound, int page, const PaintOptions& options) const;

    /// Every page laid out once, for both the lines lost and the layout check.
    struct Measured
    {
        std::shared_ptr<const Bound> bound;
        int firstLabel = 1;
        QList<Loss> losses;
        CheckFindings findings;
    };
    /// Measured again only when the layout or the first label has changed since.
    const Measured& measured() const;

    Sources m_sources;
    std::unique_ptr<exchange::ExchangeReader> m_customerFile;
    std::unique_ptr<exchange::ExchangeReader> m_storeFile;
    QString m_storeFailure; ///< why the named store file cannot be read, told after the template
    std::shared_ptr<const Bound> m_bound;
    int m_firstLabel = 1;
    mutable std::optional<Measured> m_measured;
};

} // namespace quorrel
