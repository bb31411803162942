#include "ChildRun.h"

#include "core/Exception.h"

#include <QCoreApplication>
#include <QProcess>
#include <QTextStream>

namespace ChildRun {
namespace {

const QString kResultTag = QStringLiteral("result");

} // namespace

Figures run(const QStringList& args, const QProcessEnvironment& extraEnvironment)
{
    static constexpr int kTimeoutMs = 30 * 60 * 1000;

    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (const QString& key : extraEnvironment.keys())
        environment.insert(key, extraEnvironment.value(key));

    QProcess child;
    child.setProcessEnvironment(environment);
    child.setStandardInputFile(QProcess::nullDevice());
    child.start(QCoreApplication::applicationFilePath(), args);
    const QString task = args.join(QLatin1Char(' '));
    if (!child.waitForStarted())
        throw kovrin::Exception(
            QStringLiteral("cannot start the task %1: %2").arg(task, child.errorString()));
    if (!child.waitForFinished(kTimeoutMs)) {
        child.kill();
        child.waitForFinished();
        throw kovrin::Exception(QStringLiteral("the task %1 did not finish within 30 minutes").arg(task));
    }
    const QString output = QString::fromUtf8(child.readAllStandardOutput());
    const QString errors = QString::fromUtf8(child.readAllStandardError()).trimmed();
    if (child.exitStatus() != QProcess::NormalExit || child.exitCode() != 0) {
        throw kovrin::Exception(QStringLiteral("the task %1 failed (exit code %2): %3")
                                    .arg(task)
                                    .arg(child.exitCode())
                                    .arg(errors.isEmpty() ? QStringLiteral("no message") : errors));
    }
    for (const QString& line : output.split(QLatin1Char('\n'))) {
        QStringList words = line.split(QLatin1Char(' '), Qt::SkipEmptyParts);
        if (words.value(0) != kResultTag)
            continue;
        Figures figures;
        for (const QString& word : words.mid(1)) {
            const qsizetype eq = word.indexOf(QLatin1Char('='));
            bool ok = false;
            const double value = word.mid(eq + 1).toDouble(&ok);
            if (eq <= 0 || !ok)
                throw kovrin::Exception(QStringLiteral("the task %1 reported \"%2\"").arg(task, word));
            figures.insert(word.left(eq), value);
        }
        return figures;
    }
    throw kovrin::Exception(QStringLiteral("the task %1 reported nothing").arg(task));
}

void report(const Figures& figures)
{
    QTextStream out(stdout);
    out << kResultTag;
    for (auto it = figures.cbegin(); it != figures.cend(); ++it)
        out << ' ' << it.key() << '=' << QString::number(it.value(), 'g', 15);
    out << Qt::endl;
}

} // namespace ChildRun
