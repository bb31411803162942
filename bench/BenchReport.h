#pragma once

#include <QList>
#include <QMap>
#include <QString>

#include <cstdint>

class QElapsedTimer;

/// Formats figures for the benchmarks' printed reports.
namespace BenchReport {

/// One run's figures by name, as a measurement reports them.
using Figures = QMap<QString, double>;

QString seconds(double value);
QString milliseconds(double value);
/// Bytes as megabytes (10^6), with a sign when asked for.
QString megabytes(double bytes, bool signedValue = false);
/// A ratio with two decimals.
QString ratio(double value);
/// "goal <= 0.50: met" or "... NOT met".
QString goal(double value, double limit);

/// The middle value (the lower of the two middle ones for an even count).
double median(QList<double> values);
/// The lowest value; 0 for none.
double lowest(const QList<double>& values);
/// The highest value; 0 for none.
double highest(const QList<double>& values);
/// The figure key of every run.
QList<double> valuesOf(const QList<Figures>& runs, const QString& key);
/// Times (in seconds) as milliseconds, or as seconds when asked: the single value, or the
/// median of the runs with the lowest and highest.
QString spread(const QList<double>& values, bool asSeconds = false);

/// The seconds since timer started.
double secondsSince(const QElapsedTimer& timer);

/// A report line's label: indented, padded to width.
QString label(const QString& text, int width);

/// Prints a line to standard output at once.
void line(const QString& text = {});

} // namespace BenchReport
