// layouts_bench: the shipped layouts over every demo customer, as the operator gets them.
//
// The whole click: in the program's window in-process (view "全部", a layout chosen), from the
// press on "列印" to the first page painted in the real previewer, which the program loads from
// this benchmark's own folder (bench/layouts/, beside the driver library and the layouts). Its
// anchor, in the same run: a bare SQLite insert of the same rows plus a plain program reading
// the layout's columns from the temp.cds the click wrote, sorting them and painting one page.
//
// Whole PDF jobs: quorrel-render --pdf over that temp.cds, all pages and the first tenth of them,
// with the peak memory of each (flat: independent of the page count), beside a bare QPdfWriter
// program drawing the same columns; with --queue the same jobs printed to a print queue as the
// preview prints them. Each measurement is a process of its own.
// The preview's first page per layout is preview_bench's (bench/run.sh runs it over the same
// files). Embedded engine.

#include "BareInsert.h"
#include "BenchMain.h"
#include "BenchReport.h"
#include "BenchSettings.h"
#include "ChildRun.h"
#include "PlainAnchor.h"
#include "ProcessUsage.h"
#include "WindowTask.h"

#include "app/FrmKovrin.h"
#include "app/Startup.h"
#include "core/Exception.h"
#include "data/CustomerList.h"
#include "dataset/ClientDataSet.h"
#include "dbx/SqlConnection.h"
#include "quorrel/engine/ProcessMemory.h"
#include "quorrel/engine/Report.h"
#include "quorrel/preview/ReportPrinter.h"
#include "shell/Application.h"
#include "shell/RadioGroup.h"
#include "shell/SpeedButton.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QDialog>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QMessageBox>
#include <QPainter>
#include <QPrinter>
#include <QProcess>
#include <QRadioButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <ctime>
#include <memory>

using BenchMain::giveUp;
using BenchReport::line;
using ChildRun::Figures;

namespace {

constexpr double kClickGoal = 1.3;       // times (bare insert + anchor)
constexpr double kPdfGoal = 1.5;         // times the bare QPdfWriter program
constexpr double kFlatMemoryGoal = 1.15; // peak for all pages / peak for the first tenth

qint64 monotonicNanoseconds()
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return qint64(now.tv_sec) * 1000000000LL + now.tv_nsec;
}

QString programFolder()
{
    return QCoreApplication::applicationDirPath() + QLatin1Char('/');
}

QString layoutPath(int layout)
{
    return programFolder() + QStringLiteral("rtm/Kovrin%1.rtm").arg(layout);
}

// The whole click -------------------------------------------------------------------------------

/// Notes when the previewer's page view has shown its first page, and closes the preview then.
/// The previewer is a library of its own, with its own copy of the view's class: the view is
/// found by its class name and its signal by its signature.
class FirstPageWatch : public QObject
{
public:
    qint64 shownAt() const { return m_shownAt; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (!m_spy && event->type() == QEvent::Polish && watched->isWidgetType() &&
            qstrcmp(watched->metaObject()->className(), "quorrel::PageView") == 0)
            m_spy = std::make_unique<QSignalSpy>(watched, SIGNAL(pageShown(int)));
        const auto firstPageShown = [this] {
            return std::any_of(m_spy->cbegin(), m_spy->cend(),
                               [](const QList<QVariant>& shown) { return shown.value(0).toInt() == 0; });
        };
        if (m_spy && m_shownAt == 0 && firstPageShown()) {
            m_shownAt = monotonicNanoseconds();
            QTimer::singleShot(0, qApp, [] {
                if (auto* preview = qobject_cast<QDialog*>(QApplication::activeModalWidget()))
                    preview->reject();
            });
        }
        return false;
    }

private:
    std::unique_ptr<QSignalSpy> m_spy;
    qint64 m_shownAt = 0;
};

int runClickTask(int argc, char** argv)
{
    kovrin::Application app(argc, argv);
    const QCommandLineParser& parser = BenchMain::parse(app);
    const int layout = parser.value(QStringLiteral("layout")).toInt();
    // A message box would wait for ever; the preview itself is the one dialog expected.
    auto* boxes = new QTimer(&app);
    QObject::connect(boxes, &QTimer::timeout, [] {
        if (const auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget()))
            giveUp(QStringLiteral("the program showed \"%1\": %2").arg(box->windowTitle(), box->text()));
    });
    boxes->start(100);
    QTimer::singleShot(5 * 60 * 1000, &app,
                       [] { giveUp(QStringLiteral("the preview did not show a page")); });

    FirstPageWatch watch;
    app.installEventFilter(&watch);
    Figures figures;
    const int exitCode = runMainWindow([&] {
        auto window = std::make_unique<TFormKovrin>();
        QTimer::singleShot(0, window.get(), [w = window.get(), &figures, &watch, layout] {
            WindowTask::viewItem(*w, QStringLiteral("全部"))->click();
            auto* layouts = w->findChild<kovrin::RadioGroup*>(QStringLiteral("RadioGroup2"));
            auto* button = w->findChild<kovrin::SpeedButton*>(QStringLiteral("SpeedButton1"));
            auto* customers = w->findChild<ds::ClientDataSet*>(QStringLiteral("CDS_Cust"));
            if (!layouts || !button || !customers)
                giveUp(QStringLiteral("the window has no RadioGroup2, SpeedButton1 or CDS_Cust"));
            layouts->setItemIndex(layout);
            const qint64 clicked = monotonicNanoseconds();
            QTest::mouseClick(button, Qt::LeftButton); // returns when the preview is closed
            if (watch.shownAt() == 0)
                giveUp(QStringLiteral("the preview was closed before it showed its first page"));
            figures[QStringLiteral("click")] = double(watch.shownAt() - clicked) / 1e9;
            figures[QStringLiteral("rows")] = customers->rowCount();
            w->close();
        });
        return window;
    });
    if (exitCode != 0 || figures.isEmpty())
        giveUp(QStringLiteral("the window ended before it was measured"));
    ChildRun::report(figures);
    return 0;
}

/// One page painted into an image as wide as the preview shows it, on a new thread as the
/// preview paints; the median of three, in milliseconds.
double pagePaintMs(const quorrel::Report& report)
{
    constexpr int kWidth = 960;
    const QSizeF paper = report.pageLayout().fullRect(QPageLayout::Millimeter).size();
    const QSize size(kWidth, qRound(kWidth * paper.height() / paper.width()));
    QList<double> paints;
    for (int i = 0; i < 3; ++i) {
        double elapsed = 0;
        std::unique_ptr<QThread> thread(QThread::create([&] {
            QElapsedTimer paint;
            paint.start();
            QImage image(size, QImage::Format_RGB32);
            image.fill(Qt::white);
            const int dotsPerMeter = qRound(kWidth / paper.width() * 1000);
            image.setDotsPerMeterX(dotsPerMeter);
            image.setDotsPerMeterY(dotsPerMeter);
            QPainter painter(&image);
            report.paintPage(painter, 0);
            painter.end();
            elapsed = double(paint.nsecsElapsed()) / 1e6;
        }));
        thread->start();
        thread->wait();
        paints << elapsed;
    }
    return BenchReport::median(paints);
}

// Whole PDF jobs --------------------------------------------------------------------------------

/// quorrel-render --pdf, a process of its own: its seconds and peak memory.
int runRenderTask(const QCommandLineParser& parser)
{
    QStringList arguments{QStringLiteral("--template"), parser.value(QStringLiteral("template")),
                          QStringLiteral("--data"),     parser.value(QStringLiteral("data")),
                          QStringLiteral("--store"),    parser.value(QStringLiteral("store")),
                          QStringLiteral("--pdf"),      parser.value(QStringLiteral("pdf"))};
    if (parser.isSet(QStringLiteral("pages")))
        arguments << QStringLiteral("--pages") << parser.value(QStringLiteral("pages"));
    QProcess render;
    render.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    QElapsedTimer timer;
    timer.start();
    render.start(QStringLiteral(KOVRIN_QUORREL_RENDER), arguments);
    if (!render.waitForFinished(-1) || render.exitStatus() != QProcess::NormalExit || render.exitCode() != 0)
        giveUp(QStringLiteral("quorrel-render failed: %1").arg(QString::fromLocal8Bit(render.readAll())));
    ChildRun::report({{QStringLiteral("seconds"), double(timer.nsecsElapsed()) / 1e9},
                      {QStringLiteral("peak_mb"), double(ProcessUsage::peakOfChildren()) / 1e6}});
    return 0;
}

/// The bare QPdfWriter program, a process of its own: its seconds and peak memory. As a plain
/// program would run, or with quorrel-render's allocator settings, which tells what the page
/// loop and the mending cost beyond the writer's own work.
int barePdfTask(int argc, char** argv, bool keepHeapTop)
{
    if (keepHeapTop)
        quorrel::ProcessMemory::keepHeapTop();
    QGuiApplication app(argc, argv);
    const QCommandLineParser& parser = BenchMain::parse(app);
    const double before = double(ProcessUsage::resident());
    int pages = 0;
    const double seconds = PlainAnchor::barePdf(
        parser.value(QStringLiteral("data")), PlainAnchor::planFor(parser.value(QStringLiteral("template"))),
        parser.value(QStringLiteral("pdf")), &pages);
    ChildRun::report({{QStringLiteral("seconds"), seconds},
                      {QStringLiteral("peak_mb"), double(ProcessUsage::peakResident()) / 1e6},
                      {QStringLiteral("peak_over_mb"), (double(ProcessUsage::peakResident()) - before) / 1e6},
                      {QStringLiteral("pages"), pages}});
    return 0;
}

int runBarePdfTask(int argc, char** argv)
{
    return barePdfTask(argc, argv, false);
}

int runBarePdfHeapKeptTask(int argc, char** argv)
{
    return barePdfTask(argc, argv, true);
}

/// Printing to the print queue --queue as the preview prints, a process of its own: every page,
/// or the --pages range, from opening the report to the job handed to the queue; its seconds
/// and peak memory.
int runPrintTask(int argc, char** argv)
{
    QGuiApplication app(argc, argv);
    const QCommandLineParser& parser = BenchMain::parse(app);
    QElapsedTimer timer;
    timer.start();
    const auto report = quorrel::Report::open({parser.value(QStringLiteral("template")),
                                               parser.value(QStringLiteral("data")),
                                               parser.value(QStringLiteral("store")),
                                               {}});
    quorrel::ProcessMemory::returnLargeBlocks(); // as ShowPreview does once the report is open
    QPrinter printer(QPrinter::HighResolution);
    printer.setPrinterName(parser.value(QStringLiteral("queue")));
    if (!printer.isValid() || printer.outputFormat() != QPrinter::NativeFormat)
        giveUp(QStringLiteral("no print queue %1").arg(parser.value(QStringLiteral("queue"))));
    quorrel::ReportPrinter::prepare(printer, *report);
    report->completeLayout();
    int last = report->pageCount();
    if (parser.isSet(QStringLiteral("pages")))
        last = std::min(last, parser.value(QStringLiteral("pages")).section(QLatin1Char('-'), 1).toInt());
    QList<int> pages;
    for (int page = 0; page < last; ++page)
        pages << page;
    if (!quorrel::ReportPrinter::print(*report, printer, pages, quorrel::PaintOptions{false, {}, 1.0}, {}))
        giveUp(QStringLiteral("printing stopped"));
    ChildRun::report({{QStringLiteral("seconds"), double(timer.nsecsElapsed()) / 1e9},
                      {QStringLiteral("peak_mb"), double(ProcessUsage::peakResident()) / 1e6}});
    return 0;
}

// The benchmark ---------------------------------------------------------------------------------

QList<int> layoutsOf(const QCommandLineParser& parser)
{
    QList<int> layouts;
    for (const QString& item : parser.value(QStringLiteral("layouts")).split(QLatin1Char(','))) {
        bool ok = false;
        const int layout = item.trimmed().toInt(&ok);
        if (!ok || !QFile::exists(layoutPath(layout)))
            throw kovrin::Exception(
                QStringLiteral("--layouts: no layout %1 in %2rtm/").arg(item, programFolder()));
        layouts << layout;
    }
    return layouts;
}

/// Every customer row, read once for the bare inserts; the database is closed again, as the
/// program run for each click opens it with the embedded engine, which one process holds at a
/// time.
BareRows customerRows(const BenchSettings& settings)
{
    dbx::SqlConnection connection(QStringLiteral("SQLConnection1"));
    BenchSettings::configure(connection, settings.settingsDir());
    connection.open();
    CustomerList customerList(&connection);
    ds::ClientDataSet* list = customerList.dataSet();
    list->open();
    BareRows rows = bareRowsOf(*list);
    list->close();
    connection.close();
    return rows;
}

void measureClicks(const QCommandLineParser& parser, const QList<int>& layouts, BenchSettings& settings,
                   const QTemporaryDir& scratch)
{
    const int repeat = std::max(1, parser.value(QStringLiteral("repeat")).toInt());
    const BareRows customers = customerRows(settings);
    const QString bare = scratch.filePath(QStringLiteral("bare.sqlite"));
    if (!settings.registerPerUser())
        throw kovrin::Exception(settings.error());
    QProcessEnvironment environment;
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), settings.configHome());
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));

    line(
        QStringLiteral("The whole click: \"全部\", a layout, the press on \"列印\" to the first page painted "
                       "in the preview; %1 runs, each beside its own anchor (a bare insert of every "
                       "customer row, reading and sorting the list the click wrote), medians")
            .arg(repeat));
    for (const int layout : layouts) {
        const QString data = programFolder() + QStringLiteral("temp.cds");
        const PlainAnchor::Plan plan = PlainAnchor::planFor(layoutPath(layout));
        // Each click runs between the parts of its anchor, so that a machine whose speed
        // drifts over the minutes of a run moves both alike.
        QList<double> clicks, inserts, reads, anchoredClicks;
        double rows = 0;
        for (int i = 0; i < repeat; ++i) {
            inserts << bareInsert(customers, bare);
            const Figures run = ChildRun::run({QStringLiteral("--task"), QStringLiteral("click"),
                                               QStringLiteral("--layout"), QString::number(layout)},
                                              environment);
            clicks << run.value(QStringLiteral("click"));
            rows = run.value(QStringLiteral("rows"));
            reads << PlainAnchor::readAndSort(data, plan);
        }
        const auto report = quorrel::Report::open(
            {layoutPath(layout), data, programFolder() + QStringLiteral("temp2.cds"), {}});
        const double paint = pagePaintMs(*report) / 1000;
        for (int i = 0; i < repeat; ++i)
            anchoredClicks << clicks[i] / (inserts[i] + reads[i] + paint);
        const double ratio = BenchReport::median(anchoredClicks);
        const double insert = BenchReport::median(inserts);
        const double read = BenchReport::median(reads);
        line(QStringLiteral("  Kovrin%1 (%2, %3 customers, %4 pages): click %5; anchor: insert %6 + read and "
                            "sort %7 + one page %8 = %9; ratio %10  %11")
                 .arg(layout)
                 .arg(report->title())
                 .arg(rows)
                 .arg(report->pageCount())
                 .arg(BenchReport::seconds(BenchReport::median(clicks)), BenchReport::seconds(insert),
                      BenchReport::seconds(read), BenchReport::seconds(paint),
                      BenchReport::seconds(insert + read + paint), BenchReport::ratio(ratio),
                      BenchReport::goal(ratio, kClickGoal)));
    }
}

void measurePdfJobs(const QList<int>& layouts, const QString& queue, const QTemporaryDir& scratch)
{
    const QString data = programFolder() + QStringLiteral("temp.cds");
    const QString store = programFolder() + QStringLiteral("temp2.cds");
    int rows = 0;
    PlainAnchor::readAndSort(data, {}, &rows);
    const QString pdf = scratch.filePath(QStringLiteral("job.pdf"));

    line(QStringLiteral("Whole PDF jobs: quorrel-render --pdf over the list the click wrote (%1 customers), "
                        "beside a bare QPdfWriter program drawing the same columns; the peak memory of all "
                        "pages against that of the first tenth of them (same customers, same sort)")
             .arg(rows));
    for (const int layout : layouts) {
        const auto job = [&](const QString& task, const QStringList& more = {}) {
            return ChildRun::run(QStringList{QStringLiteral("--task"), task, QStringLiteral("--template"),
                                             layoutPath(layout), QStringLiteral("--data"), data,
                                             QStringLiteral("--store"), store, QStringLiteral("--pdf"), pdf,
                                             QStringLiteral("--queue"), queue} +
                                 more);
        };
        const PlainAnchor::Plan plan = PlainAnchor::planFor(layoutPath(layout));
        const int pages = std::max(1, (rows + plan.recordsPerPage - 1) / plan.recordsPerPage);
        const int tenth = std::max(1, pages / 10);
        const Figures some =
            job(QStringLiteral("render"), {QStringLiteral("--pages"), QStringLiteral("1-%1").arg(tenth)});
        const Figures all = job(QStringLiteral("render"));
        const double size = double(QFileInfo(pdf).size());
        const Figures bare = job(QStringLiteral("bare-pdf"));
        const Figures bareKept = job(QStringLiteral("bare-pdf-heap-kept"));
        const double ratio = all.value(QStringLiteral("seconds")) / bare.value(QStringLiteral("seconds"));
        const double growth = all.value(QStringLiteral("peak_mb")) / some.value(QStringLiteral("peak_mb"));
        line(QStringLiteral("  Kovrin%1: %2 pages, %3 (%4 MB); bare QPdfWriter %5; ratio %6  %7")
                 .arg(layout)
                 .arg(pages)
                 .arg(BenchReport::seconds(all.value(QStringLiteral("seconds"))))
                 .arg(size / 1e6, 0, 'f', 1)
                 .arg(BenchReport::seconds(bare.value(QStringLiteral("seconds"))), BenchReport::ratio(ratio),
                      BenchReport::goal(ratio, kPdfGoal)));
        line(QStringLiteral(
                 "    peak memory: %1 MB for all %2 pages, %3 MB for the first %4 (bare program %5 MB);"
                 " all / tenth %6  %7")
                 .arg(all.value(QStringLiteral("peak_mb")), 0, 'f', 1)
                 .arg(pages)
                 .arg(some.value(QStringLiteral("peak_mb")), 0, 'f', 1)
                 .arg(tenth)
                 .arg(bare.value(QStringLiteral("peak_mb")), 0, 'f', 1)
                 .arg(BenchReport::ratio(growth), BenchReport::goal(growth, kFlatMemoryGoal)));
        line(QStringLiteral(
                 "    bare program with quorrel-render's allocator settings: %1; quorrel-render / that %2"
                 " (what the page loop and the mending add to the writer's own work)")
                 .arg(BenchReport::seconds(bareKept.value(QStringLiteral("seconds"))),
                      BenchReport::ratio(all.value(QStringLiteral("seconds")) /
                                         bareKept.value(QStringLiteral("seconds")))));
        if (queue.isEmpty())
            continue;
        const Figures printedSome =
            job(QStringLiteral("print"), {QStringLiteral("--pages"), QStringLiteral("1-%1").arg(tenth)});
        const Figures printed = job(QStringLiteral("print"));
        const double printRatio =
            printed.value(QStringLiteral("seconds")) / bare.value(QStringLiteral("seconds"));
        const double printGrowth =
            printed.value(QStringLiteral("peak_mb")) / printedSome.value(QStringLiteral("peak_mb"));
        line(
            QStringLiteral("    printed to the queue %1: %2 to the job handed over; ratio to the bare program"
                           " %3  %4")
                .arg(queue, BenchReport::seconds(printed.value(QStringLiteral("seconds"))),
                     BenchReport::ratio(printRatio), BenchReport::goal(printRatio, kPdfGoal)));
        line(QStringLiteral(
                 "    peak memory printing: %1 MB for all pages, %2 MB for the first %3; all / tenth %4  %5")
                 .arg(printed.value(QStringLiteral("peak_mb")), 0, 'f', 1)
                 .arg(printedSome.value(QStringLiteral("peak_mb")), 0, 'f', 1)
                 .arg(tenth)
                 .arg(BenchReport::ratio(printGrowth), BenchReport::goal(printGrowth, kFlatMemoryGoal)));
    }
}

int runBenchmarks(const QCommandLineParser& parser)
{
    if (parser.value(QStringLiteral("task")) == QLatin1String("render"))
        return runRenderTask(parser);
    const QString database = BenchMain::database(parser);
    const QList<int> layouts = layoutsOf(parser);
    BenchSettings settings(database, QString(), QString());
    if (!settings.isValid())
        throw kovrin::Exception(settings.error());
    QTemporaryDir scratch;
    line(QStringLiteral("Layouts benchmark: the shipped layouts over every customer, embedded engine."));
    measureClicks(parser, layouts, settings, scratch);
    if (!parser.isSet(QStringLiteral("no-pdf")))
        measurePdfJobs(layouts, parser.value(QStringLiteral("queue")), scratch);
    return 0;
}

} // namespace

int main(int argc, char* argv[])
{
    return BenchMain::main(
        argc, argv,
        {.name = QStringLiteral("layouts_bench"),
         .description =
             QStringLiteral("Times the shipped layouts over every customer: the whole click on the "
                            "print button to the first page in the preview, and whole PDF jobs."),
         .options =
             {
                 BenchMain::databaseOption(),
                 {QStringLiteral("layouts"), QStringLiteral("Layouts to measure (default 0,1,3)."),
                  QStringLiteral("list"), QStringLiteral("0,1,3")},
                 {QStringLiteral("repeat"), QStringLiteral("Runs of each click (default 3)."),
                  QStringLiteral("n"), QStringLiteral("3")},
                 {QStringLiteral("no-pdf"), QStringLiteral("Leave out the whole PDF jobs.")},
                 {QStringLiteral("queue"),
                  QStringLiteral("Also print the whole jobs to this print queue (held, not printed)."),
                  QStringLiteral("name")},
                 // Used when the benchmark starts itself for one measurement.
                 {QStringLiteral("task"), QStringLiteral("(internal) One run."), QStringLiteral("name")},
                 {QStringLiteral("layout"), QStringLiteral("(internal) The layout's number."),
                  QStringLiteral("n")},
                 {QStringLiteral("template"), QStringLiteral("(internal) A template."),
                  QStringLiteral("file")},
                 {QStringLiteral("data"), QStringLiteral("(internal) The customers' file."),
                  QStringLiteral("file")},
                 {QStringLiteral("store"), QStringLiteral("(internal) The store's file."),
                  QStringLiteral("file")},
                 {QStringLiteral("pdf"), QStringLiteral("(internal) The PDF to write."),
                  QStringLiteral("file")},
                 {QStringLiteral("pages"), QStringLiteral("(internal) The pages to write."),
                  QStringLiteral("range")},
             },
         .run = runBenchmarks,
         .ownApplicationTasks = {{QStringLiteral("click"), runClickTask},
                                 {QStringLiteral("bare-pdf"), runBarePdfTask},
                                 {QStringLiteral("bare-pdf-heap-kept"), runBarePdfHeapKeptTask},
                                 {QStringLiteral("print"), runPrintTask}},
         .makeApplication = [](int& count, char** arguments) -> std::unique_ptr<QCoreApplication> {
             if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
                 qputenv("QT_QPA_PLATFORM", "offscreen");
             return std::make_unique<QGuiApplication>(count, arguments);
         }});
}
