// startup_bench: the program's start-up to its window shown with every demo customer listed, and
// one switch of the view filter and back, beside isql-fb fetching the same rows in the same run;
// and how much memory the loaded list takes against the text and numbers it holds. Embedded, and
// through a Firebird server when KOVRIN_BENCH_SERVER names one (with KOVRIN_BENCH_PASSWORD).
// See bench/run.sh.
//
// Each start-up is a process of its own (this program started again with --task startup) that
// runs the program's own start-up in-process; the per-user settings store of that process names
// the benchmark's settings files, as a site may do. The memory that the rows cost is the peak of
// that start-up less the peak of the same start-up on a database without customers.

#include "BenchMain.h"
#include "BenchReport.h"
#include "BenchSettings.h"
#include "ChildRun.h"
#include "DatabaseFiles.h"
#include "IsqlFetch.h"
#include "LayerFetch.h"
#include "ProcessUsage.h"
#include "WindowTask.h"

#include "app/FrmKovrin.h"
#include "app/Pictures.h"
#include "app/Startup.h"
#include "core/Exception.h"
#include "data/CustomerRecord.h"
#include "dataset/ClientDataSet.h"
#include "shell/Application.h"
#include "shell/RadioGroup.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QMessageBox>
#include <QProcess>
#include <QRadioButton>
#include <QScopeGuard>
#include <QTextStream>
#include <QTimer>

#include <algorithm>

using BenchMain::giveUp;
using BenchReport::line;
using ChildRun::Figures;
using WindowTask::viewItem;
using WindowTask::watchForMessageBoxes;

namespace {

double since(const QElapsedTimer& timer)
{
    return BenchReport::secondsSince(timer);
}

// The start-up task -----------------------------------------------------------------------------

/// Counts the rounds of painting of a window: a round ends when the event loop comes back after
/// a paint event of any of the window's widgets.
class PaintWatch : public QObject
{
public:
    // The window is also the parent, so it deletes the watch when it goes and the caller never has
    // to.
    explicit PaintWatch(QWidget* window) : QObject(window), m_window(window)
    {
        // Paint events go to the child widgets as well, so a filter on the window alone would miss
        // them; one on the application sees them all.
        qApp->installEventFilter(this);
    }

    int rounds() const { return m_rounds; }

    /// Waits until more than `rounds` rounds have been painted (at most a minute).
    void waitForRoundsAfter(int rounds)
    {
        // The caller reads rounds() before the action it measures and passes that number here. A
        // round that ended during the action then counts, and the wait returns at once instead of
        // hanging for a paint that never comes.
        QElapsedTimer timer;
        timer.start();
        while (m_rounds <= rounds) {
            if (timer.hasExpired(60000))
                giveUp(QStringLiteral("the window was not painted within a minute"));
            // Events have to be processed here: both the paint events and the zero timer that
            // closes a round are delivered by this loop.
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 100);
        }
    }

protected:
    // The first paint of the window opens a round and starts a zero timer; paints that arrive
    // before the timer fires belong to the same round. Three widgets painted in one pass therefore
    // raise the count by 1, not by 3.
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // Comparing window() takes in the nested widgets and leaves out dialogs and popups, which
        // are windows of their own.
        if (event->type() == QEvent::Paint && !m_roundOpen && watched->isWidgetType() &&
            static_cast<QWidget*>(watched)->window() == m_window) {
            m_roundOpen = true;
            // The filter runs before the widget handles the event, so counting here directly would
            // end a wait before anything was drawn. With the watch as context object, a pending
            // shot is dropped if the watch is destroyed first.
            QTimer::singleShot(0, this, [this] {
                m_roundOpen = false;
                ++m_rounds;
            });
        }
        // The event is passed on; returning true would swallow it and the widget would not be
        // painted.
        return false;
    }

private:
    QWidget* m_window;
    // True from the first paint of a round until its timer has fired.
    bool m_roundOpen = false;
    int m_rounds = 0;
};

/// Bytes of text (as stored: Big5 by default) and numbers (at their database width) in the list.
std::pair<double, double> contentOf(const ds::ClientDataSet& customers)
{
    using ds::FieldKind;
    double text = 0;
    double numbers = 0;
    const auto& columns = customers.columns();
    for (int row = 0; row < customers.rowCount(); ++row) {
        for (int c = 0; c < int(columns.size()); ++c) {
            const ds::CellValue cell = customers.cell(row, c);
            // A null cell holds no content and adds nothing to either sum.
            if (!cell)
                continue;
            // Numbers count at a fixed width and other kinds at the length of their value. A row
            // with a 5-byte customer number, a null name, one Float and one Integer adds 5 to text
            // and 8 + 4 = 12 to numbers.
            switch (columns[std::size_t(c)].kind) {
            case FieldKind::Float:
            case FieldKind::LargeInt:
            case FieldKind::Decimal:
                numbers += 8;
                break;
            case FieldKind::Integer:
                numbers += 4;
                break;
            default:
                text += double(cell->size());
                break;
            }
        }
    }
    return {text, numbers};
}

/// The program's start-up as runKovrin() does it, with the window watched: once it has been
/// painted, the view filter goes to the selected customers and back, then the window closes.
int runStartupTask(int argc, char** argv)
{
    // Started before the application object is made, so that the "shown" figure includes its
    // construction. What passes before main() is not in it; the "shown" mark covers that.
    QElapsedTimer sinceMain;
    sinceMain.start();
    kovrin::Application app(argc, argv);
    QApplication::setWindowIcon(QIcon(Pictures::programIcon()));
    watchForMessageBoxes();

    // Lives outside the callback because the lambdas below fill it by reference while the event
    // loop runs, and it is read after runMainWindow() has returned.
    Figures figures;
    const int exitCode = runMainWindow([&] {
        auto window = std::make_unique<TFormKovrin>();
        auto* watch = new PaintWatch(window.get());
        // The timer fires once the event loop runs, after this callback has handed the window
        // over. That is why the raw pointer is captured: the local unique_ptr is gone by then. If
        // the window is destroyed earlier, the shot is cancelled.
        QTimer::singleShot(0, window.get(), [&figures, &sinceMain, watch, w = window.get()] {
            // The window is shown by now: wait for its first painting to end.
            watch->waitForRoundsAfter(0);
            figures[QStringLiteral("shown")] = since(sinceMain);
            ChildRun::mark(QStringLiteral("shown"));
            // Read before the view switches, because a peak never falls again: taken later, it
            // would charge their memory to the loaded list.
            figures[QStringLiteral("peak_shown")] = double(ProcessUsage::peakResident());
            figures[QStringLiteral("rss_shown")] = double(ProcessUsage::resident());

            // Looked up by object name among the window's children; CustomerList gives its list
            // this name, so renaming it there breaks the lookup here.
            auto* customers = w->findChild<ds::ClientDataSet*>(QStringLiteral("CDS_Cust"));
            if (!customers)
                giveUp(QStringLiteral("the window has no CDS_Cust"));
            figures[QStringLiteral("rows")] = customers->rowCount();

            // Each switch re-queries the list; it is over when the window has been painted anew.
            const auto switchTo = [&](const QString& caption) {
                QElapsedTimer timer;
                timer.start();
                // Has to be read before the click: click() runs the handlers at once, and a round
                // that ended inside them would otherwise not be counted.
                const int rounds = watch->rounds();
                viewItem(*w, caption)->click();
                watch->waitForRoundsAfter(rounds);
                return since(timer);
            };
            // The switch back to all comes second, so that the list is complete again when its
            // rows are counted and its content is measured below.
            figures[QStringLiteral("to_selected")] = switchTo(QStringLiteral("已選"));
            figures[QStringLiteral("rows_selected")] = customers->rowCount();
            figures[QStringLiteral("to_all")] = switchTo(QStringLiteral("全部"));
            figures[QStringLiteral("rows_all")] = customers->rowCount();
            figures[QStringLiteral("peak_switched")] = double(ProcessUsage::peakResident());
            figures[QStringLiteral("rss_switched")] = double(ProcessUsage::resident());

            // Walking all cells comes after the last time and memory readings, so it does not show
            // up in them.
            const auto [text, numbers] = contentOf(*customers);
            figures[QStringLiteral("text")] = text;
            figures[QStringLiteral("numbers")] = numbers;
            figures[QStringLiteral("stored")] = double(customers->storedBytes());
            // Closing the window lets the event loop end and runMainWindow() return, so it has to
            // be the last step.
            w->close();
        });
        return window;
    });
    if (exitCode != 0)
        giveUp(QStringLiteral("the program ended with exit code %1").arg(exitCode));
    // This key is set after both switches. If it is absent, the window closed before the measuring
    // got that far and the figures are incomplete.
    if (!figures.contains(QStringLiteral("rows_all")))
        giveUp(QStringLiteral("the window closed before it was measured"));
    ChildRun::report(figures);
    return 0;
}

// Child side of fetchAndDrop(): takes the settings folder from the command line and reports, among
// others, the "rss_connected" and "rss_after" figures that printMode() subtracts.
int runDropTask(const QCommandLineParser& parser)
{
    ChildRun::report(LayerFetch::dropped(parser.value(QStringLiteral("settings"))));
    return 0;
}

// Child side of isqlFetch(). The flag says only that a server is used; the password is read from
// the environment, so it does not appear among the process arguments.
int runIsqlTask(const QCommandLineParser& parser)
{
    const bool viaServer = parser.isSet(QStringLiteral("server"));
    const QString password = viaServer ? qEnvironmentVariable("KOVRIN_BENCH_PASSWORD") : QString();
    // CustomerList gives the same statement to its own query, so both sides of the comparison
    // fetch the same rows.
    const IsqlFetch::Run run =
        IsqlFetch::run(parser.value(QStringLiteral("connect")), password, CustomerRecord::kSelectAll);
    ChildRun::report({{QStringLiteral("total"), run.seconds},
                      {QStringLiteral("cpu"), run.cpuSeconds},
                      {QStringLiteral("peak"), double(run.peakBytes)}});
    return 0;
}

// The whole benchmark --------------------------------------------------------------------------

struct Mode
{
    QString name; ///< "embedded" or "server <host>"
    std::unique_ptr<BenchSettings> settings;
    std::unique_ptr<BenchSettings> emptySettings; ///< the same on the database without customers
    // One entry per repeat; entries with the same index were measured in the same round.
    QList<Figures> isql, startup, emptyStartup;
    // Measured once per mode, since memory figures are read from it and no times.
    Figures dropped; ///< a fetch through the layer that keeps no rows
};

// Used for times: other load on the machine can only lengthen a run, so the fastest is the least
// disturbed.
double best(const QList<Figures>& runs, const QString& key)
{
    return BenchReport::lowest(BenchReport::valuesOf(runs, key));
}

// Used for memory peaks, where the largest run tells what the program may need.
double highest(const QList<Figures>& runs, const QString& key)
{
    return BenchReport::highest(BenchReport::valuesOf(runs, key));
}

// Printed beside the fastest time to show how far the runs spread.
double median(const QList<Figures>& runs, const QString& key)
{
    return BenchReport::median(BenchReport::valuesOf(runs, key));
}

// XDG_CONFIG_HOME leads the child to the per-user store that registerPerUser() has filled, so that
// call must come first. The offscreen platform lets the window paint without a display.
QProcessEnvironment environmentFor(const BenchSettings& settings)
{
    QProcessEnvironment environment;
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), settings.configHome());
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    return environment;
}

// Passes no settings argument: the child runs the program's own start-up, which finds its settings
// through XDG_CONFIG_HOME.
Figures startUp(const BenchSettings& settings)
{
    return ChildRun::run({QStringLiteral("--task"), QStringLiteral("startup")}, environmentFor(settings));
}

Figures fetchAndDrop(const BenchSettings& settings)
{
    return ChildRun::run({QStringLiteral("--task"), QStringLiteral("drop"), QStringLiteral("--settings"),
                          settings.settingsDir()},
                         environmentFor(settings));
}

Figures isqlFetch(const BenchSettings& settings)
{
    QStringList args{QStringLiteral("--task"), QStringLiteral("isql"), QStringLiteral("--connect"),
                     settings.connectString()};
    if (settings.viaServer())
        args << QStringLiteral("--server");
    return ChildRun::run(args, environmentFor(settings));
}

QString label(const QString& text)
{
    return BenchReport::label(text, 34);
}

// Needs at least one start-up run in the mode, as constFirst() is called on the list;
// runBenchmarks() sees to that. A null embedded means that there is nothing to compare with, and
// the server / embedded line is left out.
void printMode(const Mode& mode, const Mode* embedded)
{
    line();
    line(QStringLiteral("Start-up, %1:").arg(mode.name));
    const double isql = best(mode.isql, QStringLiteral("total"));
    line(label(QStringLiteral("isql-fb fetch to /dev/null")) +
         QStringLiteral("%1 (median %2); peak %3")
             .arg(BenchReport::seconds(isql),
                  BenchReport::seconds(median(mode.isql, QStringLiteral("total"))),
                  BenchReport::megabytes(highest(mode.isql, QStringLiteral("peak")))));
    // "mark_shown" counts from the start of the process and "shown" from main(). The best of each
    // may come from different runs, so their difference need not be the loading time of any single
    // run.
    const double shown = best(mode.startup, QStringLiteral("mark_shown"));
    line(label(QStringLiteral("start-up to the window shown")) +
         QStringLiteral("%1 (median %2), of which %3 after main()")
             .arg(BenchReport::seconds(shown),
                  BenchReport::seconds(median(mode.startup, QStringLiteral("mark_shown"))),
                  BenchReport::seconds(best(mode.startup, QStringLiteral("shown")))));
    line(label(QStringLiteral("the same without customers")) +
         BenchReport::seconds(best(mode.emptyStartup, QStringLiteral("mark_shown"))));
    // A start-up of 0.6 s beside a fetch of 1.0 s gives 0.60, set against the goal of 0.75.
    line(label(QStringLiteral("start-up / isql-fb")) + BenchReport::ratio(shown / isql) +
         QStringLiteral("   ") + BenchReport::goal(shown / isql, 0.75));
    if (embedded)
        line(label(QStringLiteral("start-up, server / embedded")) +
             BenchReport::ratio(shown / best(embedded->startup, QStringLiteral("mark_shown"))));
    line(label(QStringLiteral("view switch to the selected")) +
         QStringLiteral("%1 (median %2; %3 customers listed)")
             .arg(BenchReport::seconds(best(mode.startup, QStringLiteral("to_selected"))),
                  BenchReport::seconds(median(mode.startup, QStringLiteral("to_selected"))))
             .arg(mode.startup.constFirst().value(QStringLiteral("rows_selected"))));
    line(label(QStringLiteral("and back to all")) +
         QStringLiteral("%1 (median %2; %3 customers listed)")
             .arg(BenchReport::seconds(best(mode.startup, QStringLiteral("to_all"))),
                  BenchReport::seconds(median(mode.startup, QStringLiteral("to_all"))))
             .arg(mode.startup.constFirst().value(QStringLiteral("rows_all"))));

    // Text, numbers and stored bytes depend on the rows and not on timing, so the first run stands
    // for all of them.
    const Figures& any = mode.startup.constFirst();
    const double content = any.value(QStringLiteral("text")) + any.value(QStringLiteral("numbers"));
    // Both peaks are the highest of their runs, so the subtraction compares like with like. With
    // 120 MB for the full start-up and 50 MB for the empty one, the list costs 70 MB.
    const double baseline = highest(mode.emptyStartup, QStringLiteral("peak_shown"));
    const double peakShown = highest(mode.startup, QStringLiteral("peak_shown"));
    const double list = peakShown - baseline;
    line(QStringLiteral("Memory, %1 (resident set):").arg(mode.name));
    line(label(QStringLiteral("peak at the window shown")) +
         QStringLiteral("%1; the same start-up without customers %2")
             .arg(BenchReport::megabytes(peakShown), BenchReport::megabytes(baseline)));
    line(label(QStringLiteral("the loaded list (the difference)")) +
         QStringLiteral("%1, holding %2 of text (Big5) and numbers (%3 + %4); rows stored in %5")
             .arg(BenchReport::megabytes(list), BenchReport::megabytes(content),
                  BenchReport::megabytes(any.value(QStringLiteral("text"))),
                  BenchReport::megabytes(any.value(QStringLiteral("numbers"))),
                  BenchReport::megabytes(any.value(QStringLiteral("stored")))));
    // A list of 70 MB holding 50 MB of content gives 1.40, set against the goal of 1.5.
    line(label(QStringLiteral("list / its text and numbers")) + BenchReport::ratio(list / content) +
         QStringLiteral("   ") + BenchReport::goal(list / content, 1.5));
    // With the embedded engine its page cache fills in the program's own process as the rows are
    // read; a fetch that keeps no rows shows how much.
    const double engine =
        mode.dropped.value(QStringLiteral("rss_after")) - mode.dropped.value(QStringLiteral("rss_connected"));
    line(label(QStringLiteral("of which the fetch itself")) +
         QStringLiteral("%1 (a fetch through the layer keeping no rows%2)")
             .arg(BenchReport::megabytes(engine),
                  mode.settings->viaServer() ? QString()
                                             : QStringLiteral(": mostly the embedded engine's page cache")));
    // With 20 MB for the fetch, the example above becomes (70 - 20) / 50 = 1.00.
    line(label(QStringLiteral("list less the fetch itself")) + BenchReport::ratio((list - engine) / content) +
         QStringLiteral(" of its text and numbers"));
    // The peak covers the process from its start, so the surplus printed here is what the two
    // switches added on top, and 0 if they stayed below the earlier peak.
    line(label(QStringLiteral("peak after the view switch")) +
         QStringLiteral("%1 (%2 over the window shown)")
             .arg(BenchReport::megabytes(highest(mode.startup, QStringLiteral("peak_switched"))),
                  BenchReport::megabytes(highest(mode.startup, QStringLiteral("peak_switched")) - peakShown,
                                         true)));
}

int runBenchmarks(const QCommandLineParser& parser)
{
    const QString database = BenchMain::database(parser);
    // toInt() yields 0 for text that is not a number, so "abc", 0 and -5 all become 1. printMode()
    // relies on there being at least one run.
    const int repeat = std::max(1, parser.value(QStringLiteral("repeat")).toInt());
    const QString server = qEnvironmentVariable("KOVRIN_BENCH_SERVER");
    const QString password = qEnvironmentVariable("KOVRIN_BENCH_PASSWORD");

    // The start-up on a database without customers is the baseline for the list's memory.
    const QString empty = DatabaseFiles::withoutCustomersBeside(database, QStringLiteral("no-customers"),
                                                                QStringLiteral(KOVRIN_DEMODB));
    // Also runs when addMode() throws. As modes is declared later, it is destroyed earlier, so the
    // settings that name this file are gone before the file is.
    const auto removeEmpty = qScopeGuard([&] { QFile::remove(empty); });

    std::vector<Mode> modes;
    // An empty host stands for the embedded engine. Both settings objects must be valid and
    // registered before a child is started with them; otherwise the exception ends the benchmark
    // before anything is measured.
    const auto addMode = [&](const QString& name, const QString& host, const QString& secret) {
        Mode mode{name,
                  std::make_unique<BenchSettings>(database, host, secret),
                  std::make_unique<BenchSettings>(empty, host, secret),
                  {},
                  {},
                  {},
                  {}};
        for (BenchSettings* settings : {mode.settings.get(), mode.emptySettings.get()})
            if (!settings->isValid() || !settings->registerPerUser())
                throw kovrin::Exception(settings->error());
        // Mode holds unique_ptrs and cannot be copied, hence the move.
        modes.push_back(std::move(mode));
    };
    // Must be added first: the reports below take modes.front() as the embedded mode to compare
    // with.
    addMode(QStringLiteral("embedded"), QString(), QString());
    if (!server.isEmpty())
        addMode(QStringLiteral("server %1").arg(server), server, password);

    line(QStringLiteral(
             "Start-up benchmark: the program's start-up in-process (QT_QPA_PLATFORM=offscreen) up to "
             "its window painted with every customer listed, beside isql-fb fetching \"%1\".")
             .arg(CustomerRecord::kSelectAll));
    line(QStringLiteral("Database: %1 (%2)")
             .arg(database, BenchReport::megabytes(double(QFileInfo(database).size()))));
    line(QStringLiteral(
             "Times: wall clock from starting the process, the fastest of %1 runs after a warm-up. The view "
             "switch chooses \"已選\" in RadioGroup1, then \"全部\" again.")
             .arg(repeat));

    for (Mode& mode : modes) {
        // The result is thrown away; the fetch brings the database into the caches, so that the
        // first counted run does not pay for that alone.
        isqlFetch(*mode.settings); // warm-up
        // The three measurements take turns, so a slow change in the machine's load falls on all
        // of them and not on one side of a ratio.
        for (int i = 0; i < repeat; ++i) {
            mode.isql << isqlFetch(*mode.settings);
            mode.startup << startUp(*mode.settings);
            mode.emptyStartup << startUp(*mode.emptySettings);
        }
        mode.dropped = fetchAndDrop(*mode.settings);
    }
    // Printed after all modes have been measured; the first gets a null pointer, as it would
    // otherwise be compared with itself.
    for (const Mode& mode : modes)
        printMode(mode, &mode == &modes.front() ? nullptr : &modes.front());
    return 0;
}

} // namespace

int main(int argc, char* argv[])
{
    return BenchMain::main(
        argc, argv,
        {.name = QStringLiteral("startup_bench"),
         .description = QStringLiteral(
             "Times the program's start-up with every customer listed, and a view switch, beside isql-fb "
             "fetching the same rows. KOVRIN_BENCH_SERVER=localhost and KOVRIN_BENCH_PASSWORD add runs "
             "through a Firebird server."),
         .options =
             {
                 BenchMain::databaseOption(),
                 {QStringLiteral("repeat"), QStringLiteral("Runs of each measurement (default 3)."),
                  QStringLiteral("n"), QStringLiteral("3")},
                 // Used when the benchmark starts itself for one measurement.
                 {QStringLiteral("task"), QStringLiteral("(internal) One measurement."),
                  QStringLiteral("name")},
                 {QStringLiteral("connect"), QStringLiteral("(internal) The Database key."),
                  QStringLiteral("s")},
                 {QStringLiteral("settings"), QStringLiteral("(internal) The settings folder."),
                  QStringLiteral("dir")},
                 {QStringLiteral("server"), QStringLiteral("(internal) Through the server.")},
             },
         .run =
             [](const QCommandLineParser& parser) {
                 // The parent's command lines come back here: a child started with --task does its
                 // one measurement and returns.
                 if (parser.value(QStringLiteral("task")) == QLatin1String("isql"))
                     return runIsqlTask(parser);
                 if (parser.value(QStringLiteral("task")) == QLatin1String("drop"))
                     return runDropTask(parser);
                 // Without --task the value is empty and the whole benchmark runs; a name not
                 // matched above ends up here as well.
                 return runBenchmarks(parser);
             },
         // The start-up task makes the program's own application object.
         .ownApplicationTasks = {{QStringLiteral("startup"), runStartupTask}}});
}
