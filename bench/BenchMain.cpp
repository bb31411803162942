/*
 * Gives the benchmarks one way in and one way to fail. main() notes the program in running, then
 * either passes the raw command line to a task that makes its own application object, or makes the
 * object itself, parses the options and calls run(). Both ways lie in the same try block, so an
 * exception from either becomes a message and exit code 1. parse() takes its options from running,
 * so main() has to come first.
 */
#include "BenchMain.h"

#include "core/Exception.h"

#include <QFileInfo>
#include <QTextStream>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>

namespace BenchMain {
namespace {

const Program* running = nullptr;

QString programName()
{
    return running ? running->name : QCoreApplication::applicationName();
}

void printFailure(const QString& message)
{
    QTextStream(stderr) << programName() << ": " << message << Qt::endl;
}

// The task the command line asks for by "--task <name>", if it is one with its own application.
const Task* ownApplicationTask(int argc, char** argv, const Program& program)
{
    // Searched by hand because QCommandLineParser::process() needs the application object that
    // such a task has yet to make. The first --task decides; an unknown name, or --task as the
    // last word, gives null and leads to run(). The form --task=name is not matched here.
    for (int i = 1; i + 1 < argc; ++i) {
        if (std::strcmp(argv[i], "--task") != 0)
            continue;
        const auto it = program.ownApplicationTasks.constFind(QString::fromLocal8Bit(argv[i + 1]));
        return it == program.ownApplicationTasks.cend() ? nullptr : &it.value();
    }
    return nullptr;
}

} // namespace

int main(int argc, char** argv, const Program& program)
{
    running = &program;
    try {
        if (const Task* task = ownApplicationTask(argc, argv, program))
            return (*task)(argc, argv);
        // Qt keeps a reference to argc, so it must outlive the object; main's own parameter does.
        const std::unique_ptr<QCoreApplication> app = program.makeApplication
                                                          ? program.makeApplication(argc, argv)
                                                          : std::make_unique<QCoreApplication>(argc, argv);
        QCoreApplication::setApplicationName(program.name);
        return program.run(parse(*app));
    } catch (const std::exception& e) {
        printFailure(QString::fromUtf8(e.what()));
        return 1;
    }
}

const QCommandLineParser& parse(QCoreApplication& app)
{
    static QCommandLineParser parser;
    static bool parsed = false;
    // Options can be added to a parser only once, so later calls return the first result,
    // whichever app they pass.
    if (!parsed) {
        parser.setApplicationDescription(running->description);
        parser.addHelpOption();
        parser.addOptions(running->options);
        parser.process(app);
        parsed = true;
    }
    return parser;
}

void giveUp(const QString& message)
{
    printFailure(message);
    // _Exit() runs no destructors or exit handlers and need not flush streams, so the message is
    // pushed out first.
    std::fflush(stderr);
    std::_Exit(1);
}

QCommandLineOption databaseOption()
{
    return {QStringLiteral("database"),
            QStringLiteral("The demo database file (for example 100,000 customers)."),
            QStringLiteral("path")};
}

QString database(const QCommandLineParser& parser)
{
    const QString given = parser.value(QStringLiteral("database"));
    const QString path = QFileInfo(given).absoluteFilePath();
    // A folder or a path that does not exist is refused just like a missing option.
    if (given.isEmpty() || !QFileInfo(path).isFile())
        throw kovrin::Exception(
            QStringLiteral("say which demo database to use with --database PATH (see --help); "
                           "bench/run.sh makes one"));
    return path;
}

} // namespace BenchMain
