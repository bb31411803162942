#pragma once

#include <QList>
#include <QPointF>
#include <QSizeF>

class QPainter;

namespace quorrel {

/// A page to measure a printer by: crosshairs at known places and a 100 mm ruler each way.
class CalibrationPage
{
public:
    /// Where the crosshairs' centres are on a page of that size, in mm from its top-left corner.
    static QList<QPointF> crosshairs(const QSizeF& pageMm);
    static constexpr qreal kRulerMm = 100;
    static constexpr QPointF kRulerOrigin{30, 40}; ///< both rulers start here

    /// Paints the page with its top-left corner at the painter's origin, scaled from the
    /// paint device's resolution.
    static void paint(QPainter& painter, const QSizeF& pageMm);
};

} // namespace quorrel
