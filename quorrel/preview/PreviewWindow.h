#pragma once

#include "quorrel/engine/PageLoop.h"
#include "quorrel/engine/Report.h"

#include <QDialog>
#include <QFileSystemWatcher>
#include <QTimer>

#include <atomic>
#include <memory>

class QAction;
class QComboBox;
class QLabel;
class QPrinter;
class QSpinBox;
class QThread;
class QToolBar;
class QToolButton;

namespace quorrel {

class PageView;
class RuleWarning;
class RunProgress;

/// The preview of one report: its pages, zoom and page navigation, printing, PDF export,
/// the first free label of a part-used sheet, and a fresh look whenever the template file is
/// saved.
class PreviewWindow : public QDialog
{
    Q_OBJECT

public:
    explicit PreviewWindow(std::unique_ptr<Report> report, QWidget* parent = nullptr);
    ~PreviewWindow() override;

    PageView* pageView() const { return m_view; }
    RuleWarning* ruleWarning() const { return m_ruleWarning; }

    /// Asks for a printer in the print dialog and prints.
    void print();
    /// Prints the pages that printer's range names, with that printer's calibration.
    bool printTo(QPrinter& printer);
    /// Asks for a file name and exports every page.
    void exportPdf();
    bool exportPdfTo(const QString& fileName);
    void calibratePrinter();

signals:
    /// Every page is laid out and checked for lines that do not fit and for the post's rules.
    void layoutCompleted();

private:
    void buildToolBar(QToolBar* bar);
    void updateCounts();
    void startLayout();
    void stopLayout();
    void layoutAdvanced(int pagesLaidOut);
    void layoutMeasured(const QList<Loss>& losses, const CheckFindings& findings);
    void layoutFailed(const QString& message);
    void updateLayoutNote();
    void updateLosses();
    void showLosses();
    void updateFirstLabelBox();
    void showNotice(const QString& text, bool failure = false);
    void watchTemplate();
    void templateFolderChanged();
    void reloadTemplate();
    void setFirstLabel(int label);
    void zoomChosen(int index);
    void showZoom(int percent);
    bool runWithProgress(const QString& what, const std::function<bool(RunProgress&)>& work);

    std::unique_ptr<Report> m_report;
    PageView* m_view;
    QSpinBox* m_pageBox = nullptr;
    QLabel* m_pageTotal = nullptr;
    QComboBox* m_zoomBox = nullptr;
    QSpinBox* m_firstLabelBox = nullptr;
    QAction* m_firstLabelAction = nullptr;
    QLabel* m_counts;
    QLabel* m_notice;
    QToolButton* m_lossWarning;
    QList<Loss> m_losses;
    QStringList m_dataWarnings;
    RuleWarning* m_ruleWarning;
    QFileSystemWatcher m_watcher;
    QTimer m_reloadTimer;
    bool m_busy = false;
    /// Lays out the pages that opening left and checks every page, while the first are shown.
    std::unique_ptr<QThread> m_layout;
    std::atomic_bool m_stopLayout{false};
    bool m_layoutNoteShown = false;
};

} // namespace quorrel
