/*
 * Writes the select into a script in a temporary folder, lets isql-fb run it with its output
 * thrown away, and times the process from start to end. The CPU and memory figures come from the
 * system's account of finished children, so they are read after the wait.
 */
#include "IsqlFetch.h"

#include "ProcessUsage.h"
#include "core/Exception.h"

#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

namespace IsqlFetch {

Run run(const QString& connectString, const QString& password, const QString& select)
{
    // The folder and its script vanish with dir, so dir must outlive the isql-fb run.
    QTemporaryDir dir;
    const QString script = dir.filePath(QStringLiteral("fetch.sql"));
    QFile file(script);
    // Rows only: no column headings, no row count, text blobs shown whole (isql-fb's default).
    if (!dir.isValid() || !file.open(QIODevice::WriteOnly) ||
        file.write(
            QStringLiteral("SET HEADING OFF;\nSET COUNT OFF;\nSET STATS OFF;\n%1;\n").arg(select).toUtf8()) <
            0)
        throw kovrin::Exception(QStringLiteral("cannot write the isql-fb script %1").arg(script));
    // Flushes the script to the file before isql-fb reads it.
    file.close();

    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // Credentials inherited from the caller's environment must not take part in the login; with an
    // empty password, no ISC_PASSWORD is passed on.
    environment.remove(QStringLiteral("ISC_USER"));
    environment.remove(QStringLiteral("ISC_PASSWORD"));
    if (!password.isEmpty())
        environment.insert(QStringLiteral("ISC_PASSWORD"), password);

    QProcess isql;
    isql.setProcessEnvironment(environment);
    isql.setStandardInputFile(QProcess::nullDevice());
    isql.setStandardOutputFile(QProcess::nullDevice());
    QElapsedTimer timer;
    timer.start();
    isql.start(QStringLiteral("isql-fb"),
               {QStringLiteral("-q"), QStringLiteral("-b"), QStringLiteral("-user"), QStringLiteral("SYSDBA"),
                QStringLiteral("-i"), script, connectString});
    if (!isql.waitForStarted())
        throw kovrin::Exception(QStringLiteral("cannot run isql-fb (%1); it comes with firebird3.0-utils")
                                    .arg(isql.errorString()));
    // No time limit. The wait also collects the ended child, without which the system would leave
    // it out of the children's usage.
    isql.waitForFinished(-1);
    Run result;
    result.seconds = double(timer.nsecsElapsed()) / 1e9;
    const QString errors = QString::fromUtf8(isql.readAllStandardError()).trimmed();
    // Text on the error channel counts as a failure even when the exit code is 0.
    if (isql.exitStatus() != QProcess::NormalExit || isql.exitCode() != 0 || !errors.isEmpty())
        throw kovrin::Exception(QStringLiteral("isql-fb failed on %1 (exit code %2): %3")
                                    .arg(connectString)
                                    .arg(isql.exitCode())
                                    .arg(errors));
    result.cpuSeconds = ProcessUsage::childrenCpuSeconds();
    result.peakBytes = ProcessUsage::peakOfChildren();
    return result;
}

} // namespace IsqlFetch
