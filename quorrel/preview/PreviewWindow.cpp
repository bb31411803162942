/*
 * The preview dialog: it owns the report, shows it in a PageView and offers printing, PDF export,
 * printer calibration and reloading of a changed template. A low-priority thread finishes the
 * layout after the first page is shown, then measures losses and rule findings, and posts its
 * results to the window's thread. Whatever alters the report first calls stopLayout(), makes the
 * change inside PageView::changeReport() and calls startLayout() again. Printing and export go
 * through runWithProgress(), whose m_busy flag holds off reloads meanwhile.
 */
#include "quorrel/preview/PreviewWindow.h"

#include "quorrel/preview/CalibrationDialog.h"
#include "quorrel/preview/PageView.h"
#include "quorrel/preview/PreviewExport.h"
#include "quorrel/preview/PreviewLauncher.h"
#include "quorrel/preview/PrintDialogPaper.h"
#include "quorrel/preview/PrinterCalibration.h"
#include "quorrel/preview/PrinterPaper.h"
#include "quorrel/preview/ReportPrinter.h"
#include "quorrel/preview/RuleWarning.h"
#include "quorrel/preview/RunProgress.h"

#include <QAction>
#include <QComboBox>
#include <QDate>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLabel>
#include <QMessageBox>
#include <QPrintDialog>
#include <QPrinter>
#include <QScreen>
#include <QSpinBox>
#include <QStandardPaths>
#include <QStatusBar>
#include <QThread>
#include <QTime>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace quorrel {
namespace {

// These two must match the order in which buildToolBar() fills the zoom box.
constexpr int kFitWidthItem = 0;
constexpr int kWholePageItem = 1;
constexpr int kReloadDelayMs = 250; // editors write a file in several steps

} // namespace

PreviewWindow::PreviewWindow(std::unique_ptr<Report> report, QWidget* parent)
    : QDialog(parent), m_report(std::move(report)), m_view(new PageView(this)), m_counts(new QLabel(this)),
      m_notice(new QLabel(this)), m_lossWarning(new QToolButton(this)), m_ruleWarning(new RuleWarning(this))
{
    setWindowTitle(QStringLiteral("報表預覽 － %1").arg(m_report->title()));
    setWindowFlag(Qt::WindowMaximizeButtonHint);

    auto* bar = new QToolBar(this);
    // Creates the page, label and zoom boxes, which the slots connected below and the update calls
    // use, so it has to come first.
    buildToolBar(bar);
    auto* status = new QStatusBar(this);
    status->setSizeGripEnabled(false);
    status->addWidget(m_notice, 1);
    // Lines that do not fit are printed without; the operator sees how many, and which.
    m_lossWarning->setAutoRaise(true);
    m_lossWarning->setStyleSheet(QStringLiteral("color: #c00000;"));
    m_lossWarning->hide();
    connect(m_lossWarning, &QToolButton::clicked, this, &PreviewWindow::showLosses);
    status->addPermanentWidget(m_lossWarning);
    status->addPermanentWidget(m_ruleWarning);
    status->addPermanentWidget(m_counts);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(bar);
    layout->addWidget(m_view, 1);
    layout->addWidget(status);

    connect(m_view, &PageView::currentPageChanged, this, [this](int page) {
        // Without the blocker, the box would answer with goToPage() and pull the view to the top
        // of the page during every scroll across a page boundary.
        const QSignalBlocker blocker(m_pageBox);
        m_pageBox->setValue(page + 1);
        updateLayoutNote();
    });
    connect(m_view, &PageView::zoomChanged, this, &PreviewWindow::showZoom);

    m_reloadTimer.setSingleShot(true);
    m_reloadTimer.setInterval(kReloadDelayMs);
    connect(&m_reloadTimer, &QTimer::timeout, this, &PreviewWindow::reloadTemplate);
    // Each further change starts the delay again, so a save in several steps leads to one reload
    // after the last of them.
    connect(&m_watcher, &QFileSystemWatcher::fileChanged, this, [this] { m_reloadTimer.start(); });
    connect(&m_watcher, &QFileSystemWatcher::directoryChanged, this, &PreviewWindow::templateFolderChanged);
    watchTemplate();

    const QRect screen = QGuiApplication::primaryScreen()
                             ? QGuiApplication::primaryScreen()->availableGeometry()
                             : QRect(0, 0, 1024, 768);
    // At most nine tenths of the screen and never above 1000: 1920 × 1080 gives 1000 × 972, and
    // the fallback of 1024 × 768 gives 921 × 691.
    resize(std::min(1000, screen.width() * 9 / 10), std::min(1000, screen.height() * 9 / 10));
    m_view->setReport(m_report.get());
    updateCounts();
    updateFirstLabelBox();
    // The rest is laid out once the first page is on the screen: until then, it would take the
    // processor from it.
    connect(m_view, &PageView::pageShown, this, [this] {
        // m_layout stays set after its thread has finished, so pages shown later do not start the
        // layout again.
        if (!m_layout)
            startLayout();
    });
    showZoom(m_view->zoomPercent());
    m_view->setFocus();
}

PreviewWindow::~PreviewWindow()
{
    // The view and the layout paint the report on their threads: they go before the report.
    stopLayout();
    // As a child widget the view would otherwise be deleted by the base class, after the members
    // and with them the report.
    delete m_view;
}

// Starts the layout from a clean state, ending a running one first. The thread touches no widgets;
// it only reads the stop flag, works on the report and posts calls to this window.
void PreviewWindow::startLayout()
{
    stopLayout();
    m_lossWarning->hide();
    m_losses.clear();
    Report* report = m_report.get();
    // Cleared only after stopLayout() has waited: an old thread that saw false again would carry
    // on.
    m_stopLayout = false;
    m_layout.reset(QThread::create([this, report] {
        const auto going = [this](int, int) { return !m_stopLayout.load(); };
        try {
            if (!report->completeLayout(going))
                return;
            const int laidOut = report->pagesLaidOut();
            // Sent before the losses are measured, so the remaining pages can be shown while that
            // goes on.
            QMetaObject::invokeMethod(
                this, [this, laidOut] { layoutAdvanced(laidOut); }, Qt::QueuedConnection);
            const QList<Loss> found = report->losses(going);
            // A stopped measurement may have returned an incomplete list, which must not be shown
            // as the result.
            if (m_stopLayout)
                return;
            const CheckFindings findings = report->checkLayout(); // measured with the losses
            QMetaObject::invokeMethod(
                this, [this, found, findings] { layoutMeasured(found, findings); }, Qt::QueuedConnection);
        } catch (const Error& e) {
            // Errors are caught here and posted as text, because an exception leaving a thread's
            // function ends the program.
            QMetaObject::invokeMethod(
                this, [this, message = e.message()] { layoutFailed(message); }, Qt::QueuedConnection);
        } catch (const std::exception& e) {
            QMetaObject::invokeMethod(
                this, [this, message = QString::fromLocal8Bit(e.what())] { layoutFailed(message); },
                Qt::QueuedConnection);
        }
    }));
    // The low priority lets the window and the page painting go first.
    m_layout->start(QThread::LowPriority);
}

// Returns only when the thread no longer uses the report. It can be called when nothing runs. The
// thread's own calls to the window are queued, so it never waits for the window's thread, which is
// blocked here.
void PreviewWindow::stopLayout()
{
    if (!m_layout)
        return;
    m_stopLayout = true;
    m_layout->wait();
    m_layout.reset();
}

void PreviewWindow::layoutAdvanced(int pagesLaidOut)
{
    // The view is told first, since both updates below read pagesLaidOut() from it.
    m_view->setPagesLaidOut(pagesLaidOut);
    updateCounts();
    updateLayoutNote();
}

void PreviewWindow::layoutMeasured(const QList<Loss>& losses, const CheckFindings& findings)
{
    m_losses = losses;
    updateLosses();
    m_ruleWarning->setFindings(findings);
    // Emitted only after a full run; a stopped or failed layout does not get here.
    emit layoutCompleted();
}

void PreviewWindow::layoutFailed(const QString& message)
{
    // The failure takes the place of the waiting note. With the flag cleared, moving to a finished
    // page does not wipe it.
    m_layoutNoteShown = false;
    showNotice(QStringLiteral("無法完成排版：%1").arg(message), true);
}

void PreviewWindow::updateLayoutNote()
{
    // Going to a page that is not laid out yet: it comes when it is, and the window says so.
    const int page = m_view->currentPage();
    // The second test covers an empty report, where the current page is 0 and the count is 0 too.
    const bool waiting = page >= m_view->pagesLaidOut() && page < m_view->pageCount();
    if (waiting && !m_layout)
        startLayout(); // gone there before the first page was shown
    if (waiting) {
        showNotice(QStringLiteral("第 %1 頁排版中，請稍候⋯").arg(page + 1));
        m_layoutNoteShown = true;
    } else if (m_layoutNoteShown) {
        // Only a note set by this method is cleared, so messages about printing, export or
        // reloading stay.
        showNotice(QString());
        m_layoutNoteShown = false;
    }
}

void PreviewWindow::buildToolBar(QToolBar* bar)
{
    // Adds a button whose shortcuts work wherever the focus is in the window. The first key is
    // shown in the tooltip; the others work without being named.
    auto action = [this, bar](const QString& text, QList<QKeySequence> keys, auto slot) {
        QAction* a = bar->addAction(text);
        a->setShortcuts(keys);
        a->setShortcutContext(Qt::WindowShortcut);
        if (!keys.isEmpty())
            a->setToolTip(
                QStringLiteral("%1 (%2)").arg(text, keys.constFirst().toString(QKeySequence::NativeText)));
        connect(a, &QAction::triggered, this, slot);
        return a;
    };

    action(QStringLiteral("列印"), {QKeySequence::Print}, [this] { print(); });
    auto* firstLabel = new QWidget(bar);
    auto* row = new QHBoxLayout(firstLabel);
    row->setContentsMargins(0, 0, 0, 0);
    row->addWidget(new QLabel(QStringLiteral("從第"), firstLabel));
    m_firstLabelBox = new QSpinBox(firstLabel);
    m_firstLabelBox->setObjectName(QStringLiteral("firstLabel"));
    // A typed number takes effect when it is complete. Otherwise typing 12 would lay the report
    // out for 1 first and then again for 12.
    m_firstLabelBox->setKeyboardTracking(false);
    m_firstLabelBox->setToolTip(QStringLiteral("已用過一部分的標籤紙：從第幾張空白標籤開始印"));
    row->addWidget(m_firstLabelBox);
    row->addWidget(new QLabel(QStringLiteral("張標籤開始"), firstLabel));
    // A widget in a tool bar is shown and hidden through its action, so that is what gets kept.
    m_firstLabelAction = bar->addWidget(firstLabel);
    connect(m_firstLabelBox, &QSpinBox::valueChanged, this, &PreviewWindow::setFirstLabel);
    bar->addSeparator();

    action(QStringLiteral("匯出 PDF"), {QKeySequence(Qt::CTRL | Qt::Key_E)}, [this] { exportPdf(); });
    action(QStringLiteral("印表機校正"), {}, [this] { calibratePrinter(); });
    bar->addSeparator();

    action(QStringLiteral("第一頁"), {QKeySequence(Qt::CTRL | Qt::Key_Home), QKeySequence(Qt::Key_Home)},
           [this] { m_view->goToPage(0); });
    action(QStringLiteral("上一頁"), {QKeySequence(Qt::Key_PageUp)},
           [this] { m_view->goToPage(m_view->currentPage() - 1); });
    m_pageBox = new QSpinBox(bar);
    m_pageBox->setObjectName(QStringLiteral("pageNumber"));
    m_pageBox->setKeyboardTracking(false);
    m_pageBox->setAccelerated(true);
    m_pageBox->setToolTip(QStringLiteral("頁碼"));
    bar->addWidget(m_pageBox);
    m_pageTotal = new QLabel(bar);
    m_pageTotal->setObjectName(QStringLiteral("pageTotal"));
    bar->addWidget(m_pageTotal);
    // The box counts from 1, the view from 0.
    connect(m_pageBox, &QSpinBox::valueChanged, this, [this](int page) { m_view->goToPage(page - 1); });
    action(QStringLiteral("下一頁"), {QKeySequence(Qt::Key_PageDown)},
           [this] { m_view->goToPage(m_view->currentPage() + 1); });
    action(QStringLiteral("最後一頁"), {QKeySequence(Qt::CTRL | Qt::Key_End), QKeySequence(Qt::Key_End)},
           [this] { m_view->goToPage(m_view->pageCount() - 1); });
    bar->addSeparator();

    m_zoomBox = new QComboBox(bar);
    m_zoomBox->setObjectName(QStringLiteral("zoom"));
    m_zoomBox->setToolTip(QStringLiteral("縮放"));
    m_zoomBox->addItem(QStringLiteral("適合寬度"));
    m_zoomBox->addItem(QStringLiteral("整頁"));
    // The percentage is stored as the item's data: zoomChosen() reads it from there and showZoom()
    // searches for it.
    for (int percent : PageView::kZoomSteps)
        m_zoomBox->addItem(QStringLiteral("%1%").arg(percent), percent);
    bar->addWidget(m_zoomBox);
    // activated comes only from the user's choice, so showZoom() can set the index without causing
    // another zoom.
    connect(m_zoomBox, &QComboBox::activated, this, &PreviewWindow::zoomChosen);
    action(QStringLiteral("縮小"), {QKeySequence::ZoomOut}, [this] { m_view->zoomOut(); });
    action(QStringLiteral("放大"), {QKeySequence::ZoomIn, QKeySequence(Qt::CTRL | Qt::Key_Equal)},
           [this] { m_view->zoomIn(); });
    bar->addSeparator();

    action(QStringLiteral("關閉"), {}, [this] { reject(); });
}

void PreviewWindow::updateCounts()
{
    const int pages = m_view->pageCount();
    {
        // The new range can change the value by itself, and either change would otherwise scroll
        // the view.
        const QSignalBlocker blocker(m_pageBox);
        // With no pages the box is fixed at 0; otherwise it runs from 1 to the page count.
        m_pageBox->setRange(pages > 0 ? 1 : 0, std::max(pages, 0));
        m_pageBox->setValue(pages > 0 ? m_view->currentPage() + 1 : 0);
    }
    // The count is told once every page is laid out.
    const QString count =
        m_view->pagesLaidOut() < pages ? QStringLiteral("計算中") : QStringLiteral("%1 頁").arg(pages);
    m_pageTotal->setText(QStringLiteral(" / %1 ").arg(count));
    if (m_report->hasCustomerData())
        m_counts->setText(QStringLiteral("共 %1 筆資料，%2").arg(m_report->recordCount()).arg(count));
    else
        m_counts->setText(
            QStringLiteral("沒有客戶資料（客戶名單未開啟），只預覽商店的部分，共 %1").arg(count));
}

void PreviewWindow::updateLosses()
{
    // A data file's text that was not UTF-8 is printed mended: counted with the losses.
    m_dataWarnings = m_report->dataWarnings();
    // The button counts both kinds together: 2 data warnings and 3 losses give 5, the same number
    // of lines that showLosses() lists.
    const qsizetype count = m_dataWarnings.size() + m_losses.size();
    m_lossWarning->setVisible(count > 0);
    m_lossWarning->setText(QStringLiteral("⚠ %1 處內容印不下").arg(count));
    m_lossWarning->setToolTip(QStringLiteral("按此檢視哪些客戶的哪些內容未印、被截斷或無法辨讀"));
}

void PreviewWindow::showLosses()
{
    QStringList lines = m_dataWarnings;
    for (const Loss& loss : std::as_const(m_losses))
        lines << loss.message();
    QMessageBox box(
        QMessageBox::Warning, PreviewLauncher::caption(),
        QStringLiteral("有 %1 處內容無法完整印出，列印時不會印出、被截斷或無法辨讀：").arg(lines.size()),
        QMessageBox::Close, this);
    // The box itself shows the first 20 lines, with an ellipsis if there are more, so that a long
    // list does not outgrow the screen. The complete list is in the details.
    box.setInformativeText(lines.mid(0, 20).join(QLatin1Char('\n')) +
                           (lines.size() > 20 ? QStringLiteral("\n⋯") : QString()));
    box.setDetailedText(lines.join(QLatin1Char('\n')));
    box.exec();
}

void PreviewWindow::updateFirstLabelBox()
{
    const int perSheet = m_report->labelsPerSheet();
    m_firstLabelAction->setVisible(perSheet > 0);
    // Setting the value here reflects the report's state; without the blocker it would call
    // setFirstLabel() and lay everything out again.
    const QSignalBlocker blocker(m_firstLabelBox);
    // A report without labels gives 0 per sheet. The box is hidden then, but its range still has
    // to be valid.
    m_firstLabelBox->setRange(1, std::max(1, perSheet));
    m_firstLabelBox->setValue(std::clamp(m_report->firstLabel(), 1, std::max(1, perSheet)));
}

void PreviewWindow::showNotice(const QString& text, bool failure)
{
    m_notice->setStyleSheet(failure ? QStringLiteral("color: #c00000;") : QString());
    m_notice->setText(text);
}

// Can be called repeatedly, since it adds only paths that are not watched yet. A report without a
// template path is not watched at all.
void PreviewWindow::watchTemplate()
{
    const QString path = m_report->templatePath();
    if (path.isEmpty())
        return;
    if (QFileInfo::exists(path) && !m_watcher.files().contains(path))
        m_watcher.addPath(path);
    // Editors that save by writing a new file and renaming it over the old one end the watch
    // on the file; the folder's watch brings it back.
    const QString folder = QFileInfo(path).absolutePath();
    if (!m_watcher.directories().contains(folder))
        m_watcher.addPath(folder);
}

void PreviewWindow::templateFolderChanged()
{
    const QString path = m_report->templatePath();
    // The folder's signal also comes for other files. Only a template that exists again but has
    // lost its own watch is treated as newly saved.
    if (QFileInfo::exists(path) && !m_watcher.files().contains(path)) {
        m_watcher.addPath(path);
        m_reloadTimer.start();
    }
}

// Loads the changed template and shows the report anew. If the file is missing or faulty, the
// window keeps the last layout and says so.
void PreviewWindow::reloadTemplate()
{
    if (m_busy) { // never while pages are being printed
        // Tries again after another delay, so a change made during printing or export is picked up
        // afterwards.
        m_reloadTimer.start();
        return;
    }
    watchTemplate();
    const QString path = QDir::toNativeSeparators(m_report->templatePath());
    if (!QFileInfo::exists(m_report->templatePath())) {
        showNotice(QStringLiteral("找不到範本 %1，仍顯示上次的版面。").arg(path), true);
        return;
    }
    QString failure;
    // changeReport() waits only for the view's painting thread; the layout thread has to be
    // stopped separately.
    stopLayout();
    m_view->changeReport([this, &failure] {
        // Caught inside the callback so that changeReport() still completes its own steps and the
        // view matches the report again.
        try {
            m_report->reloadTemplate();
        } catch (const Error& e) {
            failure = e.message();
        } catch (const std::exception& e) {
            failure = QString::fromLocal8Bit(e.what());
        }
    });
    updateCounts();
    updateFirstLabelBox();
    // Needed after a failed reload too, because the layout of the kept version was stopped above.
    startLayout();
    if (failure.isEmpty())
        showNotice(QStringLiteral("%1 已重新載入範本。")
                       .arg(QTime::currentTime().toString(QStringLiteral("HH:mm:ss"))));
    else
        showNotice(QStringLiteral("範本有誤，仍顯示上次的版面：%1").arg(failure), true);
}

// Follows the same order as a reload: stop the layout, change the report while nothing paints it,
// then refresh the counts and lay out again.
void PreviewWindow::setFirstLabel(int label)
{
    stopLayout();
    m_view->changeReport([this, label] { m_report->setFirstLabel(label); });
    updateCounts();
    startLayout();
}

void PreviewWindow::zoomChosen(int index)
{
    if (index == kFitWidthItem)
        m_view->setZoomMode(PageView::ZoomMode::FitWidth);
    else if (index == kWholePageItem)
        m_view->setZoomMode(PageView::ZoomMode::WholePage);
    else
        m_view->setZoomPercent(m_zoomBox->itemData(index).toInt());
    // Called directly because the view emits zoomChanged only if the scale really changes.
    // Switching from 100 % to a fit that also gives 100 % would send nothing.
    showZoom(m_view->zoomPercent());
}

void PreviewWindow::showZoom(int percent)
{
    // Stays -1 for a percentage that is not in the list, which leaves the box without a selection.
    // The tooltip still tells the scale, also in the two fit modes.
    int index = -1;
    switch (m_view->zoomMode()) {
    case PageView::ZoomMode::FitWidth:
        index = kFitWidthItem;
        break;
    case PageView::ZoomMode::WholePage:
        index = kWholePageItem;
        break;
    case PageView::ZoomMode::Percent:
        index = m_zoomBox->findData(percent);
        break;
    }
    m_zoomBox->setCurrentIndex(index);
    m_zoomBox->setToolTip(QStringLiteral("縮放：%1%").arg(percent));
}

// Runs work with a progress display and returns its result. Both a stopped run and an exception
// give false; the exception is shown to the user first.
bool PreviewWindow::runWithProgress(const QString& what, const std::function<bool(RunProgress&)>& work)
{
    RunProgress progress(what, this);
    m_busy = true;
    bool finished = false;
    try {
        finished = work(progress);
    } catch (const Error& e) {
        // Cleared before the message box opens, as its event loop also serves the reload timer,
        // which may then go ahead.
        m_busy = false;
        PreviewLauncher::showError(this, e.message());
        return false;
    } catch (const std::exception& e) {
        m_busy = false;
        PreviewLauncher::showError(this, QString::fromLocal8Bit(e.what()));
        return false;
    }
    m_busy = false;
    return finished;
}

void PreviewWindow::print()
{
    if (m_view->pageCount() == 0) {
        showNotice(QStringLiteral("沒有可列印的頁。"), true);
        return;
    }
    QPrinter printer(QPrinter::HighResolution);
    ReportPrinter::prepare(printer, *m_report);
    // Preselects the whole report. The dialog's limits below use the same 1-based page numbers.
    printer.setFromTo(1, m_view->pageCount());
    QPrintDialog dialog(&printer, this);
    dialog.setWindowTitle(QStringLiteral("列印"));
    dialog.setOptions(QAbstractPrintDialog::PrintPageRange | QAbstractPrintDialog::PrintCurrentPage |
                      QAbstractPrintDialog::PrintCollateCopies | QAbstractPrintDialog::PrintToFile |
                      QAbstractPrintDialog::PrintShowPageSize);
    dialog.setMinMax(1, m_view->pageCount());
    auto* paper = new PrintDialogPaper(dialog, m_report->pageLayout());
    if (dialog.exec() != QDialog::Accepted)
        return;
    // The paper is settled before printTo(), which reads the page choice and the paper from the
    // printer.
    paper->settle(printer);
    printTo(printer);
}

// Prints to a printer already set up, without a dialog. The page list is fixed before the run
// starts, and the current page goes along for the choice of printing only that one.
bool PreviewWindow::printTo(QPrinter& printer)
{
    const QList<int> pages = ReportPrinter::pagesToPrint(printer, m_view->pageCount(), m_view->currentPage());
    const PaintOptions options = PrinterCalibration::printOptions(printer);
    // Shown before the progress starts, so the message does not hold up a running job.
    if (PrinterPaper::isCustomOn(printer))
        QMessageBox::information(this, PreviewLauncher::caption(), PrinterPaper::customNotice(printer));
    const bool done = runWithProgress(QStringLiteral("正在列印⋯"), [&](RunProgress& progress) {
        return ReportPrinter::print(*m_report, printer, pages, options, progress.pageProgress());
    });
    // The number is that of the chosen pages, whatever the number of copies.
    showNotice(done ? QStringLiteral("已送出 %1 頁。").arg(pages.size()) : QStringLiteral("列印未完成。"),
               !done);
    return done;
}

void PreviewWindow::exportPdf()
{
    QString folder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    // Some systems name a documents folder that does not exist; the home folder is suggested then.
    if (folder.isEmpty() || !QFileInfo(folder).isDir())
        folder = QDir::homePath();
    const QString suggested =
        folder + QLatin1Char('/') + PreviewExport::defaultFileName(*m_report, QDate::currentDate());
    QString fileName = QFileDialog::getSaveFileName(this, QStringLiteral("匯出 PDF"), suggested,
                                                    QStringLiteral("PDF 檔 (*.pdf)"));
    if (fileName.isEmpty())
        return;
    // The test ignores case: "a.PDF" stays as it is, while "a" becomes "a.pdf".
    if (!fileName.endsWith(QStringLiteral(".pdf"), Qt::CaseInsensitive))
        fileName += QStringLiteral(".pdf");
    exportPdfTo(fileName);
}

bool PreviewWindow::exportPdfTo(const QString& fileName)
{
    const bool done = runWithProgress(QStringLiteral("正在匯出 PDF⋯"), [&](RunProgress& progress) {
        return PreviewExport::writePdf(
            *m_report, fileName, progress.pageProgress(),
            [&progress](qint64 done, qint64 total) { return progress.finishing(done, total); });
    });
    if (done)
        showNotice(QStringLiteral("已匯出 %1。").arg(QDir::toNativeSeparators(fileName)));
    else
        showNotice(QStringLiteral("PDF 未匯出。"), true);
    return done;
}

void PreviewWindow::calibratePrinter()
{
    // A default-constructed QPrinter stands for the system's default printer, whose name the
    // dialog starts with. The notice takes the name from the dialog afterwards.
    CalibrationDialog dialog(QPrinter().printerName(), this);
    if (dialog.exec() == QDialog::Accepted)
        showNotice(QStringLiteral("已儲存印表機 %1 的校正。").arg(dialog.printerName()));
}

} // namespace quorrel
