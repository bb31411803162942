#pragma once

#include "quorrel/engine/Report.h"

/// Mailing labels as the benchmarks measure them: 3 x 8 labels on A4, three lines of Chinese
/// text on each, so many labels that they fill hundreds of pages. It stands in for a label
/// template where the engine's templates are not at hand.
class LabelSheetReport : public quorrel::Report
{
public:
    static constexpr int kColumns = 3;
    static constexpr int kRows = 8;

    explicit LabelSheetReport(int labels) : m_labels(labels) {}

    QString title() const override { return QStringLiteral("郵遞標籤"); }
    QPageLayout pageLayout() const override;
    int recordCount() const override { return m_labels; }
    bool hasCustomerData() const override { return true; }
    int pageCount() const override;
    int labelsPerSheet() const override { return kColumns * kRows; }
    int firstLabel() const override { return m_firstLabel; }
    void setFirstLabel(int label) override { m_firstLabel = label; }
    void reloadTemplate() override {}
    QString templatePath() const override { return {}; }
    void paintPage(QPainter& painter, int page, const quorrel::PaintOptions& options) const override;

private:
    int m_labels;
    int m_firstLabel = 1;
};
