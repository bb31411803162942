#include "BenchReport.h"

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
    return signedValue && bytes >= 0 ? QLatin1Char('+') + text : text;
}

QString ratio(double value)
{
    return QString::number(value, 'f', 2);
}

QString goal(double value, double limit)
{
    return QStringLiteral("goal <= %1: %2")
        .arg(limit, 0, 'f', 2)
        .arg(value <= limit ? QStringLiteral("met") : QStringLiteral("NOT met"));
}

double median(QList<double> values)
{
    if (values.isEmpty())
        return 0;
    std::sort(values.begin(), values.end());
    return values.at((values.size() - 1) / 2);
}

void line(const QString& text)
{
    QTextStream(stdout) << text << Qt::endl;
}

} // namespace BenchReport
