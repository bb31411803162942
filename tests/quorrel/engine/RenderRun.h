#pragma once

#include <QProcess>
#include <QString>
#include <QStringList>

/// A run of the real quorrel-render: its exit code (-1: still running after a minute, so
/// killed; -2: crashed) and what it wrote on standard error.
struct RenderRun
{
    int exitCode = -1;
    QString errors;
};

inline RenderRun render(const QStringList& arguments)
{
    QProcess process;
    process.start(QStringLiteral(KOVRIN_PROGRAM_DIR "/quorrel-render"), arguments);
    RenderRun run;
    if (!process.waitForFinished(60000)) {
        process.kill();
        process.waitForFinished();
        return run;
    }
    run.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -2;
    run.errors = QString::fromUtf8(process.readAllStandardError());
    return run;
}
