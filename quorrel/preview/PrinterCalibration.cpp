#include "quorrel/preview/PrinterCalibration.h"

#include <QPrinter>
#include <QSettings>
#include <QUrl>

namespace quorrel {
namespace {

QSettings settings()
{
    // Our own file, whatever program loads the previewer.
    return QSettings(QSettings::NativeFormat, QSettings::UserScope, QStringLiteral("kovrin"),
                     QStringLiteral("quorrel"));
}

// Printer names may hold '/' and other characters that QSettings reads as structure.
QString groupOf(const QString& printerName)
{
    return QStringLiteral("PrinterCalibration/") + QString::fromLatin1(QUrl::toPercentEncoding(printerName));
}

} // namespace

PrinterCalibration PrinterCalibration::load(const QString& printerName)
{
    QSettings store = settings();
    store.beginGroup(groupOf(printerName));
    PrinterCalibration calibration;
    calibration.offsetMm = QPointF(store.value(QStringLiteral("OffsetXmm"), 0.0).toDouble(),
                                   store.value(QStringLiteral("OffsetYmm"), 0.0).toDouble());
    const qreal scale = store.value(QStringLiteral("Scale"), 1.0).toDouble();
    // A hand-edited value out of all reason is ignored rather than shrinking the print to nothing.
    calibration.scale = scale >= 0.5 && scale <= 2.0 ? scale : 1.0;
    return calibration;
}

void PrinterCalibration::save(const QString& printerName, const PrinterCalibration& calibration)
{
    QSettings store = settings();
    store.beginGroup(groupOf(printerName));
    store.setValue(QStringLiteral("OffsetXmm"), calibration.offsetMm.x());
    store.setValue(QStringLiteral("OffsetYmm"), calibration.offsetMm.y());
    store.setValue(QStringLiteral("Scale"), calibration.scale);
}

PaintOptions PrinterCalibration::printOptions(const QPrinter& printer)
{
    PaintOptions options;
    options.guides = false;
    if (printer.outputFormat() == QPrinter::NativeFormat && !printer.printerName().isEmpty()) {
        const PrinterCalibration calibration = load(printer.printerName());
        options.offsetMm = calibration.offsetMm;
        options.scale = calibration.scale;
    }
    return options;
}

} // namespace quorrel
