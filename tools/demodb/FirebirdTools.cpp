/*
 * Turns each request into one command line for isql-fb or gfix and passes it to run(), which
 * starts the program, waits for it and returns its output. Failures become a kovrin::Exception
 * whose text includes the caller's task. The calls block and keep no process between them, so the
 * database is closed again by the time the next tool opens it.
 */
#include "FirebirdTools.h"

#include "core/Exception.h"
#include "fbdriver/LockFolder.h"

#include <QProcess>

namespace demodb {
namespace {

// Throws when the program cannot start, runs too long, crashes, returns a nonzero code or prints
// an error.
QString run(const QString& program, const QStringList& args, const QString& task)
{
    static constexpr int kTimeoutMs = 15 * 60 * 1000;

    // isql-fb and gfix open the database with the embedded engine, which needs a lock folder
    // this account may use, as the program's driver does.
    fbdriver::LockFolder::chooseForThisUser();
    QProcess process;
    // A tool that asks for input gets end of file at once instead of waiting until the timeout.
    process.setStandardInputFile(QProcess::nullDevice());
    process.start(program, args);
    if (!process.waitForStarted()) {
        throw kovrin::Exception(QStringLiteral("cannot run %1 (%2); it comes with the Debian package "
                                               "firebird3.0-utils")
                                    .arg(program, process.errorString()));
    }
    if (!process.waitForFinished(kTimeoutMs)) {
        process.kill();
        // Waits for the killed process to end, so that it is not still running when the QProcess
        // is destroyed.
        process.waitForFinished();
        throw kovrin::Exception(QStringLiteral("%1 did not finish within %2 minutes while %3")
                                    .arg(program)
                                    .arg(kTimeoutMs / 60000)
                                    .arg(task));
    }
    // Any text on standard error counts as failure, even with exit code 0; blank output does not,
    // because of the trimming.
    const QString errors = QString::fromUtf8(process.readAllStandardError()).trimmed();
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0 || !errors.isEmpty()) {
        throw kovrin::Exception(QStringLiteral("%1 failed while %2 (exit code %3):\n%4")
                                    .arg(program, task)
                                    .arg(process.exitCode())
                                    .arg(errors.isEmpty() ? QStringLiteral("(no message)") : errors));
    }
    return QString::fromUtf8(process.readAllStandardOutput());
}

} // namespace

QString FirebirdTools::runScript(const QString& scriptPath, const QString& database, const QString& task)
{
    // The script goes in by file: isql-fb reads standard input far more slowly.
    QStringList args{QStringLiteral("-q"),   QStringLiteral("-b"), QStringLiteral("-ch"),
                     QStringLiteral("UTF8"), QStringLiteral("-i"), scriptPath};
    // Without a database the script's CREATE DATABASE names the user itself.
    if (!database.isEmpty())
        args << QStringLiteral("-user") << QStringLiteral("SYSDBA") << database;
    return run(QStringLiteral("isql-fb"), args, task);
}

// The mode is stored in the database and outlasts this call, so a caller that switches it off has
// to switch it on again.
void FirebirdTools::setForcedWrites(const QString& database, bool on)
{
    run(QStringLiteral("gfix"),
        {QStringLiteral("-user"), QStringLiteral("SYSDBA"), QStringLiteral("-write"),
         on ? QStringLiteral("sync") : QStringLiteral("async"), database},
        on ? QStringLiteral("switching synchronous writes back on")
           : QStringLiteral("switching synchronous writes off"));
}

void FirebirdTools::setPageBuffers(const QString& database, int pages)
{
    run(QStringLiteral("gfix"),
        {QStringLiteral("-buffers"), QString::number(pages), QStringLiteral("-user"),
         QStringLiteral("SYSDBA"), database},
        QStringLiteral("setting the page cache of %1").arg(database));
}

} // namespace demodb
