// preview_bench: the report preview window: the time from the report being opened, as
// ShowPreview opens it, to its first page on the screen, and the peak memory of the preview over
// what the process held before it.
//
// Each run is a process of its own (this program started again with --task preview), so that
// its peak memory is the preview's. With --template, --data and --store it previews what the
// report engine reads from those files (bench/run.sh: the shipped layouts over the list the
// print hand-off wrote); its anchor, in the same run, is a plain program reading the columns
// the template names from the data file and sorting them (a process of its own, --task
// read-sort), plus one page painted into an image of the size the window shows it at.
// Otherwise a label report of its own (10,000 labels, 3 x 8 on A4), whose anchor is that one
// page painted.

#include "BenchMain.h"
#include "BenchReport.h"
#include "ChildRun.h"
#include "LabelSheetReport.h"
#include "PlainAnchor.h"
#include "ProcessUsage.h"

#include "quorrel/engine/ProcessMemory.h"
#include "quorrel/preview/PageView.h"
#include "quorrel/preview/PreviewWindow.h"

#include <QApplication>
#include <QComboBox>
#include <QCommandLineParser>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QPainter>
#include <QTest>
#include <QTextStream>
#include <QThread>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <cstdlib>

using BenchMain::giveUp;
using BenchReport::line;
using ChildRun::Figures;

namespace {

constexpr double kFirstPageGoalMs = 100;    // the benchmark's own label report
constexpr double kFirstPageGoalRatio = 1.5; // a template's report, against the plain program
constexpr double kMemoryGoalMb = 60;

/// Waits until the page in the middle of the view is wholly on the screen.
void settle(const quorrel::PageView* view)
{
    if (!QTest::qWaitFor([view] { return view->isPageShown(view->currentPage()); }, 10000))
        giveUp(QStringLiteral("page %1 did not come up within 10 s").arg(view->currentPage() + 1));
}

std::unique_ptr<quorrel::Report> openReport(const QCommandLineParser& parser)
{
    if (parser.isSet(QStringLiteral("template"))) {
        quorrel::Report::Sources sources;
        sources.templatePath = parser.value(QStringLiteral("template"));
        sources.dataPath = parser.value(QStringLiteral("data"));
        sources.storePath = parser.value(QStringLiteral("store"));
        return quorrel::Report::open(sources);
    }
    return std::make_unique<LabelSheetReport>(std::max(1, parser.value(QStringLiteral("labels")).toInt()));
}

int runPreviewTask(int argc, char** argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("preview_bench"));
    const QCommandLineParser& parser = BenchMain::parse(app);

    // The program as it stands when it calls the previewer: its window on the screen.
    QMainWindow program;
    program.setWindowTitle(QStringLiteral("客戶資料"));
    // Its own Chinese texts, in the controls it is made of, as the program shows them.
    auto* controls = new QWidget(&program);
    auto* layout = new QVBoxLayout(controls);
    layout->addWidget(new QLabel(
        QStringLiteral("列印：大宗郵件　郵遞標籤　信封(一)　信封(二)　回郵信封　外加格式"), controls));
    layout->addWidget(new QLineEdit(QStringLiteral("備註"), controls));
    layout->addWidget(new QComboBox(controls));
    program.setCentralWidget(controls);
    program.resize(1024, 768);
    program.show();
    if (!QTest::qWaitForWindowExposed(&program))
        giveUp(QStringLiteral("the stand-in program window did not come up"));
    const double before = double(ProcessUsage::resident());

    Figures figures;
    {
        QElapsedTimer clock;
        clock.start();
        std::unique_ptr<quorrel::Report> report;
        try {
            report = openReport(parser);
        } catch (const quorrel::Error& e) {
            giveUp(e.message());
        }
        const double opened = clock.nsecsElapsed() / 1e6;
        quorrel::ProcessMemory::returnLargeBlocks(); // as ShowPreview does once the report is open
        const quorrel::Report& pages = *report;
        quorrel::PreviewWindow window(std::move(report), &program);
        quorrel::PageView* view = window.pageView();
        bool shown = false;
        double firstPage = 0;
        QObject::connect(view, &quorrel::PageView::pageShown, &window, [&](int page) {
            if (page == 0 && !shown) {
                shown = true;
                firstPage = clock.nsecsElapsed() / 1e6;
            }
        });
        // The previewer runs the window's own event loop, which takes each finished piece of a
        // page as it comes; QTest::qWaitFor would sleep 10 ms between its turns and add that.
        QEventLoop loop;
        QObject::connect(view, &quorrel::PageView::pageShown, &loop, [&] {
            if (shown)
                loop.quit();
        });
        QTimer::singleShot(10000, &loop, &QEventLoop::quit);
        window.open();
        if (!shown)
            loop.exec();
        if (!shown)
            giveUp(QStringLiteral("the first page did not come up within 10 s"));
        figures[QStringLiteral("open_ms")] = opened;
        figures[QStringLiteral("first_page_ms")] = firstPage;
        figures[QStringLiteral("pages")] = view->pageCount();

        // An operator's look around: a few pages on, the largest zoom, the last page, whole pages.
        for (int i = 0; i < 10; ++i) {
            QTest::keyClick(view, Qt::Key_PageDown);
            settle(view);
        }
        view->setZoomPercent(quorrel::PageView::kMaxZoomPercent);
        settle(view);
        QTest::keyClick(view, Qt::Key_End);
        settle(view);
        view->setZoomMode(quorrel::PageView::ZoomMode::WholePage);
        settle(view);
        figures[QStringLiteral("peak_over_mb")] = (double(ProcessUsage::peakResident()) - before) / 1e6;

        // The anchor: the first page painted into an image of the size it is shown at, each
        // time on a new thread, whose font caches are as cold as a fresh worker's.
        view->setZoomMode(quorrel::PageView::ZoomMode::FitWidth);
        const QSize size = view->pageRect(0).size();
        const qreal pageWidthMm = pages.pageLayout().fullRect(QPageLayout::Millimeter).width();
        QList<double> paints;
        for (int i = 0; i < 5; ++i) {
            double elapsed = 0;
            std::unique_ptr<QThread> thread(QThread::create([&] {
                QElapsedTimer paint;
                paint.start();
                QImage image(size, QImage::Format_RGB32);
                image.fill(Qt::white);
                const int dotsPerMeter = qRound(size.width() / pageWidthMm * 1000);
                image.setDotsPerMeterX(dotsPerMeter);
                image.setDotsPerMeterY(dotsPerMeter);
                QPainter painter(&image);
                painter.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing);
                pages.paintPage(painter, 0);
                painter.end();
                elapsed = paint.nsecsElapsed() / 1e6;
            }));
            thread->start();
            thread->wait();
            paints << elapsed;
        }
        figures[QStringLiteral("anchor_paint_ms")] = BenchReport::median(paints);
        window.reject();
    }
    ChildRun::report(figures);
    return 0;
}

/// The anchor's other part, a process of its own, as a plain program runs: what it reads and
/// sorts before its first page.
int runReadSortTask(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QCommandLineParser& parser = BenchMain::parse(app);
    const PlainAnchor::Plan plan = PlainAnchor::planFor(parser.value(QStringLiteral("template")));
    QList<double> reads;
    for (int i = 0; i < 3; ++i)
        reads << PlainAnchor::readAndSort(parser.value(QStringLiteral("data")), plan) * 1000;
    ChildRun::report({{QStringLiteral("anchor_read_sort_ms"), BenchReport::median(reads)}});
    return 0;
}

int runBenchmarks(const QCommandLineParser& parser)
{
    const int repeat = std::max(1, parser.value(QStringLiteral("repeat")).toInt());
    QStringList args{QStringLiteral("--task"), QStringLiteral("preview")};
    for (const char* option : {"labels", "template", "data", "store"}) {
        const QString name = QLatin1String(option);
        if (parser.isSet(name))
            args << QStringLiteral("--") + name << parser.value(name);
    }
    QProcessEnvironment offscreen;
    offscreen.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));

    QList<double> open, first, paint, readSort, memory;
    double pages = 0;
    for (int i = 0; i < repeat; ++i) {
        const Figures figures = ChildRun::run(args, offscreen);
        open << figures.value(QStringLiteral("open_ms"));
        first << figures.value(QStringLiteral("first_page_ms"));
        paint << figures.value(QStringLiteral("anchor_paint_ms"));
        if (parser.isSet(QStringLiteral("template")))
            readSort << ChildRun::run({QStringLiteral("--task"), QStringLiteral("read-sort"),
                                       QStringLiteral("--template"), parser.value(QStringLiteral("template")),
                                       QStringLiteral("--data"), parser.value(QStringLiteral("data"))})
                            .value(QStringLiteral("anchor_read_sort_ms"));
        memory << figures.value(QStringLiteral("peak_over_mb"));
        pages = figures.value(QStringLiteral("pages"));
    }
    const double firstMs = BenchReport::median(first);
    const double paintMs = BenchReport::median(paint);
    const double readSortMs = BenchReport::median(readSort);
    const double anchorMs = paintMs + readSortMs;
    const double memoryMb = BenchReport::median(memory);
    line(QStringLiteral("preview: %1, %2 pages, median of %3 runs (%4)")
             .arg(parser.isSet(QStringLiteral("template"))
                      ? parser.value(QStringLiteral("template"))
                      : QStringLiteral("%1 labels, the benchmark's own label report")
                            .arg(parser.value(QStringLiteral("labels"))))
             .arg(pages)
             .arg(repeat)
             .arg(QStringLiteral("offscreen")));
    line(QStringLiteral("  report opened in                 %1")
             .arg(BenchReport::milliseconds(BenchReport::median(open) / 1000)));
    const double ratio = firstMs / std::max(anchorMs, 0.001);
    if (parser.isSet(QStringLiteral("template"))) {
        line(QStringLiteral("  first page on screen             %1")
                 .arg(BenchReport::milliseconds(firstMs / 1000)));
        line(QStringLiteral("  anchor: a plain program reading the template's columns and sorting %1"
                            " + one page into an image %2 = %3")
                 .arg(BenchReport::milliseconds(readSortMs / 1000), BenchReport::milliseconds(paintMs / 1000),
                      BenchReport::milliseconds(anchorMs / 1000)));
        line(QStringLiteral("  first page / anchor              %1   %2")
                 .arg(BenchReport::ratio(ratio), BenchReport::goal(ratio, kFirstPageGoalRatio)));
    } else {
        line(QStringLiteral("  first page on screen             %1   %2")
                 .arg(BenchReport::milliseconds(firstMs / 1000),
                      BenchReport::goal(firstMs, kFirstPageGoalMs)));
        line(QStringLiteral("  anchor: one page into an image on a new thread %1   first page / anchor %2")
                 .arg(BenchReport::milliseconds(anchorMs / 1000), BenchReport::ratio(ratio)));
    }
    line(QStringLiteral("  peak memory over the program's   %1 MB   %2")
             .arg(memoryMb, 0, 'f', 1)
             .arg(BenchReport::goal(memoryMb, kMemoryGoalMb)));
    return 0;
}

} // namespace

int main(int argc, char* argv[])
{
    return BenchMain::main(
        argc, argv,
        {.name = QStringLiteral("preview_bench"),
         .description = QStringLiteral("Times the preview window's first page and its peak memory."),
         .options =
             {
                 {QStringLiteral("task"), QStringLiteral("internal: run one measurement"),
                  QStringLiteral("name")},
                 {QStringLiteral("labels"), QStringLiteral("labels in the report (default 10000)"),
                  QStringLiteral("n"), QStringLiteral("10000")},
                 {QStringLiteral("repeat"), QStringLiteral("runs, each a process of its own (default 5)"),
                  QStringLiteral("n"), QStringLiteral("5")},
                 {QStringLiteral("template"), QStringLiteral("a label template for the report engine"),
                  QStringLiteral("file")},
                 {QStringLiteral("data"), QStringLiteral("the customers' data file"), QStringLiteral("file")},
                 {QStringLiteral("store"), QStringLiteral("the store's data file"), QStringLiteral("file")},
             },
         .run = runBenchmarks,
         .ownApplicationTasks = {{QStringLiteral("preview"), runPreviewTask},
                                 {QStringLiteral("read-sort"), runReadSortTask}}});
}
