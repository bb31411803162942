// fetch_bench: how fast and how compactly the database layer brings every customer into memory,
// beside isql-fb fetching the same rows to /dev/null in the same run, and how long single
// write-backs of a flag and a memo take. Embedded, and through a Firebird server when
// KOVRIN_BENCH_SERVER names one (with KOVRIN_BENCH_PASSWORD). See bench/run.sh.
//
// Each measurement runs in a process of its own (this program started again with --task), so
// that its time includes opening the connection and its peak memory is its own.

#include "BenchMain.h"
#include "BenchReport.h"
#include "BenchSettings.h"
#include "ChildRun.h"
#include "DatabaseFiles.h"
#include "IsqlFetch.h"
#include "LayerFetch.h"
#include "ProcessUsage.h"

#include "core/Exception.h"
#include "data/CustomerRecord.h"
#include "dbx/SqlConnection.h"
#include "dbx/SqlQuery.h"

#include <QCommandLineParser>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>

#include <algorithm>

using BenchReport::line;
using ChildRun::Figures;

namespace {

// Run by writeBack and also printed in the report, there without the trailing space.
const QString kUpdate =
    QStringLiteral("UPDATE CUSTOMER SET SELECT_YN = :SELECT_YN,SMEMO2=:SMEMO2  WHERE CUST_ID = :CUST_ID ");

// Tasks: each runs in a process of its own and reports its figures ---------------------------

Figures fetchWithIsql(const QString& connectString, bool viaServer)
{
    // The password is read only for a run through the server; an embedded run passes none.
    const QString password = viaServer ? qEnvironmentVariable("KOVRIN_BENCH_PASSWORD") : QString();
    const IsqlFetch::Run run = IsqlFetch::run(connectString, password, CustomerRecord::kSelectAll);
    // The same keys as the layer's figures, so Runs and the print functions treat both alike.
    // There is no "rows" or "connect" here: the row comparison leaves isql-fb out, and printTime
    // omits the connecting part.
    return {{QStringLiteral("total"), run.seconds},
            {QStringLiteral("cpu"), run.cpuSeconds},
            {QStringLiteral("peak_after"), double(run.peakBytes)}};
}

/// `count` write-backs of a flag and a memo, each by its customer number and committing on its
/// own, spread over the table. The database is a scratch copy: the flags are left changed.
Figures writeBack(const QString& settingsDir, int count)
{
    // The connection and the list of keys are ready before the timer starts, so the time is that
    // of the updates alone.
    dbx::SqlConnection connection(QStringLiteral("SQLConnection1"));
    LayerFetch::connect(connection, settingsDir);

    dbx::SqlQuery keys(QStringLiteral("SQLQuery1"), &connection);
    keys.setSql(QStringLiteral("select CUST_ID from CUSTOMER order by CUST_ID"));
    keys.open();
    // With at least as many customers as updates, the positions picked below are all different,
    // and the count at the end depends on that.
    if (keys.rowCount() < count)
        throw kovrin::Exception(QStringLiteral("the database has %1 customers, fewer than %2 updates")
                                    .arg(keys.rowCount())
                                    .arg(count));
    QStringList ids;
    // Even steps through the table: 10 customers and 4 updates give the rows 0, 2, 5 and 7. The
    // product is taken in 64 bits, since 60,000 times 60,000 no longer fits an int.
    for (int i = 0; i < count; ++i)
        ids << keys.value(int(qint64(i) * keys.rowCount() / count), 0).toString();
    keys.close();

    dbx::SqlQuery query(QStringLiteral("SQLQuery2"), &connection);
    QElapsedTimer timer;
    timer.start();
    for (int i = 0; i < count; ++i) {
        // As the write-back does it for every posted row: the statement is set anew each time.
        query.close();
        query.clearSql();
        query.setSql(kUpdate);
        // The month runs from 1 to 12 and starts over, so neighbouring updates write different
        // memos.
        query.paramByName(QStringLiteral("SMEMO2"))
            .setAsBlob(QStringLiteral("已聯絡，%1 月寄送型錄").arg(i % 12 + 1));
        // Even positions tick, odd ones untick, starting with a tick; the check after the loop
        // counts on this pattern.
        query.paramByName(QStringLiteral("SELECT_YN"))
            .setAsString(i % 2 ? QStringLiteral("N") : QStringLiteral("Y"));
        query.paramByName(QStringLiteral("CUST_ID")).setAsString(ids.at(i));
        query.execSql();
    }
    const double seconds = BenchReport::secondsSince(timer);

    // Every update reached its row: half of them set the flag.
    dbx::SqlQuery check(QStringLiteral("SQLQuery1"), &connection);
    // Counts over the whole table, not just the updated rows, so it needs a database in which no
    // other customer is ticked. Rounding up allows for an odd count: 5 updates tick the positions
    // 0, 2 and 4, which makes 3.
    check.setSql(QStringLiteral("select count(*) from CUSTOMER where SELECT_YN = 'Y'"));
    check.open();
    const qlonglong selected = check.value(0, 0).toLongLong();
    if (selected != (count + 1) / 2)
        throw kovrin::Exception(QStringLiteral("after the updates %1 customers are selected, expected %2")
                                    .arg(selected)
                                    .arg((count + 1) / 2));
    return {{QStringLiteral("total"), seconds}, {QStringLiteral("count"), count}};
}

// The child's side of runTaskProcess: runs the one measurement named by --task and reports its
// figures to the parent. The isql task works from the connect string, the others from the settings
// folder; an unknown name throws, so a mistyped task cannot pass as an empty result.
int runTask(const QCommandLineParser& parser)
{
    const QString task = parser.value(QStringLiteral("task"));
    const QString settingsDir = parser.value(QStringLiteral("settings"));
    Figures figures;
    if (task == QLatin1String("dataset"))
        figures = LayerFetch::intoDataSet(settingsDir);
    else if (task == QLatin1String("compact"))
        figures = LayerFetch::intoCompactRows(settingsDir);
    else if (task == QLatin1String("drop"))
        figures = LayerFetch::dropped(settingsDir);
    else if (task == QLatin1String("isql"))
        figures =
            fetchWithIsql(parser.value(QStringLiteral("connect")), parser.isSet(QStringLiteral("server")));
    else if (task == QLatin1String("updates"))
        figures = writeBack(settingsDir, parser.value(QStringLiteral("count")).toInt());
    else
        throw kovrin::Exception(QStringLiteral("unknown task \"%1\"").arg(task));
    // Reported once, after the measurement is complete; a task that throws reports no figures.
    ChildRun::report(figures);
    return 0;
}

// The whole benchmark --------------------------------------------------------------------------

/// The runs of one way of fetching; the figures shown are those of the fastest run.
struct Runs
{
    // One entry for each measured run, in the order they were made; the warm-up run is not among
    // them.
    QList<Figures> runs;

    // Needs at least one run, because the result of min_element is dereferenced unchecked;
    // runBenchmarks sees to that by raising the repeat count to 1. The reference points into the
    // list, so it is good only until the list changes.
    const Figures& best() const
    {
        return *std::min_element(runs.cbegin(), runs.cend(), [](const Figures& a, const Figures& b) {
            return a.value(QStringLiteral("total")) < b.value(QStringLiteral("total"));
        });
    }
    double bestTotal() const { return best().value(QStringLiteral("total")); }
    // Shown beside the best time: a median far above it tells that the runs varied a lot.
    double medianTotal() const
    {
        return BenchReport::median(BenchReport::valuesOf(runs, QStringLiteral("total")));
    }
    /// The highest peak of all runs.
    double peak(const QString& key) const { return BenchReport::highest(BenchReport::valuesOf(runs, key)); }
};

// One way to reach the database, with the runs collected for it. The unique_ptr makes it movable
// but not copyable, so the vector takes temporaries and the loops go by reference.
struct Mode
{
    QString name; ///< "embedded" or "server <host>"
    std::unique_ptr<BenchSettings> settings;
    // Filled side by side in runBenchmarks, one run of each kind per round, so all four lists have
    // the same length.
    Runs isql, drop, compact, dataSet;

    bool viaServer() const { return settings->viaServer(); }
};

// The result holds this single variable and nothing taken over from the current process.
QProcessEnvironment environmentFor(const BenchSettings& settings)
{
    // A private per-user settings store: the user's own cannot redirect the connection.
    QProcessEnvironment environment;
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), settings.configHome());
    return environment;
}

// The parent's side of runTask: puts together the command line for one measurement, has it run in
// a child process and returns the figures reported there. The extra arguments come last, such as
// --count 1000 for the updates.
Figures runTaskProcess(const BenchSettings& settings, const QString& task, const QStringList& extra = {})
{
    QStringList args{QStringLiteral("--task"), task, QStringLiteral("--settings"), settings.settingsDir()};
    // isql-fb is given the connect string directly. --server tells fetchWithIsql to fetch the
    // password from the environment, so it does not appear among the arguments built here.
    if (task == QLatin1String("isql")) {
        args << QStringLiteral("--connect") << settings.connectString();
        if (settings.viaServer())
            args << QStringLiteral("--server");
    }
    return ChildRun::run(args + extra, environmentFor(settings));
}

// Keeps the width in one place, so the rows of the report built with it line up.
QString label(const QString& text)
{
    return BenchReport::label(text, 30);
}

// The total, the connecting part and the CPU time all come from the fastest run, so they belong
// together; only the median looks at all runs.
void printTime(const QString& what, const Runs& runs)
{
    const Figures& best = runs.best();
    QString text = label(what) +
                   QStringLiteral("%1 (median %2)")
                       .arg(BenchReport::seconds(runs.bestTotal()), BenchReport::seconds(runs.medianTotal()));
    // Only figures that carry this key get the extra part, which leaves it out for isql-fb.
    if (best.contains(QStringLiteral("connect")))
        text += QStringLiteral(", of which connecting %1")
                    .arg(BenchReport::seconds(best.value(QStringLiteral("connect"))));
    text += QStringLiteral("; cpu %1").arg(BenchReport::seconds(best.value(QStringLiteral("cpu"))));
    line(text);
}

// A limit of 0 stands for no goal: the ratio is then printed alone.
void printRatio(const QString& what, double value, double limit = 0)
{
    line(label(what) + BenchReport::ratio(value) +
         (limit > 0 ? QStringLiteral("   ") + BenchReport::goal(value, limit) : QString()));
}

/// Peak and kept growth of the resident set over the connected process.
void printMemory(const QString& what, const Runs& runs)
{
    // The connected size and the kept growth come from the fastest run, the peak is the highest of
    // all runs. A process of 40 MB when connected and 100 MB after the fetch has kept 60 MB.
    const Figures& best = runs.best();
    const double connected = best.value(QStringLiteral("rss_connected"));
    QString text =
        label(what) +
        QStringLiteral("peak %1 (%2 over the connected %3), kept %4")
            .arg(BenchReport::megabytes(runs.peak(QStringLiteral("peak_after"))),
                 BenchReport::megabytes(runs.peak(QStringLiteral("peak_after")) - connected, true),
                 BenchReport::megabytes(connected),
                 BenchReport::megabytes(best.value(QStringLiteral("rss_after")) - connected, true));
    // Present only for a way of fetching that reports how much its rows take up.
    if (best.contains(QStringLiteral("stored")))
        text += QStringLiteral("; rows stored in %1")
                    .arg(BenchReport::megabytes(best.value(QStringLiteral("stored"))));
    line(text);
}

// The second argument is null for the embedded mode itself. For a server mode it points to the
// embedded one, which adds the ratios between the two.
void printMode(const Mode& mode, const Mode* embedded)
{
    line();
    line(QStringLiteral("Fetch, %1:").arg(mode.name));
    printTime(QStringLiteral("isql-fb to /dev/null"), mode.isql);
    printTime(QStringLiteral("layer, rows dropped"), mode.drop);
    printTime(QStringLiteral("layer into compact rows"), mode.compact);
    printTime(QStringLiteral("layer into the data set"), mode.dataSet);
    // The divisor of the ratios below. A layer time of 1.2 s against 3.0 s for isql-fb gives 0.4,
    // which is under the goal of 0.5: less than half the time.
    const double isql = mode.isql.bestTotal();
    // The goal against isql-fb is the embedded one; through a server it is the server/embedded one.
    const double isqlGoal = mode.viaServer() ? 0 : 0.5;
    printRatio(QStringLiteral("compact rows / isql-fb"), mode.compact.bestTotal() / isql, isqlGoal);
    printRatio(QStringLiteral("data set / isql-fb"), mode.dataSet.bestTotal() / isql, isqlGoal);
    if (embedded) {
        printRatio(QStringLiteral("server / embedded, compact"),
                   mode.compact.bestTotal() / embedded->compact.bestTotal(), 1.5);
        printRatio(QStringLiteral("server / embedded, data set"),
                   mode.dataSet.bestTotal() / embedded->dataSet.bestTotal(), 1.5);
        printRatio(QStringLiteral("server / embedded, isql-fb"), isql / embedded->isql.bestTotal());
    }
    line(QStringLiteral("Memory, %1 (resident set of each process):").arg(mode.name));
    line(label(QStringLiteral("isql-fb")) +
         QStringLiteral("peak %1%2")
             .arg(BenchReport::megabytes(mode.isql.peak(QStringLiteral("peak_after"))),
                  mode.viaServer() ? QStringLiteral(" (the server's memory is not counted)") : QString()));
    printMemory(QStringLiteral("layer, rows dropped"), mode.drop);
    printMemory(QStringLiteral("layer into compact rows"), mode.compact);
    printMemory(QStringLiteral("layer into the data set"), mode.dataSet);
    // What a process grows by when it fetches every row and keeps none. Taken off the data set's
    // growth, it leaves the share of the rows themselves: 90 MB less 30 MB is 60 MB.
    const double fetchOwn = mode.drop.best().value(QStringLiteral("rss_after")) -
                            mode.drop.best().value(QStringLiteral("rss_connected"));
    const double dataSetKept = mode.dataSet.best().value(QStringLiteral("rss_after")) -
                               mode.dataSet.best().value(QStringLiteral("rss_connected"));
    line(label(QStringLiteral("data set less rows dropped")) +
         QStringLiteral("%1 kept by the data set itself%2")
             .arg(BenchReport::megabytes(dataSetKept - fetchOwn, true),
                  mode.viaServer()
                      ? QString()
                      : QStringLiteral(" (the engine's page cache, in this process, taken out)")));
}

// Checks the settings of every mode before the first measurement, makes all the runs, compares
// their row counts and only then prints times and memory. The write-backs come last, on a copy, so
// the fetches read the database as it was given.
int runBenchmarks(const QCommandLineParser& parser)
{
    const QString database = BenchMain::database(parser);
    // At least one run, also when the option is not a number: Runs::best() cannot work on an empty
    // list.
    const int repeat = std::max(1, parser.value(QStringLiteral("repeat")).toInt());
    // 0 leaves the write-backs out; a negative number counts as 0.
    const int updates = std::max(0, parser.value(QStringLiteral("updates")).toInt());
    const QString server = qEnvironmentVariable("KOVRIN_BENCH_SERVER");
    const QString password = qEnvironmentVariable("KOVRIN_BENCH_PASSWORD");

    std::vector<Mode> modes;
    // The embedded mode has to stay first: the row count to compare with and the server/embedded
    // ratios are taken from modes.front().
    modes.push_back({QStringLiteral("embedded"),
                     std::make_unique<BenchSettings>(database, QString(), QString()),
                     {},
                     {},
                     {},
                     {}});
    if (!server.isEmpty())
        modes.push_back({QStringLiteral("server %1").arg(server),
                         std::make_unique<BenchSettings>(database, server, password),
                         {},
                         {},
                         {},
                         {}});
    // Tested for all modes at once, so a wrong server setting ends the run at the start and not
    // after the embedded runs are done.
    for (const Mode& mode : modes)
        if (!mode.settings->isValid())
            throw kovrin::Exception(mode.settings->error());

    line(QStringLiteral("Fetch benchmark: \"%1\"").arg(CustomerRecord::kSelectAll));
    line(QStringLiteral("Database: %1 (%2)")
             .arg(database, BenchReport::megabytes(double(QFileInfo(database).size()))));
    line(QStringLiteral(
             "Times: wall clock, the fastest of %1 runs after a warm-up (each run a process of its own); "
             "the layer's include opening the connection, isql-fb's its start.")
             .arg(repeat));
    if (server.isEmpty())
        line(QStringLiteral(
            "No server: KOVRIN_BENCH_SERVER=localhost and KOVRIN_BENCH_PASSWORD (or bench/run.sh "
            "--server) add runs through one."));

    // Embedded first, then the server: the two never hold the file at the same time.
    for (Mode& mode : modes) {
        // Its figures are dropped. Each mode has a warm-up of its own, just before its measured
        // runs.
        runTaskProcess(*mode.settings, QStringLiteral("isql")); // warm-up: the file into the caches
        // The four ways take turns instead of each doing all its runs in a row, so a passing load
        // on the machine is less likely to hit just one of them.
        for (int i = 0; i < repeat; ++i) {
            mode.isql.runs << runTaskProcess(*mode.settings, QStringLiteral("isql"));
            mode.drop.runs << runTaskProcess(*mode.settings, QStringLiteral("drop"));
            mode.compact.runs << runTaskProcess(*mode.settings, QStringLiteral("compact"));
            mode.dataSet.runs << runTaskProcess(*mode.settings, QStringLiteral("dataset"));
        }
    }

    // Any run would do as the reference, since the loop below requires the same row count from all
    // of the layer's runs.
    const Figures& rows = modes.front().compact.best();
    const double rowCount = rows.value(QStringLiteral("rows"));
    for (const Mode& mode : modes) {
        // Times can be compared only if the same amount was fetched. The counts are doubles, but
        // whole numbers of this size are exact in a double, so != is reliable.
        for (const Runs* runs : {&mode.drop, &mode.compact, &mode.dataSet})
            for (const Figures& run : runs->runs)
                if (run.value(QStringLiteral("rows")) != rowCount)
                    throw kovrin::Exception(
                        QStringLiteral("the fetches (%1) did not all bring the same rows").arg(mode.name));
    }
    line(QStringLiteral("Rows: %1 customers of %2 columns, holding %3 of text (Big5, as delivered) and %4 of "
                        "numbers (at their database width): %5.")
             .arg(rowCount)
             .arg(rows.value(QStringLiteral("columns")))
             .arg(BenchReport::megabytes(rows.value(QStringLiteral("text"))),
                  BenchReport::megabytes(rows.value(QStringLiteral("numbers"))),
                  BenchReport::megabytes(rows.value(QStringLiteral("text")) +
                                         rows.value(QStringLiteral("numbers")))));

    // Compares addresses, not contents, to tell the first mode from the others.
    for (const Mode& mode : modes)
        printMode(mode, &mode == &modes.front() ? nullptr : &modes.front());

    if (updates > 0) {
        line();
        line(QStringLiteral(
                 "Write-back: %1 single \"%2\" by key through the layer, each committing on its own "
                 "(on a scratch copy of the database):")
                 .arg(updates)
                 .arg(kUpdate.trimmed()));
        const QString copy = DatabaseFiles::copyBeside(database, QStringLiteral("updates-scratch"));
        // Removes the copy when this block is left, also when a run throws.
        const auto removeCopy = qScopeGuard([&] { QFile::remove(copy); });
        for (const Mode& mode : modes) {
            // Same server and password as the mode, but pointing at the copy. All modes use this
            // one copy in turn: the same count picks the same customers and sets the same flags
            // again, so the check in writeBack holds for the second mode too.
            BenchSettings settings(copy, mode.settings->server(), mode.settings->password());
            if (!settings.isValid())
                throw kovrin::Exception(settings.error());
            // The child's total is the time of the update loop alone, without starting and
            // connecting. 2.5 s for 1000 updates is shown as 2.5 ms each; the test for updates > 0
            // above keeps the division valid.
            const double total = runTaskProcess(settings, QStringLiteral("updates"),
                                                {QStringLiteral("--count"), QString::number(updates)})
                                     .value(QStringLiteral("total"));
            line(label(mode.name) +
                 QStringLiteral("%1 per update (%2 in all)")
                     .arg(BenchReport::milliseconds(total / updates), BenchReport::seconds(total)));
        }
    }
    return 0;
}

} // namespace

int main(int argc, char* argv[])
{
    return BenchMain::main(
        argc, argv,
        {.name = QStringLiteral("fetch_bench"),
         .description = QStringLiteral(
             "Times fetching every customer through the database layer beside isql-fb, and single "
             "write-backs. KOVRIN_BENCH_SERVER=localhost and KOVRIN_BENCH_PASSWORD add runs through a "
             "Firebird server."),
         .options =
             {
                 BenchMain::databaseOption(),
                 {QStringLiteral("repeat"), QStringLiteral("Runs of each fetch (default 3)."),
                  QStringLiteral("n"), QStringLiteral("3")},
                 {QStringLiteral("updates"),
                  QStringLiteral("Single updates to time (default 1000; 0: none)."), QStringLiteral("n"),
                  QStringLiteral("1000")},
                 // Used when the benchmark starts itself for one measurement.
                 {QStringLiteral("task"), QStringLiteral("(internal) One measurement."),
                  QStringLiteral("name")},
                 {QStringLiteral("settings"), QStringLiteral("(internal) The settings folder."),
                  QStringLiteral("dir")},
                 {QStringLiteral("connect"), QStringLiteral("(internal) The Database key."),
                  QStringLiteral("s")},
                 {QStringLiteral("server"), QStringLiteral("(internal) Through the server.")},
                 {QStringLiteral("count"), QStringLiteral("(internal) Updates to run."), QStringLiteral("n")},
             },
         .run = [](const QCommandLineParser& parser) {
             // --task is given only by runTaskProcess, when the program starts itself for one
             // measurement; without it the whole benchmark runs.
             return parser.isSet(QStringLiteral("task")) ? runTask(parser) : runBenchmarks(parser);
         }});
}
