#pragma once

#include "BenchReport.h"

#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

/// Runs one measurement in a process of its own, so that its peak memory is its own: the
/// benchmark program starts itself again with a task, and the task reports its figures on
/// one "result" line of its output.
namespace ChildRun {

using Figures = BenchReport::Figures;

/// Runs this program with args and the extra environment variables; returns the figures of
/// its result line, and for each mark the task printed "mark_<name>": the seconds from starting
/// the process to the mark. Throws kovrin::Exception with what the task printed when it fails.
Figures run(const QStringList& args, const QProcessEnvironment& extraEnvironment = {});

/// In the task's process: tells the runner at once that the task has reached a point.
void mark(const QString& name);
/// In the task's process: prints the result line.
void report(const Figures& figures);

} // namespace ChildRun
