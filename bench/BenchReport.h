#pragma once

#include <QList>
#include <QString>

#include <cstdint>

/// Formats figures for the benchmarks' printed reports.
namespace BenchReport {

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

/// Prints a line to standard output at once.
void line(const QString& text = {});

} // namespace BenchReport
