#pragma once

#include <QCommandLineOption>
#include <QCommandLineParser>
#include <QCoreApplication>
#include <QList>
#include <QMap>
#include <QString>

#include <functional>
#include <memory>

/// The one main() of the benchmarks: the program's name and command line, the measurements that
/// run in a process of their own, and the way a failure ends the program.
namespace BenchMain {

using Task = std::function<int(int argc, char** argv)>;

struct Program
{
    /// The benchmark's name ("fetch_bench"): its application name and the start of its messages.
    QString name = {};
    QString description = {};
    /// Its options, besides --help.
    QList<QCommandLineOption> options = {};
    /// The benchmark, or the measurement its command line asks for, with the command line parsed.
    std::function<int(const QCommandLineParser&)> run = {};
    /// Measurements that make an application object of their own (the program's window, a
    /// preview): "--task <name>" runs the one of that name in place of run().
    QMap<QString, Task> ownApplicationTasks = {};
    /// The application object run() needs; a QCoreApplication unless given.
    std::function<std::unique_ptr<QCoreApplication>(int& argc, char** argv)> makeApplication = {};
};

/// Runs program with this command line and returns its exit code. A failure that leaves run()
/// or a task is printed as "<name>: <message>" and ends the program with exit code 1.
int main(int argc, char** argv, const Program& program);

/// The command line of the running program parsed against its options (--help prints them and
/// ends the program); for the tasks that make their own application object.
const QCommandLineParser& parse(QCoreApplication& app);

/// Ends the program at once with message, prefixed with the benchmark's name.
[[noreturn]] void giveUp(const QString& message);

/// --database, the demo database file.
QCommandLineOption databaseOption();
/// The demo database that --database names, as an absolute path; throws kovrin::Exception when
/// there is none.
QString database(const QCommandLineParser& parser);

} // namespace BenchMain
