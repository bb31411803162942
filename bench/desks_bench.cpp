// desks_bench: many desks at once on one Firebird server. Each desk is a process of its own with
// its own connection and the window's write-back path (the customer list posting a row, whose
// before-post writes the row back through SelectionWriter), ticking and unticking customers of
// its own and customers shared by all desks, each change committing on its own. Prints the
// write-backs per second, the median and the slowest write-back, and checks what the database
// holds at the end: every desk's last value of its own customers, and one of the values written
// for every shared customer. Needs a server: KOVRIN_BENCH_SERVER and KOVRIN_BENCH_PASSWORD (see
// bench/run.sh --server).

#include "BenchMain.h"
#include "BenchReport.h"
#include "BenchSettings.h"
#include "DatabaseFiles.h"

#include "core/Exception.h"
#include "data/CustomerList.h"
#include "dataset/ClientDataSet.h"
#include "dbx/SqlConnection.h"
#include "dbx/SqlQuery.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QProcess>
#include <QScopeGuard>
#include <QSet>
#include <QTemporaryDir>
#include <QTextStream>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <numeric>

using BenchReport::line;

namespace {

// What a desk writes: the flag and a memo naming the desk and the pass, so that a stored value
// shows who wrote it and when.
struct Change
{
    // "Y" for ticked, "N" for unticked; runDesk puts it into SELECT_YN and the memo into SMEMO2.
    QString flag;
    QString memo;
};

// Depends on its arguments alone, because it is called on both sides: the desk writes the value,
// and runBenchmark builds it again to compare with what is stored. Desk 3 in pass 1 gives its
// customer k=4 "Y" and k=5 "N", both with the memo 櫃台3 第1輪; in pass 0 both get "Y".
Change ownChange(int desk, int pass, int k)
{
    // The second pass unticks every other customer: the last values differ from customer to customer.
    const bool tick = pass == 0 || k % 2 == 0;
    return {tick ? QStringLiteral("Y") : QStringLiteral("N"),
            QStringLiteral("櫃台%1 第%2輪").arg(desk).arg(pass)};
}

// The customer is not part of the value, so the final check can accept one set of values for all
// shared customers. The desk and the pass are, so no two desks write the same memo.
Change sharedChange(int desk, int pass)
{
    return {pass == 0 ? QStringLiteral("Y") : QStringLiteral("N"),
            QStringLiteral("櫃台%1 共用 第%2輪").arg(desk).arg(pass)};
}

/// The order of one desk's changes: its own customers in turn, a shared one after every
/// (own / shared) of them, each desk starting the shared ones at another place; twice.
struct Step
{
    bool shared;
    int index; ///< into the desk's own customers or the shared ones
    // 0 or 1. All steps of pass 0 come before those of pass 1, so a desk's own customers end with
    // their pass 1 value.
    int pass;
};

QList<Step> plan(int desk, int own, int shared)
{
    QList<Step> steps;
    // own=1000 and shared=100 give 10: a shared customer after k=9, 19 and so on. With fewer own
    // customers than shared ones the quotient is 0 and is raised to 1. It stays 0 when nothing is
    // shared, which the loop tests before it takes the remainder.
    const int every = shared > 0 ? std::max(1, own / shared) : 0;
    for (int pass = 0; pass < 2; ++pass) {
        int sharedDone = 0;
        for (int k = 0; k < own; ++k) {
            steps.append({false, k, pass});
            // The last condition matters when the division is not exact: own=1000 and shared=300
            // give every=3 and 333 places, of which only the first 300 are used. Desk 2 then
            // starts at shared index 14 and wraps round at 300.
            if (every > 0 && k % every == every - 1 && sharedDone < shared)
                steps.append({true, (desk * 7 + sharedDone++) % shared, pass});
        }
        // The shared customers that found no place above: own=3 and shared=5 leave two. Each pass
        // therefore writes every shared customer exactly once.
        while (sharedDone < shared)
            steps.append({true, (desk * 7 + sharedDone++) % shared, pass});
    }
    return steps;
}

QString quoted(const QString& text)
{
    // replace() changes the string it is called on, hence the copy. O'Neil becomes 'O''Neil',
    // which SQL reads as one literal.
    return QLatin1Char('\'') + QString(text).replace(QLatin1Char('\''), QStringLiteral("''")) +
           QLatin1Char('\'');
}

/// The customers of the run, in CUST_ID order: the shared ones first, then each desk's own.
QStringList customerIds(const QString& settingsDir, int count)
{
    dbx::SqlConnection connection(QStringLiteral("SQLConnection1"));
    BenchSettings::configure(connection, settingsDir);
    connection.open();
    dbx::SqlQuery keys(QStringLiteral("SQLQuery1"), &connection);
    // The fixed order is what lets the parent and the desks agree on who owns which customer
    // without passing lists around: each process reads the same first ids and cuts out its own
    // part.
    keys.setSql(QStringLiteral("select first %1 CUST_ID from CUSTOMER order by CUST_ID").arg(count));
    keys.open();
    // A shorter list would not fail by itself: mid() would just hand some desk too few customers
    // or none.
    if (keys.rowCount() < count)
        throw kovrin::Exception(QStringLiteral("the database has %1 customers, fewer than the %2 needed")
                                    .arg(keys.rowCount())
                                    .arg(count));
    QStringList ids;
    for (int i = 0; i < count; ++i)
        ids << keys.value(i, 0).toString();
    return ids;
}

// One desk, in a process of its own ------------------------------------------------------------

int runDesk(const QCommandLineParser& parser)
{
    const int desk = parser.value(QStringLiteral("desk")).toInt();
    const int own = parser.value(QStringLiteral("own")).toInt();
    const int shared = parser.value(QStringLiteral("shared")).toInt();
    // Reads no further than this desk's own block. With shared=100 and own=1000, desk 2 asks for
    // 3100 ids; the first 100 are the shared ones and its own start at position 2100.
    const QStringList ids = customerIds(parser.value(QStringLiteral("settings")), shared + (desk + 1) * own);
    const QStringList sharedIds = ids.mid(0, shared);
    const QStringList ownIds = ids.mid(shared + desk * own, own);

    // The window's chain: the list loads through its provider and writes back in its before-post.
    dbx::SqlConnection connection(QStringLiteral("SQLConnection1"));
    BenchSettings::configure(connection, parser.value(QStringLiteral("settings")));
    connection.open();
    CustomerList list(&connection);
    ds::ClientDataSet* customers = list.dataSet();
    // The lambda keeps a reference to the list, so the list has to live as long as rows are
    // posted. Without this hook post() would not call writeSelection(), and the write-back would
    // not be measured.
    customers->setBeforePost([&list] { list.writeSelection(); }); // as the window's CDS_CustBeforePost
    QStringList wanted;
    for (const QString& id : sharedIds + ownIds)
        wanted << quoted(id);
    // Builds one condition from blocks of 1000: 1100 customers give two IN lists joined by "or".
    QString where;
    // Firebird takes at most 1,500 values in one IN list.
    for (qsizetype at = 0; at < wanted.size(); at += 1000)
        where += (where.isEmpty() ? QString() : QStringLiteral(" or ")) +
                 QStringLiteral("CUST_ID in (%1)").arg(wanted.mid(at, 1000).join(QLatin1Char(',')));
    customers->setCommandText(QStringLiteral("select * from CUSTOMER where %1 order by CUST_ID").arg(where));
    customers->open();

    ds::Field& idField = customers->fieldByName(QStringLiteral("CUST_ID"));
    // The plan names customers by id, the data set moves by row number. The map is filled once, so
    // the rows must keep their places while the desk works.
    QHash<QString, int> rowOf;
    for (int row = 0; row < customers->rowCount(); ++row)
        rowOf.insert(customers->text(row, idField), row);
    // Checked up front because rowOf.value() returns 0 for an id it does not hold, and the step
    // would then silently change the first row.
    for (const QString& id : sharedIds + ownIds)
        if (!rowOf.contains(id))
            throw kovrin::Exception(QStringLiteral("desk %1 did not load customer %2").arg(desk).arg(id));
    ds::Field& flag = customers->fieldByName(QStringLiteral("SELECT_YN"));
    ds::Field& memo = customers->fieldByName(QStringLiteral("SMEMO2"));

    // Every desk starts at the same moment.
    std::printf("ready\n");
    // Standard output is a pipe here and so fully buffered; without the flush the parent would go
    // on waiting for the line.
    std::fflush(stdout);
    char go[16];
    // Blocks until the parent sends its line. A null result means that the pipe was closed without
    // one, so there is nothing to run.
    if (!std::fgets(go, sizeof go, stdin))
        return 1;

    QFile times(parser.value(QStringLiteral("times")));
    if (!times.open(QIODevice::WriteOnly | QIODevice::Text))
        throw kovrin::Exception(QStringLiteral("cannot write %1").arg(times.fileName()));
    // One line for each step: the seconds of a write-back, or "error" and the customer's id.
    // Declared after the file, the stream is destroyed first and flushes into it while it is still
    // open; the parent reads the file only after this process has ended.
    QTextStream timesOut(&times);
    int errors = 0;
    QElapsedTimer timer;
    for (const Step& step : plan(desk, own, shared)) {
        const Change change =
            step.shared ? sharedChange(desk, step.pass) : ownChange(desk, step.pass, step.index);
        const QString& id = step.shared ? sharedIds.at(step.index) : ownIds.at(step.index);
        customers->setCurrentRow(rowOf.value(id));
        customers->edit();
        flag.setAsString(change.flag);
        memo.setAsString(change.memo);
        // Started after the fields are set, so only post() with its before-post hook is timed, not
        // the move to the row or the edit.
        timer.start();
        try {
            customers->post();                                      // the write-back
            timesOut << double(timer.nsecsElapsed()) / 1e9 << '\n'; // seconds
        } catch (const kovrin::Exception& e) {
            // Every failure is counted, but only the first three are spelled out, so a desk that
            // fails at each step does not flood the parent's report.
            if (errors++ < 3)
                std::fprintf(stderr, "desk %d, customer %s: %s\n", desk, qPrintable(id),
                             qPrintable(e.message()));
            // Drops the edit that could not be posted before the loop goes on to the next step.
            customers->cancel();
            timesOut << "error " << id << '\n';
        }
    }
    std::printf("done errors=%d\n", errors);
    // Failed write-backs do not change the exit code; the parent finds them in the times file. A
    // nonzero code is left for a desk that could not do its run.
    return 0;
}

// The whole benchmark ----------------------------------------------------------------------------

struct Desk
{
    // A QProcess can be neither copied nor moved, so the vector of desks holds it through a
    // pointer.
    std::unique_ptr<QProcess> process;
    QString timesFile;
    QString output;
};

// Starts the desks on a scratch copy, waits until all have loaded their customers, lets them run,
// then gathers their times and compares the database with the values the plan should have left.
// Returns 0 for a skipped or sound run and 1 when the check fails; whatever keeps the run from
// finishing is thrown.
int runBenchmark(const QCommandLineParser& parser)
{
    const QString database = BenchMain::database(parser);
    const int desks = std::max(1, parser.value(QStringLiteral("desks")).toInt());
    // At least 1, also for text that is not a number (toInt() gives 0): the final check divides by
    // it.
    const int own = std::max(1, parser.value(QStringLiteral("own")).toInt());
    const int shared = std::max(0, parser.value(QStringLiteral("shared")).toInt());
    const QString server = qEnvironmentVariable("KOVRIN_BENCH_SERVER");
    line(QStringLiteral(
             "Many desks at once: %1 desks, each its own process and connection, ticking and unticking "
             "%2 customers of its own and %3 shared by all, each change a write-back of its own.")
             .arg(desks)
             .arg(own)
             .arg(shared));
    if (server.isEmpty()) {
        line(QStringLiteral(
            "  skipped: it needs a Firebird server (bench/run.sh --server, or KOVRIN_BENCH_SERVER "
            "and KOVRIN_BENCH_PASSWORD)"));
        return 0;
    }
    const QString copy = DatabaseFiles::copyBeside(database, QStringLiteral("desks-scratch"));
    // Guards run in reverse order of declaration. This one stands before stopAll, so the copy is
    // removed only after desks still running have been stopped.
    const auto removeCopy = qScopeGuard([&] { QFile::remove(copy); });
    BenchSettings settings(copy, server, qEnvironmentVariable("KOVRIN_BENCH_PASSWORD"));
    if (!settings.isValid())
        throw kovrin::Exception(settings.error());
    QTemporaryDir timesDir;
    if (!timesDir.isValid())
        throw kovrin::Exception(QStringLiteral("cannot make a temporary folder"));

    // Starts from the full environment of this process and replaces one entry, so a desk reads its
    // settings store from the benchmark's folder.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), settings.configHome());
    std::vector<Desk> running(static_cast<std::size_t>(desks));
    for (int i = 0; i < desks; ++i) {
        Desk& desk = running[std::size_t(i)];
        desk.timesFile = timesDir.filePath(QStringLiteral("desk-%1.txt").arg(i));
        desk.process = std::make_unique<QProcess>();
        desk.process->setProcessEnvironment(environment);
        // The same program again: --desk makes main() choose runDesk. The counts are passed in
        // their corrected form, so parent and desks split the customers alike.
        desk.process->start(QCoreApplication::applicationFilePath(),
                            {QStringLiteral("--desk"), QString::number(i), QStringLiteral("--own"),
                             QString::number(own), QStringLiteral("--shared"), QString::number(shared),
                             QStringLiteral("--settings"), settings.settingsDir(), QStringLiteral("--times"),
                             desk.timesFile});
    }
    // For the ways out by exception. After a normal run each desk has already ended and nothing is
    // killed. Waiting after kill() makes sure the process is gone before the files it uses are
    // removed.
    const auto stopAll = qScopeGuard([&] {
        for (Desk& desk : running)
            if (desk.process->state() != QProcess::NotRunning) {
                desk.process->kill();
                desk.process->waitForFinished();
            }
    });
    for (int i = 0; i < desks; ++i) {
        QProcess& process = *running[std::size_t(i)].process;
        // Looks for a buffered line before waiting for more. One wait lasts at most five minutes
        // and also fails when the desk ends early, in which case its error output explains why.
        while (!process.canReadLine()) {
            if (!process.waitForReadyRead(300000))
                throw kovrin::Exception(
                    QStringLiteral("desk %1 did not get ready: %2")
                        .arg(i)
                        .arg(QString::fromUtf8(process.readAllStandardError()).trimmed()));
        }
        // Takes the "ready" line out, so that it does not turn up in the output read at the end.
        process.readLine();
    }

    QElapsedTimer wall;
    // Starts only when every desk has reported ready, so starting processes, connecting and
    // loading stay out of the write-backs per second.
    wall.start();
    for (Desk& desk : running)
        desk.process->write("go\n");
    // A desk that hangs is a lock nobody lets go of.
    constexpr int kLimitMs = 30 * 60 * 1000;
    for (int i = 0; i < desks; ++i) {
        Desk& desk = running[std::size_t(i)];
        // The limit covers all desks together: if desk 0 took 10 minutes, desk 1 has 20 left. It
        // never drops below 1 ms, because a negative timeout would make waitForFinished() wait
        // without end.
        const qint64 left = std::max<qint64>(1, kLimitMs - wall.elapsed());
        if (!desk.process->waitForFinished(int(left)))
            throw kovrin::Exception(
                QStringLiteral("desk %1 did not finish within 30 minutes: a lock left behind?").arg(i));
        desk.output = QString::fromUtf8(desk.process->readAllStandardOutput()).trimmed();
        const QString errors = QString::fromUtf8(desk.process->readAllStandardError()).trimmed();
        if (desk.process->exitStatus() != QProcess::NormalExit || desk.process->exitCode() != 0)
            throw kovrin::Exception(QStringLiteral("desk %1 failed: %2").arg(i).arg(errors));
        // A desk that ended normally but wrote to its error output had failed write-backs; they
        // are shown here and counted below from its times file.
        if (!errors.isEmpty())
            line(QStringLiteral("  desk %1 reported: %2").arg(i).arg(errors));
    }
    const double seconds = double(wall.nsecsElapsed()) / 1e9;

    QList<double> durations;
    int failures = 0;
    QSet<QString> failedIds;
    for (const Desk& desk : running) {
        QFile file(desk.timesFile);
        if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
            throw kovrin::Exception(QStringLiteral("cannot read %1").arg(desk.timesFile));
        while (!file.atEnd()) {
            const QString entry = QString::fromUtf8(file.readLine()).trimmed();
            if (entry.startsWith(QLatin1String("error "))) {
                ++failures;
                // mid(6) skips "error " and leaves the customer's id, as runDesk wrote it.
                failedIds.insert(entry.mid(6));
            } else if (!entry.isEmpty()) {
                durations << entry.toDouble();
            }
        }
    }
    // In ascending order, so that last() is the slowest write-back. The report tests for an empty
    // list, which has no last element and no mean.
    std::sort(durations.begin(), durations.end());
    const qsizetype writes = durations.size();
    line(QStringLiteral("  %1 write-backs in %2: %3 write-backs per second; median %4, mean %5, slowest %6 "
                        "(load average at the end: %7)")
             .arg(writes)
             .arg(BenchReport::seconds(seconds))
             .arg(double(writes) / seconds, 0, 'f', 0)
             .arg(BenchReport::milliseconds(writes ? BenchReport::median(durations) : 0),
                  BenchReport::milliseconds(
                      writes ? std::accumulate(durations.cbegin(), durations.cend(), 0.0) / double(writes)
                             : 0),
                  BenchReport::milliseconds(writes ? durations.last() : 0))
             .arg([] {
                 // The first three fields of the file are the load averages over 1, 5 and 15
                 // minutes. Where the file does not exist, the report says "unknown".
                 QFile loadavg(QStringLiteral("/proc/loadavg"));
                 return loadavg.open(QIODevice::ReadOnly)
                            ? QString::fromLatin1(loadavg.readAll()).section(QLatin1Char(' '), 0, 2)
                            : QStringLiteral("unknown");
             }()));

    // What the database holds now.
    const QStringList ids = customerIds(settings.settingsDir(), shared + desks * own);
    dbx::SqlConnection connection(QStringLiteral("SQLConnection1"));
    BenchSettings::configure(connection, settings.settingsDir());
    connection.open();
    dbx::SqlQuery stored(QStringLiteral("SQLQuery1"), &connection);
    // Same order and same number of rows as customerIds(), so row n here is ids.at(n), and its
    // position alone tells whose customer it is.
    stored.setSql(QStringLiteral("select first %1 CUST_ID, SELECT_YN, SMEMO2 from CUSTOMER order by CUST_ID")
                      .arg(ids.size()));
    stored.open();
    // Which desk writes a shared customer last is not fixed, so any value that some desk writes in
    // either pass is accepted: 20 desks make 40 values.
    QSet<QString> sharedWritten;
    for (int d = 0; d < desks; ++d)
        for (int pass = 0; pass < 2; ++pass) {
            const Change c = sharedChange(d, pass);
            sharedWritten.insert(c.flag + QLatin1Char('|') + c.memo);
        }
    int ownWrong = 0;
    int sharedWrong = 0;
    for (int row = 0; row < stored.rowCount(); ++row) {
        // The flag is trimmed so that padding is not taken for a difference; the memo is compared
        // as stored.
        const QString value =
            stored.value(row, 1).toString().trimmed() + QLatin1Char('|') + stored.value(row, 2).toString();
        if (row < shared) {
            if (!sharedWritten.contains(value))
                ++sharedWrong;
            continue;
        }
        // The reverse of the split in runDesk. With shared=100 and own=1000, row 2345 is desk 2
        // with k=245; k is odd, so the pass 1 value expected is "N".
        const int desk = (row - shared) / own;
        const int k = (row - shared) % own;
        const Change last = ownChange(desk, 1, k);
        // A customer with a failed write-back is not also counted as wrong, since its last value
        // may rightly be missing; the failure itself still fails the run.
        if (value != last.flag + QLatin1Char('|') + last.memo && !failedIds.contains(ids.at(row)))
            ++ownWrong;
    }
    line(QStringLiteral(
             "  check: %1 of %2 own customers hold their desk's last value; %3 of %4 shared customers hold "
             "one of the values written; %5 write-backs failed")
             .arg(desks * own - ownWrong)
             .arg(desks * own)
             .arg(shared - sharedWrong)
             .arg(shared)
             .arg(failures));
    const bool sound = ownWrong == 0 && sharedWrong == 0 && failures == 0;
    line(sound ? QStringLiteral("  nothing lost, no lock left, no error") : QStringLiteral("  FAILED"));
    return sound ? 0 : 1;
}

} // namespace

int main(int argc, char* argv[])
{
    return BenchMain::main(
        argc, argv,
        {.name = QStringLiteral("desks_bench"),
         .description = QStringLiteral("Many desks writing back at once on one Firebird server "
                                       "(KOVRIN_BENCH_SERVER, KOVRIN_BENCH_PASSWORD)."),
         .options =
             {
                 BenchMain::databaseOption(),
                 {QStringLiteral("desks"), QStringLiteral("Desks (default 20)."), QStringLiteral("n"),
                  QStringLiteral("20")},
                 {QStringLiteral("own"), QStringLiteral("Customers of each desk's own (default 1000)."),
                  QStringLiteral("n"), QStringLiteral("1000")},
                 {QStringLiteral("shared"), QStringLiteral("Customers shared by all desks (default 100)."),
                  QStringLiteral("n"), QStringLiteral("100")},
                 // Used when the benchmark starts itself as one desk.
                 {QStringLiteral("desk"), QStringLiteral("(internal) This desk's number."),
                  QStringLiteral("n")},
                 {QStringLiteral("settings"), QStringLiteral("(internal) The settings folder."),
                  QStringLiteral("dir")},
                 {QStringLiteral("times"), QStringLiteral("(internal) Where the desk writes its times."),
                  QStringLiteral("file")},
             },
         .run = [](const QCommandLineParser& parser) {
             // isSet() asks whether the option was given, not for its value, so desk 0 is
             // recognised too.
             return parser.isSet(QStringLiteral("desk")) ? runDesk(parser) : runBenchmark(parser);
         }});
}
