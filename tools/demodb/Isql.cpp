/*
 * Runs one SQL script through isql-fb and returns its standard output as text. The call blocks
 * until the tool ends, and a failed start, a timeout, a crash, a nonzero exit code or an error
 * message is thrown as a kovrin::Exception. No state is kept between calls.
 */
#include "Isql.h"

#include "core/Exception.h"

#include <QProcess>

namespace demodb {

QString Isql::runFile(const QString& scriptPath, const QString& database, const QString& task)
{
    static constexpr int kTimeoutMs = 15 * 60 * 1000;

    // The script goes in by file: isql-fb reads standard input far more slowly.
    QStringList args{QStringLiteral("-q"),   QStringLiteral("-b"), QStringLiteral("-ch"),
                     QStringLiteral("UTF8"), QStringLiteral("-i"), scriptPath};
    if (!database.isEmpty())
        args << QStringLiteral("-user") << QStringLiteral("SYSDBA") << database;

    QProcess isql;
    // With no input to read, isql-fb cannot sit waiting at a prompt.
    isql.setStandardInputFile(QProcess::nullDevice());
    isql.start(QStringLiteral("isql-fb"), args);
    if (!isql.waitForStarted()) {
        throw kovrin::Exception(QStringLiteral("cannot run isql-fb (%1); it comes with the Debian package "
                                               "firebird3.0-utils")
                                    .arg(isql.errorString()));
    }
    // The limit is 900000 ms, which the message turns back into 15 minutes. On timeout the process
    // is killed and waited for before the exception leaves this method.
    if (!isql.waitForFinished(kTimeoutMs)) {
        isql.kill();
        isql.waitForFinished();
        throw kovrin::Exception(QStringLiteral("isql-fb did not finish within %1 minutes while %2")
                                    .arg(kTimeoutMs / 60000)
                                    .arg(task));
    }
    const QString errors = QString::fromUtf8(isql.readAllStandardError()).trimmed();
    // Standard error is checked as well as the exit code, so a run that printed an error fails
    // even if it ended with 0.
    if (isql.exitStatus() != QProcess::NormalExit || isql.exitCode() != 0 || !errors.isEmpty()) {
        throw kovrin::Exception(QStringLiteral("isql-fb failed while %1 (exit code %2):\n%3")
                                    .arg(task)
                                    .arg(isql.exitCode())
                                    .arg(errors.isEmpty() ? QStringLiteral("(no message)") : errors));
    }
    return QString::fromUtf8(isql.readAllStandardOutput());
}

} // namespace demodb
