/*
 * Runs a measurement in a fresh process of this same program and brings its figures back over
 * standard output. The parent's side is run(), which starts the child and reads its lines; the
 * child's side is mark() and report(), which print them. Both sides depend on the two tags and on
 * words separated by spaces. A mark is timed by the parent's clock, while a result line carries
 * numbers the child worked out; other lines are ignored.
 */
#include "ChildRun.h"

#include "core/Exception.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QTextStream>

namespace ChildRun {
namespace {

const QString kResultTag = QStringLiteral("result");
const QString kMarkTag = QStringLiteral("mark");

} // namespace

Figures run(const QStringList& args, const QProcessEnvironment& extraEnvironment)
{
    // 1.8e12 ns does not fit in 32 bits, hence the LL.
    static constexpr qint64 kTimeoutNs = 30LL * 60 * 1000 * 1000 * 1000;

    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // Added to the inherited environment; where a name is in both, the extra value wins.
    for (const QString& key : extraEnvironment.keys())
        environment.insert(key, extraEnvironment.value(key));

    QProcess child;
    child.setProcessEnvironment(environment);
    // A child that reads its input gets end of file instead of waiting for the terminal.
    child.setStandardInputFile(QProcess::nullDevice());
    const QString task = args.join(QLatin1Char(' '));
    QElapsedTimer sinceStart;
    sinceStart.start();
    child.start(QCoreApplication::applicationFilePath(), args);
    if (!child.waitForStarted())
        throw kovrin::Exception(
            QStringLiteral("cannot start the task %1: %2").arg(task, child.errorString()));

    // Lines are read as they come, so that a mark is timed when the task prints it.
    Figures figures;
    bool reported = false;
    const auto readLines = [&] {
        // Takes complete lines only; the start of a line stays buffered until its end arrives.
        while (child.canReadLine()) {
            const QString line = QString::fromUtf8(child.readLine()).trimmed();
            const QStringList words = line.split(QLatin1Char(' '), Qt::SkipEmptyParts);
            if (words.size() == 2 && words.at(0) == kMarkTag) {
                // "mark shown" read 0.42 s after the start becomes mark_shown = 0.42.
                figures.insert(kMarkTag + QLatin1Char('_') + words.at(1),
                               double(sinceStart.nsecsElapsed()) / 1e9);
            } else if (words.value(0) == kResultTag) {
                reported = true;
                for (const QString& word : words.mid(1)) {
                    const qsizetype eq = word.indexOf(QLatin1Char('='));
                    bool ok = false;
                    const double value = word.mid(eq + 1).toDouble(&ok);
                    // rows=100 gives rows = 100. A word without "=", without a name before it or
                    // without a number after it ends the run with an error.
                    if (eq <= 0 || !ok)
                        throw kovrin::Exception(
                            QStringLiteral("the task %1 reported \"%2\"").arg(task, word));
                    figures.insert(word.left(eq), value);
                }
            }
        }
    };
    while (child.state() != QProcess::NotRunning) {
        if (sinceStart.nsecsElapsed() > kTimeoutNs) {
            child.kill();
            child.waitForFinished();
            throw kovrin::Exception(QStringLiteral("the task %1 did not finish within 30 minutes").arg(task));
        }
        // Returns early when output arrives; otherwise the 100 ms limit lets the loop check the
        // timeout again. No event loop is needed, since the waiting call also updates the child's
        // state.
        child.waitForReadyRead(100);
        readLines();
    }
    // Output that came in as the child ended may still be buffered after the loop.
    readLines();

    const QString errors = QString::fromUtf8(child.readAllStandardError()).trimmed();
    // Tested before reported, so that a child that failed is described by its own error text and
    // not as having reported nothing.
    if (child.exitStatus() != QProcess::NormalExit || child.exitCode() != 0) {
        throw kovrin::Exception(QStringLiteral("the task %1 failed (exit code %2): %3")
                                    .arg(task)
                                    .arg(child.exitCode())
                                    .arg(errors.isEmpty() ? QStringLiteral("no message") : errors));
    }
    if (!reported)
        throw kovrin::Exception(QStringLiteral("the task %1 reported nothing").arg(task));
    return figures;
}

void mark(const QString& name)
{
    // Qt::endl flushes. Left in a buffer, the mark would reach the parent late and be timed too
    // long.
    QTextStream(stdout) << kMarkTag << ' ' << name << Qt::endl;
}

void report(const Figures& figures)
{
    QTextStream out(stdout);
    out << kResultTag;
    // Names must contain neither a space nor "=", or run() would split them wrongly.
    for (auto it = figures.cbegin(); it != figures.cend(); ++it)
        out << ' ' << it.key() << '=' << QString::number(it.value(), 'g', 15);
    out << Qt::endl;
}

} // namespace ChildRun
