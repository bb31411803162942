/*
 * Drives the print preview window and its helpers through Qt Test, with a fake report standing
 * behind the window in place of real pages. Most tests build a Preview, act on it with keys,
 * clicks or direct calls, then wait for the window and compare its page, status text and the paint
 * calls the fake recorded. Those calls carry the thread and the options they were painted with,
 * which is how preview painting on workers is told apart from printing and exporting on the main
 * thread. Calibration settings are the state shared between tests, so they are wiped at the start
 * and after each test.
 */
#include "FakeReport.h"
#include "ModalAnswerer.h"
#include "quorrel/preview/CalibrationDialog.h"
#include "quorrel/preview/CalibrationPage.h"
#include "quorrel/preview/PageView.h"
#include "quorrel/preview/PreviewExport.h"
#include "quorrel/preview/PreviewWindow.h"
#include "quorrel/preview/PrinterCalibration.h"
#include "quorrel/preview/PrinterPaper.h"
#include "quorrel/preview/ReportPrinter.h"
#include "quorrel/preview/RunProgress.h"
#include "quorrel/preview/TileCache.h"

#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPrinter>
#include <QProcess>
#include <QProgressDialog>
#include <QPushButton>
#include <QSettings>
#include <QSpinBox>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QToolButton>
#include <QtTest>

using quorrel::PageView;
using quorrel::PreviewWindow;
using quorrel::PrinterCalibration;

namespace {

/// A preview window over a fake report, shown and active as the operator sees it.
struct Preview
{
    // Not owned: the window takes the report over, so this pointer is good only as long as the
    // window lives. It must stay declared before window, because members are initialised in
    // declaration order and fake.get() has to run before fake is moved from.
    FakeReport* report;
    PreviewWindow window;

    // Takes the report, hands it to the window and returns once the window is active, since the
    // tests that follow send keys and set focus.
    explicit Preview(std::unique_ptr<FakeReport> fake) : report(fake.get()), window(std::move(fake))
    {
        window.resize(1000, 900);
        window.show();
        QApplication::setActiveWindow(&window);
        QVERIFY(QTest::qWaitForWindowActive(&window));
    }

    PageView* view() const { return window.pageView(); }
    // Looks the box up by object name, the same names the window gives its children; an unknown
    // name yields null.
    QSpinBox* box(const char* name) const { return window.findChild<QSpinBox*>(QLatin1String(name)); }
    // Joins the text of all labels in the status bar with a bar sign, so callers test with
    // contains() and need not know which label holds a message.
    QString statusText() const
    {
        QStringList texts;
        for (const QLabel* label : window.findChild<QStatusBar*>()->findChildren<QLabel*>())
            texts << label->text();
        return texts.join(QLatin1Char('|'));
    }
    /// Waits until every visible piece of page is on the screen.
    bool waitShown(int page)
    {
        // qWaitFor keeps the event loop running while it polls, so tiles finished on the workers
        // can reach the view. The result is returned rather than verified here, because QVERIFY
        // expands to a plain return and cannot stand in a function with a value.
        const bool ok = QTest::qWaitFor([&] { return view()->isPageShown(page); });
        if (!ok)
            qWarning() << "page" << page << "not shown; it lies at" << view()->pageRect(page) << "in"
                       << view()->viewport()->rect();
        return ok;
    }
};

// Counts the pages of a PDF by running the pdfinfo tool and reading its "Pages:" line. Gives -1
// when the tool can't be run, takes longer than ten seconds or prints no such line, so a
// comparison with a real count fails instead of hanging.
int pdfPages(const QString& file)
{
    QProcess info;
    info.start(QStringLiteral("pdfinfo"), {file});
    if (!info.waitForFinished(10000))
        return -1;
    const QString out = QString::fromUtf8(info.readAllStandardOutput());
    const QRegularExpressionMatch m = QRegularExpression(QStringLiteral("Pages:\\s+(\\d+)")).match(out);
    return m.hasMatch() ? m.captured(1).toInt() : -1;
}

// Empties the whole settings store of this organisation and application, not just the calibration
// entries.
void clearCalibrations()
{
    QSettings(QSettings::NativeFormat, QSettings::UserScope, QStringLiteral("kovrin"),
              QStringLiteral("quorrel"))
        .clear();
}

} // namespace

// Qt Test finds the private slots by their names: a slot ending in _data fills the table for the
// test of the same name, which then runs once for each row.
class tst_PreviewWindow : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // Test mode goes on first, so that standard paths looked up from here on are the test ones
        // and not the user's.
        QStandardPaths::setTestModeEnabled(true);
        clearCalibrations();
    }
    // Runs after each test and each data row, also after a failed one, so an offset saved by one
    // test can't shift the next.
    void cleanup() { clearCalibrations(); }

    // Opening a report of 10,000 pages must cost no more than the first few pages.
    void opensOnPageOneAndPaintsOnlyWhatIsSeen()
    {
        Preview preview(std::make_unique<FakeReport>(10000, 240000));
        QVERIFY(preview.waitShown(0));
        QCOMPARE(preview.view()->currentPage(), 0);
        QCOMPARE(preview.box("pageNumber")->value(), 1);
        QTest::qWait(200); // let the look-ahead settle
        const QSet<int> painted = preview.report->paintedPages();
        // Page 0 plus at most two neighbours may have been painted by the look-ahead.
        QVERIFY2(painted.size() <= 3 && painted.contains(0), qPrintable(QString::number(painted.size())));
        // Bounds the paint calls as well as the pages, since a page may be painted in more than
        // one call.
        QVERIFY(preview.report->calls().size() < 40);
        for (const FakeReport::Call& call : preview.report->calls()) {
            QVERIFY(!call.onMainThread); // the window stays free while pages are painted
            // Preview pages are painted with guides and without any printer offset; printed pages
            // are the reverse.
            QVERIFY(call.options.guides);
            QCOMPARE(call.options.offsetMm, QPointF());
        }
    }

    void navigationKeys_data()
    {
        // Keys and modifiers travel as plain int columns and are cast back to their Qt types in
        // the test.
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<int>("expected"); // from page 5 (0-based 4) of 10,000; -1 = the last
        QTest::newRow("PgDn") << int(Qt::Key_PageDown) << int(Qt::NoModifier) << 5;
        QTest::newRow("PgUp") << int(Qt::Key_PageUp) << int(Qt::NoModifier) << 3;
        QTest::newRow("Ctrl+Home") << int(Qt::Key_Home) << int(Qt::ControlModifier) << 0;
        QTest::newRow("Ctrl+End") << int(Qt::Key_End) << int(Qt::ControlModifier) << -1;
        QTest::newRow("End") << int(Qt::Key_End) << int(Qt::NoModifier) << -1;
    }
    void navigationKeys()
    {
        QFETCH(int, key);
        QFETCH(int, modifiers);
        QFETCH(int, expected);
        Preview preview(std::make_unique<FakeReport>(10000, 240000));
        // Starts in the middle, at 0-based page 4, so that a step either way and both ends are
        // real moves.
        preview.view()->goToPage(4);
        QTest::keyClick(preview.view(), Qt::Key(key), Qt::KeyboardModifiers(modifiers));
        // Turns the -1 of the table into the last 0-based page, 9999, which the page box shows as
        // 10000.
        const int page = expected < 0 ? 9999 : expected;
        QCOMPARE(preview.view()->currentPage(), page);
        QCOMPARE(preview.box("pageNumber")->value(), page + 1);
        QVERIFY(preview.waitShown(page));
        // A jump from page 4 to 9999 must not paint the pages in between; six leaves room for the
        // start, the target and their neighbours.
        QVERIFY(preview.report->paintedPages().size() <= 6);
    }

    void pageNumberBoxGoesToThePage()
    {
        Preview preview(std::make_unique<FakeReport>(10000, 240000));
        QSpinBox* box = preview.box("pageNumber");
        QCOMPARE(box->maximum(), 10000);
        box->setFocus();
        // Selecting the old number first makes the typed digits replace it instead of joining it.
        box->selectAll();
        QTest::keyClicks(box, QStringLiteral("4321"));
        // Return commits the typed number. The box counts from 1 and the view from 0, so 4321
        // leads to page 4320.
        QTest::keyClick(box, Qt::Key_Return);
        QCOMPARE(preview.view()->currentPage(), 4320);
        QVERIFY(preview.waitShown(4320));
    }

    void zoomKeysAndWheel()
    {
        Preview preview(std::make_unique<FakeReport>(20, 480));
        PageView* view = preview.view();
        QCOMPARE(view->zoomMode(), PageView::ZoomMode::FitWidth);
        // Fit to width leaves 32 pixels of the viewport free in all; one pixel of difference is
        // allowed for rounding.
        QVERIFY(qAbs(view->pageRect(0).width() - (view->viewport()->width() - 32)) <= 1);

        view->setZoomPercent(100);
        // Fixes the zoom steps around 100: one step up gives 125, and two steps down from there
        // pass 100 and end at 75.
        QTest::keyClick(view, Qt::Key_Plus, Qt::ControlModifier);
        QCOMPARE(view->zoomPercent(), 125);
        QTest::keyClick(view, Qt::Key_Minus, Qt::ControlModifier);
        QTest::keyClick(view, Qt::Key_Minus, Qt::ControlModifier);
        QCOMPARE(view->zoomPercent(), 75);

        const QPoint middle = view->viewport()->rect().center();
        // Sends a wheel turn with Ctrl held straight to the viewport, at its centre. A delta of
        // 120 is one notch of an ordinary wheel, positive for zooming in.
        auto wheel = [&](int delta) {
            QWheelEvent event(middle, view->viewport()->mapToGlobal(middle), QPoint(), QPoint(0, delta),
                              Qt::NoButton, Qt::ControlModifier, Qt::NoScrollPhase, false);
            QApplication::sendEvent(view->viewport(), &event);
        };
        // Ten notches are more than the range needs, so the surplus ones show that the zoom stops
        // at its limit instead of running past it.
        for (int i = 0; i < 10; ++i)
            wheel(120);
        QCOMPARE(view->zoomPercent(), PageView::kMaxZoomPercent);
        for (int i = 0; i < 10; ++i)
            wheel(-120);
        QCOMPARE(view->zoomPercent(), PageView::kMinZoomPercent);
        // The zoom box must follow changes made with the wheel; its text also pins the lower limit
        // to 50 %.
        QCOMPARE(preview.window.findChild<QComboBox*>(QStringLiteral("zoom"))->currentText(),
                 QStringLiteral("50%"));

        // A page at 100 % is its paper's size on the screen.
        view->setZoomPercent(100);
        // A4 is 210 mm wide and an inch is 25.4 mm, so at 96 dots per inch the page comes to
        // 793.7, rounded to 794 pixels.
        QVERIFY(qAbs(view->pageRect(0).width() - qRound(210 / 25.4 * view->logicalDpiX())) <= 1);

        view->setZoomMode(PageView::ZoomMode::WholePage);
        // In whole-page mode the current page must lie entirely inside the viewport, with no
        // scrolling needed to see it.
        QVERIFY(view->viewport()->rect().contains(view->pageRect(view->currentPage())));
        QVERIFY(preview.waitShown(view->currentPage()));
    }

    // The status line has two wordings: the totals of rows and pages, or a note that there is no
    // customer data.
    void statusLine_data()
    {
        QTest::addColumn<bool>("hasData");
        QTest::addColumn<QString>("expected");
        QTest::newRow("customers") << true << QStringLiteral("共 240000 筆資料，10000 頁");
        QTest::newRow("list closed") << false << QStringLiteral("沒有客戶資料");
    }
    void statusLine()
    {
        QFETCH(bool, hasData);
        QFETCH(QString, expected);
        auto fake = std::make_unique<FakeReport>(10000, hasData ? 240000 : 0);
        // The flag has to be set before the window takes the report, since the window is built and
        // shown at once in Preview.
        fake->setHasCustomerData(hasData);
        Preview preview(std::move(fake));
        QVERIFY2(preview.statusText().contains(expected), qPrintable(preview.statusText()));
        // The first page is shown in both cases, also when there is no customer data.
        QVERIFY(preview.waitShown(0));
    }

    void pageCountIsCountedBehindPageOne()
    {
        auto fake = std::make_unique<FakeReport>(10000, 240000);
        // Holds the layout back after its first pages, so the state between the first page and the
        // final count lasts as long as the test needs it.
        fake->holdLayout(3);
        Preview preview(std::move(fake));
        // The spy is connected before the layout is released, so the signal can't slip by unseen.
        QSignalSpy completed(&preview.window, &PreviewWindow::layoutCompleted);
        QVERIFY(preview.waitShown(0));
        // The layout gets to the hold on its own thread and in its own time, hence the polling.
        QTRY_VERIFY(preview.report->isLayoutHeld());
        auto* total = preview.window.findChild<QLabel*>(QStringLiteral("pageTotal"));
        // Until the count is known, both the total beside the page box and the status line say
        // that it is being worked out, while the number of rows is already given.
        QCOMPARE(total->text(), QStringLiteral(" / 計算中 "));
        QVERIFY2(preview.statusText().contains(QStringLiteral("共 240000 筆資料，計算中")),
                 qPrintable(preview.statusText()));
        // Only pages 0 to 2 are laid out at this point, so no later page may have been painted.
        for (const int page : preview.report->paintedPages())
            QVERIFY(page < 3);

        preview.report->releaseLayout();
        // wait() counts only a signal that arrives while it runs, so the end of the layout has to
        // reach the window through the event loop after releaseLayout() has returned.
        QVERIFY(completed.wait());
        QCOMPARE(total->text(), QStringLiteral(" / 10000 頁 "));
        QVERIFY2(preview.statusText().contains(QStringLiteral("共 240000 筆資料，10000 頁")),
                 qPrintable(preview.statusText()));
    }

    // Going to a page that isn't laid out yet must move the window there at once, say so in the
    // status line, and show the page when the layout catches up.
    void lastPageWaitsForTheLayoutWhileTheWindowResponds()
    {
        auto fake = std::make_unique<FakeReport>(10000, 240000);
        fake->holdLayout(3);
        Preview preview(std::move(fake));
        QVERIFY(preview.waitShown(0));
        QToolButton* last = nullptr;
        // The button is found by its caption, the one the operator reads.
        for (QToolButton* button : preview.window.findChildren<QToolButton*>()) {
            if (button->text() == QStringLiteral("最後一頁"))
                last = button;
        }
        QVERIFY(last);
        QTest::mouseClick(last, Qt::LeftButton);
        // The position changes at once, although the layout is still held and page 9999 can't be
        // painted.
        QCOMPARE(preview.view()->currentPage(), 9999);
        QCOMPARE(preview.box("pageNumber")->value(), 10000);
        QVERIFY2(preview.statusText().contains(QStringLiteral("第 10000 頁排版中")),
                 qPrintable(preview.statusText()));

        // Meanwhile the window takes its events: keys move it, and nothing waits on the layout.
        QTest::qWait(100);
        QTest::keyClick(preview.view(), Qt::Key_PageUp);
        QCOMPARE(preview.view()->currentPage(), 9998);
        QVERIFY2(preview.statusText().contains(QStringLiteral("第 9999 頁排版中")),
                 qPrintable(preview.statusText()));
        QTest::keyClick(preview.view(), Qt::Key_End);
        QCOMPARE(preview.view()->currentPage(), 9999);
        // The layout is still held, which proves that the moves above didn't wait for it. Page
        // 9999 is current but neither shown nor painted.
        QVERIFY(preview.report->isLayoutHeld());
        QVERIFY(!preview.view()->isPageShown(9999));
        QVERIFY(!preview.report->paintedPages().contains(9999));

        preview.report->releaseLayout();
        QVERIFY(preview.waitShown(9999));
        // Once the page is on the screen, the note about layout in progress must be gone.
        QVERIFY2(!preview.statusText().contains(QStringLiteral("排版中")), qPrintable(preview.statusText()));
    }

    void closingWhileTheLayoutRunsIsClean()
    {
        auto fake = std::make_unique<FakeReport>(10000, 240000);
        fake->holdLayout(3);
        FakeReport* report = fake.get();
        // Built by hand and not through Preview, so that the test decides when the window is
        // destroyed.
        auto* window = new PreviewWindow(std::move(fake));
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window));
        // Closing has to meet a layout in mid-run. The hold is never released here, so destroying
        // the window must end the layout by itself.
        QTRY_VERIFY(report->isLayoutHeld());
        QTest::keyClick(window->pageView(), Qt::Key_Escape);
        // Escape only hides the window; the object lives on until the delete below.
        QVERIFY(!window->isVisible());
        // The layout is stopped and its thread ended before the report goes with the window.
        delete window;
    }

    void escapeCloses()
    {
        Preview preview(std::make_unique<FakeReport>(3, 10));
        // Escape must end the dialog as rejected, and must do so once; a second finished signal
        // would fail the size check.
        QSignalSpy finished(&preview.window, &QDialog::finished);
        QTest::keyClick(preview.view(), Qt::Key_Escape);
        QCOMPARE(finished.size(), 1);
        QCOMPARE(finished.at(0).at(0).toInt(), int(QDialog::Rejected));
        QVERIFY(!preview.window.isVisible());
    }

    void firstLabelGoesToTheReport()
    {
        auto fake = std::make_unique<FakeReport>(0, 24);
        // With 24 places to a sheet the page count follows from the labels: 24 labels from the
        // first place fill one page.
        fake->setLabelsPerSheet(24);
        Preview preview(std::move(fake));
        QSpinBox* box = preview.box("firstLabel");
        QVERIFY(box->isVisibleTo(&preview.window));
        // The box offers exactly the places on the sheet, counted from 1.
        QCOMPARE(box->minimum(), 1);
        QCOMPARE(box->maximum(), 24);
        QCOMPARE(preview.view()->pageCount(), 1);
        QVERIFY(preview.waitShown(0));

        // Forgets the paint calls made so far, so that finding page 0 among them later proves it
        // was painted again and not taken from the cache.
        preview.report->forgetCalls();
        box->setFocus();
        box->selectAll();
        QTest::keyClicks(box, QStringLiteral("5"));
        QTest::keyClick(box, Qt::Key_Return);
        // Starting at the fifth place leaves four empty, and 4 + 24 = 28 places need a second
        // sheet of 24.
        QCOMPARE(preview.report->firstLabel(), 5);
        // 24 labels from the fifth place take a second sheet; the preview shows it anew.
        QCOMPARE(preview.view()->pageCount(), 2);
        QVERIFY(preview.statusText().contains(QStringLiteral("2 頁")));
        QVERIFY(preview.waitShown(0));
        QVERIFY(preview.report->paintedPages().contains(0));
    }

    void firstLabelHiddenForOtherReports()
    {
        Preview preview(std::make_unique<FakeReport>(3, 3));
        // The box exists for other reports too, so the lookup succeeds; it is merely hidden.
        QVERIFY(!preview.box("firstLabel")->isVisibleTo(&preview.window));
    }

    void paperMatchedToThePrintersOwnSizes_data()
    {
        const QPageSize a4(QPageSize::A4), a5(QPageSize::A5), env10(QPageSize::Envelope10);
        const QPageSize dl(QPageSize::DLE), c5(QPageSize::C5E);
        // The same sheet as an upright DL but listed with its long side as the width, so it fits
        // only when turned.
        const QPageSize wideDl(QSizeF(220, 110), QPageSize::Millimeter, QStringLiteral("DL wide"));
        const QPageSize envC5(QSizeF(162, 229), QPageSize::Millimeter, QStringLiteral("Envelope C5"));
        // Holds two C5 entries, one built from its measures ahead of Qt's own, for the row about
        // two of a size.
        const QList<QPageSize> office{a4, a5, env10, dl, envC5, c5};
        QTest::addColumn<QPageLayout>("wanted");
        QTest::addColumn<QList<QPageSize>>("printer");
        QTest::addColumn<QString>("name"); // of the printer's size; empty: none, a custom size
        QTest::addColumn<QPageLayout::Orientation>("orientation");

        auto layout = [](const QPageSize& size, QPageLayout::Orientation orientation) {
            return QPageLayout(size, orientation, QMarginsF());
        };
        QTest::newRow("A4 upright") << layout(a4, QPageLayout::Portrait) << office << a4.name()
                                    << QPageLayout::Portrait;
        QTest::newRow("#10 landscape")
            << layout(env10, QPageLayout::Landscape) << office << env10.name() << QPageLayout::Landscape;
        QTest::newRow("110 x 220 mm is DL")
            << layout(QPageSize(QSizeF(110, 220), QPageSize::Millimeter), QPageLayout::Portrait) << office
            << dl.name() << QPageLayout::Portrait;
        // Both sides are 0.8 mm off DL, inside the tolerance of one millimetre.
        QTest::newRow("within 1 mm") << layout(QPageSize(QSizeF(109.2, 220.8), QPageSize::Millimeter),
                                               QPageLayout::Portrait)
                                     << office << dl.name() << QPageLayout::Portrait;
        // 111.5 mm is 1.5 mm wider than DL. One side out of tolerance is enough to refuse the
        // match.
        QTest::newRow("1.5 mm off: custom")
            << layout(QPageSize(QSizeF(111.5, 220), QPageSize::Millimeter), QPageLayout::Portrait) << office
            << QString() << QPageLayout::Portrait;
        // The layout asks for 110 x 220 upright and the printer lists 220 x 110. Landscape swaps
        // the sides, so the match is the printer's size in the other orientation.
        QTest::newRow("a printer's wide DL, turned")
            << layout(dl, QPageLayout::Portrait) << QList<QPageSize>{a4, wideDl} << wideDl.name()
            << QPageLayout::Landscape;
        QTest::newRow("the layout's own name among two of a size")
            << layout(c5, QPageLayout::Portrait) << office << c5.name() << QPageLayout::Portrait;
        QTest::newRow("100 x 70 mm: custom")
            << layout(QPageSize(QSizeF(100, 70), QPageSize::Millimeter), QPageLayout::Portrait) << office
            << QString() << QPageLayout::Portrait;
        QTest::newRow("A4-only printer, #10: custom")
            << layout(env10, QPageLayout::Landscape) << QList<QPageSize>{a4} << QString()
            << QPageLayout::Landscape;
    }

    void paperMatchedToThePrintersOwnSizes()
    {
        QFETCH(QPageLayout, wanted);
        QFETCH(QList<QPageSize>, printer);
        QFETCH(QString, name);
        QFETCH(QPageLayout::Orientation, orientation);
        const std::optional<QPageLayout> matched = quorrel::PrinterPaper::match(wanted, printer);
        // An empty name in the table stands for no match, so having a result and having a name
        // must agree.
        QCOMPARE(matched.has_value(), !name.isEmpty());
        // Without a match there is no size or orientation to compare, so the orientation column
        // has no effect in such rows.
        if (!matched)
            return;
        QCOMPARE(matched->pageSize().name(), name);
        QCOMPARE(matched->orientation(), orientation);
        // The sheet is the layout's, within a millimetre each way.
        const QSizeF sheet = matched->fullRect(QPageLayout::Millimeter).size();
        // fullRect() already takes the orientation into account, so a turned sheet is compared as
        // it comes out of the printer: the wide DL in landscape counts as 110 x 220.
        const QSizeF asked = wanted.fullRect(QPageLayout::Millimeter).size();
        QVERIFY(std::abs(sheet.width() - asked.width()) <= 1 &&
                std::abs(sheet.height() - asked.height()) <= 1);
    }

    void calibrationKeptPerPrinter()
    {
        PrinterCalibration office;
        office.offsetMm = QPointF(1.5, -0.7);
        office.scale = 0.99;
        // The slash is deliberate test data: QSettings treats it as a group separator, yet the
        // name must come back as one printer.
        PrinterCalibration::save(QStringLiteral("Office/Laser 2"), office);
        PrinterCalibration::save(QStringLiteral("Counter"), PrinterCalibration{QPointF(-2, 3), 1.0});

        const PrinterCalibration read = PrinterCalibration::load(QStringLiteral("Office/Laser 2"));
        QCOMPARE(read.offsetMm, QPointF(1.5, -0.7));
        QCOMPARE(read.scale, 0.99);
        QCOMPARE(PrinterCalibration::load(QStringLiteral("Counter")).offsetMm, QPointF(-2, 3));
        // A printer that was never saved loads as the identity, even though its name is the start
        // of a saved one.
        QVERIFY(PrinterCalibration::load(QStringLiteral("Office")).isIdentity());
    }

    void calibrationMovesPrintedPagesOnly()
    {
        // Saved before the window opens, so a preview that did read the calibration would show it
        // in its paint calls.
        PrinterCalibration::save(QStringLiteral("Office"), PrinterCalibration{QPointF(2.5, -1.0), 1.01});
        Preview preview(std::make_unique<FakeReport>(6, 6));
        QVERIFY(preview.waitShown(0));

        QTemporaryDir dir;
        QPrinter printer(QPrinter::HighResolution);
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(dir.filePath(QStringLiteral("printed.pdf")));
        quorrel::ReportPrinter::prepare(printer, *preview.report);
        // Drops the calls made while the window opened, leaving those made from the print run on.
        preview.report->forgetCalls();
        quorrel::PaintOptions options = PrinterCalibration::printOptions(printer);
        QCOMPARE(options.offsetMm, QPointF()); // a file is not the calibrated printer
        // As a PDF printer gets no calibration, the stored values are copied in by hand to follow
        // them through printing.
        options.offsetMm = PrinterCalibration::load(QStringLiteral("Office")).offsetMm;
        options.scale = PrinterCalibration::load(QStringLiteral("Office")).scale;
        QVERIFY(quorrel::ReportPrinter::print(*preview.report, printer, {0, 1}, options, {}));

        // The window's own pages may still be painting on its workers meanwhile.
        QList<FakeReport::Call> printed;
        // Printing paints on the main thread and the preview on workers, so the thread sorts the
        // two kinds of call even when they overlap.
        for (const FakeReport::Call& call : preview.report->calls()) {
            if (call.onMainThread)
                printed << call;
            else
                QCOMPARE(call.options.offsetMm, QPointF());
        }
        QCOMPARE(printed.size(), 2);
        for (const FakeReport::Call& call : printed) {
            QCOMPARE(call.options.offsetMm, QPointF(2.5, -1.0));
            QCOMPARE(call.options.scale, 1.01);
            QVERIFY(!call.options.guides);
        }
        QCOMPARE(pdfPages(printer.outputFileName()), 2);

        // Meanwhile the preview goes on without any of it.
        preview.report->forgetCalls();
        // Page 4 is outside the two pages printed above. Its preview must show guides, no offset
        // and a scale of 1, despite the calibration stored and just used.
        preview.view()->goToPage(4);
        QVERIFY(preview.waitShown(4));
        for (const FakeReport::Call& call : preview.report->calls()) {
            QCOMPARE(call.options.offsetMm, QPointF());
            QCOMPARE(call.options.scale, 1.0);
            QVERIFY(call.options.guides);
        }
    }

    void windowPrintsTheChosenRange()
    {
        Preview preview(std::make_unique<FakeReport>(8, 8));
        QTemporaryDir dir;
        QPrinter printer(QPrinter::HighResolution);
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(dir.filePath(QStringLiteral("range.pdf")));
        quorrel::ReportPrinter::prepare(printer, *preview.report);
        printer.setPrintRange(QPrinter::PageRange);
        // Printer ranges count from 1, so 3 to 5 becomes the 0-based pages 2, 3 and 4.
        printer.setFromTo(3, 5);
        QCOMPARE(printer.pageLayout().pageSize().id(), QPageSize::A4);
        // QPrinter starts with full page off, so this shows that prepare() turned it on;
        // coordinates then run from the paper's edge and not from the printable area.
        QVERIFY(printer.fullPage());
        preview.report->forgetCalls();
        QVERIFY(preview.window.printTo(printer));
        QList<int> pages;
        for (const FakeReport::Call& call : preview.report->calls()) {
            // Worker calls belong to the preview and are left out; the remaining ones give the
            // printed pages in order.
            if (call.onMainThread)
                pages << call.page;
        }
        QCOMPARE(pages, (QList<int>{2, 3, 4}));
        QCOMPARE(pdfPages(printer.outputFileName()), 3);
    }

    void ctrlPOpensThePrintDialog()
    {
        Preview preview(std::make_unique<FakeReport>(4, 4));
        // Must exist before the key is sent: the print dialog is modal, so keyClick() returns only
        // after it has been closed.
        ModalAnswerer answerer; // closes the dialog unanswered
        preview.report->forgetCalls();
        QTest::keyClick(preview.view(), Qt::Key_P, Qt::ControlModifier);
        QCOMPARE(answerer.seen().size(), 1);
        QCOMPARE(answerer.seen().at(0).caption, QStringLiteral("列印"));
        for (const FakeReport::Call& call : preview.report->calls())
            QVERIFY(!call.onMainThread); // cancelled: nothing printed
    }

    void exportWritesEveryPageAndCanStop()
    {
        Preview preview(std::make_unique<FakeReport>(5, 5));
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("out.pdf"));
        QVERIFY(preview.window.exportPdfTo(file));
        QCOMPARE(pdfPages(file), 5);

        const QString stopped = dir.filePath(QStringLiteral("stopped.pdf"));
        // The callback is asked as the pages progress and stops the export by returning false,
        // here once two of the five are done. A stopped export returns false and leaves no file.
        QVERIFY(!quorrel::PreviewExport::writePdf(*preview.report, stopped,
                                                  [](int done, int) { return done < 2; }));
        QVERIFY(!QFile::exists(stopped));

        // The name is the report's title and the date as year, month and day without separators.
        // The date is passed in, so the result doesn't depend on the clock.
        QCOMPARE(quorrel::PreviewExport::defaultFileName(*preview.report, QDate(2026, 12, 15)),
                 QStringLiteral("郵遞標籤-20261215.pdf"));
    }

    // A long export says how far it is and how long it will take; 取消 stops it at once and
    // leaves no file, finished or not.
    void longExportTellsTimeLeftAndCanBeCancelled()
    {
        auto fake = std::make_unique<FakeReport>(1000, 1000);
        fake->setPrintDelay(10); // ten seconds for every page
        Preview preview(std::move(fake));
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("long.pdf"));
        QStringList labels;
        // exportPdfTo() doesn't return until the export ends, so a timer plays the operator: it
        // fires in the events handled during the export, reads the progress dialog and presses its
        // button.
        QTimer operatorEye;
        connect(&operatorEye, &QTimer::timeout, [&] {
            auto* dialog = qobject_cast<QProgressDialog*>(QApplication::activeModalWidget());
            // The timer may fire before the dialog is up; then there is nothing to read yet.
            if (!dialog || !dialog->isVisible())
                return;
            labels << dialog->labelText();
            // Waits for the first text with an estimate, then cancels. Stopping the timer keeps
            // that text the last in the list and the click a single one.
            if (labels.constLast().contains(QStringLiteral("約剩"))) {
                operatorEye.stop();
                QTest::mouseClick(dialog->findChild<QPushButton*>(), Qt::LeftButton);
            }
        });
        operatorEye.start(50);
        preview.report->forgetCalls();
        QVERIFY(!preview.window.exportPdfTo(file));
        QVERIFY2(!labels.isEmpty() && labels.constLast().contains(QStringLiteral("約剩")),
                 qPrintable(labels.join(QLatin1Char('|'))));
        // Pins the whole wording: a second line with pages done, the total with a thousands
        // separator, and a time in seconds alone, as the full run takes about ten.
        QVERIFY2(QRegularExpression(QStringLiteral("^正在匯出 PDF⋯\n已完成 \\d+ / 1,000 頁，約剩 \\d+ 秒$"))
                     .match(labels.constLast())
                     .hasMatch(),
                 qPrintable(labels.constLast()));
        int painted = 0;
        // Exporting paints on the main thread, so these calls count the exported pages. Fewer than
        // half of the 1,000 shows that cancelling cut the run short.
        for (const FakeReport::Call& call : preview.report->calls())
            painted += call.onMainThread ? 1 : 0;
        QVERIFY2(painted < 500, qPrintable(QString::number(painted)));
        QVERIFY(preview.statusText().contains(QStringLiteral("PDF 未匯出。")));
        // Hidden files are listed as well, so a partial file left under a dotted name would also
        // fail the check.
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList());
    }

    void timeLeftIsWordedForTheOperator_data()
    {
        // The columns are qint64, and Qt Test demands the exact type in each row, hence the casts
        // on every number.
        QTest::addColumn<qint64>("done");
        QTest::addColumn<qint64>("total");
        QTest::addColumn<qint64>("elapsedMs");
        QTest::addColumn<QString>("text");
        QTest::newRow("nothing done yet") << qint64(0) << qint64(100) << qint64(5000) << QString();
        // A tenth is done, but after only 900 ms; no estimate is given that early.
        QTest::newRow("too early to tell") << qint64(10) << qint64(100) << qint64(900) << QString();
        QTest::newRow("all done") << qint64(100) << qint64(100) << qint64(5000) << QString();
        // Half took 2000 ms, so the other half should take 2000 x 50 / 50 = 2000 ms, or 2 seconds.
        QTest::newRow("seconds") << qint64(50) << qint64(100) << qint64(2000) << QStringLiteral("約剩 2 秒");
        // One page left at 3000 / 999 ms is about 3 ms, which is worded as 1 second and not as 0.
        QTest::newRow("under a second")
            << qint64(999) << qint64(1000) << qint64(3000) << QStringLiteral("約剩 1 秒");
        // 10000 ms for 10 leaves 90 x 1000 = 90000 ms, or 1 minute 30 seconds.
        QTest::newRow("minutes and seconds")
            << qint64(10) << qint64(100) << qint64(10000) << QStringLiteral("約剩 1 分 30 秒");
        // 99 left at 20 seconds each make 1980 seconds, exactly 33 minutes, so no seconds are
        // named.
        QTest::newRow("minutes") << qint64(1) << qint64(100) << qint64(20000) << QStringLiteral("約剩 33 分");
        // 99 left at one minute each make 99 minutes, or 1 hour 39.
        QTest::newRow("hours") << qint64(1) << qint64(100) << qint64(60000)
                               << QStringLiteral("約剩 1 小時 39 分");
    }

    void timeLeftIsWordedForTheOperator()
    {
        QFETCH(qint64, done);
        QFETCH(qint64, total);
        QFETCH(qint64, elapsedMs);
        QFETCH(QString, text);
        QCOMPARE(quorrel::RunProgress::timeLeft(done, total, elapsedMs), text);
    }

    void ctrlEExportsUnderTheSuggestedName()
    {
        Preview preview(std::make_unique<FakeReport>(3, 3));
        QTemporaryDir dir;
        const QString name = quorrel::PreviewExport::defaultFileName(*preview.report, QDate::currentDate());
        QString suggested;
        // Called with the modal widget while keyClick() is still inside the file dialog. Widgets
        // other than a file dialog are passed over.
        ModalAnswerer answerer({[&](QWidget* modal) {
            auto* dialog = qobject_cast<QFileDialog*>(modal);
            if (!dialog)
                return;
            // Read before the directory changes, so it is the path as the window proposed it; the
            // test compares only its last part.
            suggested = dialog->selectedFiles().value(0);
            dialog->setDirectory(dir.path()); // the name stays as suggested
            // accept() is protected in QFileDialog, so it is invoked by name through the
            // meta-object.
            QMetaObject::invokeMethod(dialog, "accept");
        }});
        QTest::keyClick(preview.view(), Qt::Key_E, Qt::ControlModifier);
        QVERIFY2(suggested.endsWith(QLatin1Char('/') + name), qPrintable(suggested));
        QCOMPARE(pdfPages(dir.filePath(name)), 3);
        QVERIFY(preview.statusText().contains(QStringLiteral("已匯出")));
    }

    void calibrationDialogStoresWhatIsEntered()
    {
        // Saved before the dialog is built, which has to start from the stored values.
        PrinterCalibration::save(QStringLiteral("Counter"), PrinterCalibration{QPointF(0.5, 0.5), 1.0});
        quorrel::CalibrationDialog dialog(QStringLiteral("Counter"));
        const QList<QDoubleSpinBox*> boxes = dialog.findChildren<QDoubleSpinBox*>();
        // The boxes are addressed by position: horizontal offset, vertical offset, then the scale
        // in per cent.
        QCOMPARE(boxes.size(), 3);
        QCOMPARE(boxes.at(0)->value(), 0.5); // what was kept for this printer
        auto type = [](QDoubleSpinBox* box, const QString& text) {
            box->selectAll();
            QTest::keyClicks(box, text);
        };
        type(boxes.at(0), QStringLiteral("-1.2"));
        type(boxes.at(1), QStringLiteral("0.8"));
        type(boxes.at(2), QStringLiteral("99.5"));
        // Accepting right after typing must also take the last box, which never got a Return.
        dialog.accept();
        const PrinterCalibration stored = PrinterCalibration::load(QStringLiteral("Counter"));
        QCOMPARE(stored.offsetMm, QPointF(-1.2, 0.8));
        // The operator enters per cent and the store keeps a factor: 99.5 becomes 0.995.
        QCOMPARE(stored.scale, 0.995);
        QVERIFY(PrinterCalibration::load(QStringLiteral("Office")).isIdentity());
    }

    void templateEditsAreReloaded()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("Kovrin1.rtm"));
        // Writes the template the way a reload will meet it in practice. The old file is removed
        // first, because QFile::rename() refuses to overwrite an existing one.
        auto write = [&](const QByteArray& text) {
            // As editors do: a new file renamed over the old one.
            QFile file(path + QStringLiteral(".new"));
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(text);
            file.close();
            QFile::remove(path);
            QVERIFY(QFile::rename(file.fileName(), path));
        };
        write("pages=3\ncaption=first\n");
        Preview preview(std::make_unique<FakeReport>(3, 3, path));
        QVERIFY(preview.waitShown(0));

        write("pages=7\ncaption=second\n");
        // The change is noticed through the event loop some time after the write, hence the
        // polling up to the new page count.
        QTRY_COMPARE(preview.view()->pageCount(), 7);
        QCOMPARE(preview.report->caption(), QStringLiteral("second"));
        QVERIFY(preview.statusText().contains(QStringLiteral("7 頁")));
        QVERIFY(preview.waitShown(0));

        // The second line can't be read. The error names its place, and the page count given in
        // the first line must not be taken over either: 7 stays, not 2.
        write("pages=2\nbroken\n");
        QTRY_VERIFY(preview.statusText().contains(QStringLiteral("line 2, column 1")));
        QVERIFY(preview.statusText().contains(QStringLiteral("仍顯示上次的版面")));
        QCOMPARE(preview.view()->pageCount(), 7);
        QCOMPARE(preview.report->caption(), QStringLiteral("second"));

        // Mended again: the watch survived the replaced files.
        write("pages=4\ncaption=third\n");
        QTRY_COMPARE(preview.view()->pageCount(), 4);
        QVERIFY(preview.statusText().contains(QStringLiteral("已重新載入")));
    }

    void tileCacheDropsTheLeastRecentlyUsed()
    {
        QImage tile(QSize(16, 16), QImage::Format_RGB32); // 1 KiB
        // Room for exactly three tiles: 16 x 16 pixels of 4 bytes are 1024 bytes each, 3072 in
        // all.
        quorrel::TileCache cache(3 * tile.sizeInBytes());
        for (int page = 0; page < 3; ++page)
            cache.insert({page, 0, 0}, tile);
        // find() counts as a use, so after it the order from oldest to newest is 1, 2, 0, and the
        // fourth tile pushes out page 1.
        QVERIFY(cache.find({0, 0, 0})); // page 0 is used again: page 1 is now the oldest
        cache.insert({3, 0, 0}, tile);
        QCOMPARE(cache.count(), 3);
        QVERIFY(!cache.contains({1, 0, 0}));
        QVERIFY(cache.contains({0, 0, 0}) && cache.contains({2, 0, 0}) && cache.contains({3, 0, 0}));
        // Lowering the budget drops tiles at once, not at the next insert. With room for one, the
        // newest, page 3, stays.
        cache.setBudget(tile.sizeInBytes());
        QCOMPARE(cache.count(), 1);
        QVERIFY(cache.contains({3, 0, 0}));
        QCOMPARE(cache.bytes(), tile.sizeInBytes());
    }

    void calibrationPageHasItsMarks()
    {
        QImage image(QSize(827, 1170), QImage::Format_RGB32); // A4 at 100 dpi
        // 3937 dots per metre are 100 per inch, which makes 210 mm about 827 pixels. Set before
        // the painter opens, so that it works at this resolution.
        image.setDotsPerMeterX(3937);
        image.setDotsPerMeterY(3937);
        image.fill(Qt::white);
        QPainter painter(&image);
        quorrel::CalibrationPage::paint(painter, QSizeF(210, 297));
        painter.end();
        const qreal pxPerMm = 3937 / 1000.0;
        auto dark = [&](QPointF mm) { // anything drawn within a pixel of the spot
            const QPoint at = (mm * pxPerMm).toPoint();
            // Takes the darkest of the 3 x 3 pixels around the spot, which allows for rounding:
            // 100 mm fall on 393.7 pixels. The limit of 160 lets a thin line softened to grey
            // still count as drawn.
            int least = 255;
            for (int dx = -1; dx <= 1; ++dx)
                for (int dy = -1; dy <= 1; ++dy)
                    least = std::min(least, qGray(image.pixel(at + QPoint(dx, dy))));
            return least < 160;
        };
        // Each mark must reach 5 mm to the right and 5 mm up from its centre, while the diagonal
        // spot stays white: a cross and not a filled patch.
        for (const QPointF& centre : quorrel::CalibrationPage::crosshairs(QSizeF(210, 297))) {
            QVERIFY2(dark(centre + QPointF(5, 0)) && dark(centre + QPointF(0, -5)),
                     qPrintable(QString::number(centre.x())));
            QVERIFY(!dark(centre + QPointF(5, 5)));
        }
        const QPointF ruler = quorrel::CalibrationPage::kRulerOrigin;
        // Measures from the ruler's origin, 2 mm above its line, where the ticks stand.
        QVERIFY(dark(ruler + QPointF(100, -2)));  // the tick at 100 mm
        QVERIFY(!dark(ruler + QPointF(102, -2))); // and nothing past it
    }
};

// Supplies main() with a QApplication and runs the slots. The .moc file has to be included here
// because the Q_OBJECT class is defined in a source file and not in a header.
QTEST_MAIN(tst_PreviewWindow)
#include "tst_previewwindow.moc"
