#pragma once

#include "quorrel/engine/Report.h"

#include <QList>
#include <QMutex>
#include <QSet>
#include <QThread>
#include <QWaitCondition>

/// A report with simple known pages, standing in for the engine: each page shows its number
/// and a frame, and every paint call is recorded with its options. Its "template" is a text
/// file of key=value lines (pages, caption) that reloadTemplate() reads; a line "broken" makes
/// it fail as a bad template does.
class FakeReport : public quorrel::Report
{
public:
    struct Call
    {
        int page;
        quorrel::PaintOptions options;
        bool onMainThread;
    };

    FakeReport(int pages, int records, QString templatePath = {});

    void setLabelsPerSheet(int labels) { m_labelsPerSheet = labels; }
    void setHasCustomerData(bool has) { m_hasCustomerData = has; }
    /// Each page painted on the main thread (printing, export) takes at least ms longer.
    void setPrintDelay(int ms) { m_printDelayMs = ms; }
    /// Lays out only the first pages until releaseLayout(): completeLayout() waits for it
    /// (or for being stopped).
    void holdLayout(int pagesLaidOut);
    void releaseLayout();
    /// Whether completeLayout() is running and waiting for releaseLayout().
    bool isLayoutHeld() const;
    QString caption() const { return m_caption; }

    QString title() const override { return QStringLiteral("郵遞標籤"); }
    QPageLayout pageLayout() const override;
    int recordCount() const override { return m_records; }
    bool hasCustomerData() const override { return m_hasCustomerData; }
    int pageCount() const override;
    int pagesLaidOut() const override;
    bool completeLayout(const quorrel::PageProgress& progress = {}) override;
    int labelsPerSheet() const override { return m_labelsPerSheet; }
    int firstLabel() const override { return m_firstLabel; }
    void setFirstLabel(int label) override { m_firstLabel = label; }
    void reloadTemplate() override;
    QString templatePath() const override { return m_templatePath; }
    void paintPage(QPainter& painter, int page, const quorrel::PaintOptions& options) const override;

    QList<Call> calls() const;
    QSet<int> paintedPages() const;
    void forgetCalls();

private:
    int m_pages;
    int m_records;
    QString m_templatePath;
    QString m_caption = QStringLiteral("first");
    int m_labelsPerSheet = 0;
    int m_firstLabel = 1;
    bool m_hasCustomerData = true;
    int m_printDelayMs = 0;
    mutable QMutex m_mutex;
    mutable QList<Call> m_calls;
    int m_held = -1; ///< pages laid out while the layout is held; -1: all of them
    bool m_waiting = false;
    QWaitCondition m_released;
};
