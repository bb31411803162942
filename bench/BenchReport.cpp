/*
 * Turns measured numbers, with times in seconds and sizes in bytes, into the text of a report. For
 * repeated runs, valuesOf() collects one figure across them and spread() condenses such a list
 * into its median and range.
 */
#include "BenchReport.h"

#include <QElapsedTimer>
#include <QTextStream>

#include <algorithm>

namespace BenchReport {

QString seconds(double value)
{
    return QStringLiteral("%1 s").arg(value, 0, 'f', 3);
}

QString milliseconds(double value)
{
    return QStringLiteral("%1 ms").arg(value * 1000.0, 0, 'f', 2);
}

QString megabytes(double bytes, bool signedValue)
{
    const QString text = QStringLiteral("%1 MB").arg(bytes / 1e6, 0, 'f', 1);
    // A negative number brings its own minus; zero gets a plus. 2500000 bytes become +2.5 MB.
    return signedValue && bytes >= 0 ? QLatin1Char('+') + text : text;
}

QString ratio(double value)
{
    return QString::number(value, 'f', 2);
}

QString goal(double value, double limit)
{
    // Compares the unrounded value: 0.504 against 0.50 is NOT met, although ratio() prints it as
    // 0.50.
    return QStringLiteral("goal <= %1: %2")
        .arg(limit, 0, 'f', 2)
        .arg(value <= limit ? QStringLiteral("met") : QStringLiteral("NOT met"));
}

double median(QList<double> values)
{
    if (values.isEmpty())
        return 0;
    std::sort(values.begin(), values.end());
    // Four values give index 1, five give index 2. The list is a copy, so sorting leaves the
    // caller's order alone.
    return values.at((values.size() - 1) / 2);
}

double lowest(const QList<double>& values)
{
    return values.isEmpty() ? 0 : *std::min_element(values.cbegin(), values.cend());
}

double highest(const QList<double>& values)
{
    return values.isEmpty() ? 0 : *std::max_element(values.cbegin(), values.cend());
}

QList<double> valuesOf(const QList<Figures>& runs, const QString& key)
{
    QList<double> values;
    // A run without the key contributes 0, so the list stays as long as runs.
    for (const Figures& figures : runs)
        values << figures.value(key);
    return values;
}

QString spread(const QList<double>& values, bool asSeconds)
{
    const auto text = [&](double v) { return asSeconds ? seconds(v) : milliseconds(v); };
    if (values.size() == 1)
        return text(values.constFirst());
    return QStringLiteral("%1 (median of %2 runs; %3 to %4)")
        .arg(text(median(values)))
        .arg(values.size())
        .arg(text(lowest(values)), text(highest(values)));
}

double secondsSince(const QElapsedTimer& timer)
{
    return double(timer.nsecsElapsed()) / 1e9;
}

QString label(const QString& text, int width)
{
    // Text longer than width is kept whole, not cut, and pushes the rest of its line to the right.
    return QStringLiteral("  ") + text.leftJustified(width);
}

void line(const QString& text)
{
    QTextStream(stdout) << text << Qt::endl;
}

} // namespace BenchReport
