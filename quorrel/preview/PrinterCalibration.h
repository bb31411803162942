#pragma once

#include "quorrel/engine/Report.h"

#include <QPointF>
#include <QString>

class QPrinter;

namespace quorrel {

/// How far a printer puts its output off the paper's true place, and by how much it stretches
/// it, kept per printer name in the user's settings. Applied to printing only.
class PrinterCalibration
{
public:
    QPointF offsetMm; ///< added to every position on the page
    qreal scale = 1.0;

    bool isIdentity() const { return offsetMm.isNull() && qFuzzyCompare(scale, 1.0); }

    /// The stored calibration of a printer; none stored reads as no correction.
    static PrinterCalibration load(const QString& printerName);
    static void save(const QString& printerName, const PrinterCalibration& calibration);

    /// How pages go to printer: without guides, with that printer's calibration. Output to a
    /// file is no printer of its own and gets none.
    static PaintOptions printOptions(const QPrinter& printer);
};

} // namespace quorrel
