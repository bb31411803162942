// print_bench: the print hand-off over every demo customer. Saving the customer list to
// temp.cds (all its columns) beside a bare program that inserts the same rows into an SQLite
// file through one prepared statement in one transaction, with the same file settings, in the
// same run; then, in the program's window in-process, the time from the click on "列印" to the
// previewer's ShowPreview being called, and the data file's size. Embedded engine. See
// bench/run.sh.

#include "BareInsert.h"
#include "BenchMain.h"
#include "BenchReport.h"
#include "BenchSettings.h"
#include "ChildRun.h"
#include "WindowTask.h"

#include "app/FrmKovrin.h"
#include "app/Startup.h"
#include "core/Big5Codec.h"
#include "core/Exception.h"
#include "data/CustomerList.h"
#include "dataset/ClientDataSet.h"
#include "dbx/SqlConnection.h"
#include "print/DataSetSaver.h"
#include "shell/Application.h"
#include "shell/SpeedButton.h"

#include <QCommandLineParser>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>
#include <QTextStream>
#include <QTimer>

#include <sqlite3.h>

#include <algorithm>
#include <cstring>
#include <ctime>
#include <memory>
#include <string>
#include <vector>

using BenchMain::giveUp;
using BenchReport::line;
using ChildRun::Figures;

namespace {

qint64 monotonicNanoseconds()
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return qint64(now.tv_sec) * 1000000000LL + now.tv_nsec;
}

// The window: a click on "列印" over every customer --------------------------------------------

int runPrintTask(int argc, char** argv)
{
    kovrin::Application app(argc, argv);
    WindowTask::watchForMessageBoxes();
    const QString clockFile = qEnvironmentVariable("KOVRIN_BENCH_PREVIEW_CLOCK");
    Figures figures;
    const int exitCode = runMainWindow([&] {
        auto window = std::make_unique<TFormKovrin>();
        QTimer::singleShot(0, window.get(), [w = window.get(), &figures, clockFile] {
            auto* button = w->findChild<kovrin::SpeedButton*>(QStringLiteral("SpeedButton1"));
            if (!button)
                giveUp(QStringLiteral("the window has no SpeedButton1"));
            QFile::remove(clockFile);
            const qint64 clicked = monotonicNanoseconds();
            QTest::mouseClick(button, Qt::LeftButton);
            const qint64 returned = monotonicNanoseconds();
            QFile clock(clockFile);
            if (!clock.open(QIODevice::ReadOnly))
                giveUp(QStringLiteral("ShowPreview was not called"));
            const qint64 shown = clock.readAll().trimmed().toLongLong();
            const QString dataFile = QCoreApplication::applicationDirPath() + QStringLiteral("/temp.cds");
            figures[QStringLiteral("to_preview")] = double(shown - clicked) / 1e9;
            figures[QStringLiteral("click")] = double(returned - clicked) / 1e9;
            figures[QStringLiteral("file_size")] = double(QFileInfo(dataFile).size());
            w->close();
        });
        return window;
    });
    if (exitCode != 0 || figures.isEmpty())
        giveUp(QStringLiteral("the window ended before it was measured"));
    ChildRun::report(figures);
    return 0;
}

// Saving beside a bare insert -------------------------------------------------------------------

int runBenchmarks(const QCommandLineParser& parser)
{
    const QString database = BenchMain::database(parser);
    const int repeat = std::max(1, parser.value(QStringLiteral("repeat")).toInt());
    BenchSettings settings(database, QString(), QString());
    if (!settings.isValid())
        throw kovrin::Exception(settings.error());

    line(QStringLiteral("Print benchmark: the print hand-off over every customer, embedded engine."));
    // The customer list as the window holds it.
    dbx::SqlConnection connection(QStringLiteral("SQLConnection1"));
    BenchSettings::configure(connection, settings.settingsDir());
    connection.open();
    CustomerList customerList(&connection);
    ds::ClientDataSet* list = customerList.dataSet();
    list->open();
    line(QStringLiteral("Customers: %1, %2 columns").arg(list->rowCount()).arg(list->columns().size()));

    QTemporaryDir scratch;
    const QString saved = scratch.filePath(QStringLiteral("temp.cds"));
    const QString bare = scratch.filePath(QStringLiteral("bare.sqlite"));
    const BareRows rows = bareRowsOf(*list);
    QList<double> saves;
    QList<double> inserts;
    for (int i = 0; i < repeat; ++i) {
        QElapsedTimer timer;
        timer.start();
        DataSetSaver::save(*list, saved);
        saves << double(timer.nsecsElapsed()) / 1e9;
        inserts << bareInsert(rows, bare);
    }
    const double ratio = BenchReport::median(saves) / BenchReport::median(inserts);
    line(QStringLiteral("Saving the list to temp.cds:            %1").arg(BenchReport::spread(saves)));
    line(QStringLiteral("Bare prepared insert, same rows (UTF-8 ready, same file settings): %1")
             .arg(BenchReport::spread(inserts)));
    line(QStringLiteral("Ratio save / bare insert: %1  %2")
             .arg(BenchReport::ratio(ratio), BenchReport::goal(ratio, 1.3)));
    // On a busy machine the medians move; the best runs of each show the cost with least noise.
    line(QStringLiteral("Best save / best bare insert: %1")
             .arg(BenchReport::ratio(*std::min_element(saves.cbegin(), saves.cend()) /
                                     *std::min_element(inserts.cbegin(), inserts.cend()))));
    line(QStringLiteral("temp.cds: %1 (bare file %2)")
             .arg(BenchReport::megabytes(double(QFileInfo(saved).size())),
                  BenchReport::megabytes(double(QFileInfo(bare).size()))));

    // The window, a process of its own per run; the embedded engine lets one process at a time
    // hold the database.
    list->close();
    connection.close();
    if (!settings.registerPerUser())
        throw kovrin::Exception(settings.error());
    QList<double> toPreview;
    QList<double> clicks;
    double fileSize = 0;
    for (int i = 0; i < repeat; ++i) {
        QProcessEnvironment environment;
        environment.insert(QStringLiteral("XDG_CONFIG_HOME"), settings.configHome());
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        environment.insert(QStringLiteral("KOVRIN_BENCH_PREVIEW_CLOCK"),
                           scratch.filePath(QStringLiteral("clock")));
        const Figures run = ChildRun::run({QStringLiteral("--task"), QStringLiteral("print")}, environment);
        toPreview << run.value(QStringLiteral("to_preview"));
        clicks << run.value(QStringLiteral("click"));
        fileSize = run.value(QStringLiteral("file_size"));
    }
    line(QStringLiteral("Click on \"列印\" to ShowPreview called: %1").arg(BenchReport::spread(toPreview)));
    line(QStringLiteral("Whole click (ShowPreview returns at once): %1").arg(BenchReport::spread(clicks)));
    line(QStringLiteral("temp.cds written by the window: %1").arg(BenchReport::megabytes(fileSize)));
    return 0;
}

} // namespace

int main(int argc, char* argv[])
{
    return BenchMain::main(
        argc, argv,
        {.name = QStringLiteral("print_bench"),
         .description = QStringLiteral(
             "Times saving the customer list to temp.cds beside a bare SQLite insert of the same rows, and "
             "the click on the print button to the previewer's ShowPreview. Embedded engine."),
         .options =
             {
                 BenchMain::databaseOption(),
                 {QStringLiteral("repeat"), QStringLiteral("Runs of each measurement (default 3)."),
                  QStringLiteral("n"), QStringLiteral("3")},
                 // Used when the benchmark starts itself for one run of the window.
                 {QStringLiteral("task"), QStringLiteral("(internal) One run."), QStringLiteral("name")},
             },
         .run = runBenchmarks,
         // The print task makes the program's own application object.
         .ownApplicationTasks = {{QStringLiteral("print"), runPrintTask}}});
}
