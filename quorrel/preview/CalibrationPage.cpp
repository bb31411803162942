/*
 * Paints a printer test page in millimetres: five crosshairs with their coordinates, two rulers
 * that share one start, and the measuring instructions. crosshairs() supplies the centres to
 * paint(), so the marks and the figures beside them come from the same values. paint() scales the
 * painter first, gives all later lengths in mm, and restores the painter for its caller.
 */
#include "quorrel/preview/CalibrationPage.h"

#include <QFont>
#include <QPaintDevice>
#include <QPainter>
#include <QPen>

namespace quorrel {

QList<QPointF> CalibrationPage::crosshairs(const QSizeF& pageMm)
{
    const qreal w = pageMm.width();
    const qreal h = pageMm.height();
    return {QPointF(20, 20), QPointF(w - 20, 20), QPointF(w / 2, h / 2), QPointF(20, h - 20),
            QPointF(w - 20, h - 20)};
}

void CalibrationPage::paint(QPainter& painter, const QSizeF& pageMm)
{
    painter.save();
    const qreal pixelsPerMm = painter.device()->logicalDpiX() / 25.4;
    painter.scale(pixelsPerMm, pixelsPerMm);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(Qt::black, 0.2));
    // The painter is scaled to mm already; a point size would be scaled by the device again.
    QFont font(QStringLiteral("Noto Sans CJK TC"));
    // Text is sized in units of points × dpi / 72, and the scaled painter makes each unit a mm. At
    // 96 dpi this is 9 × 25.4 / 96 = 2.38, and 2.38 × 96 / 72 = 3.175 mm, which is 9 points on
    // paper.
    font.setPointSizeF(9.0 * 25.4 / painter.device()->logicalDpiY());
    painter.setFont(font);

    for (const QPointF& centre : crosshairs(pageMm)) {
        painter.drawLine(centre - QPointF(8, 0), centre + QPointF(8, 0));
        painter.drawLine(centre - QPointF(0, 8), centre + QPointF(0, 8));
        painter.drawEllipse(centre, 3, 3);
        // The figures stand on the page's inner side of the mark, never off the paper.
        const bool right = centre.x() > pageMm.width() / 2 + 1;
        // On a page 210 mm wide the mark at x = 190 gets a box from 148 to 188, and the one at x =
        // 20 a box from 22 to 62. The middle mark, at exactly half the width, counts as left.
        const QRectF box = right ? QRectF(centre.x() - 42, centre.y() - 7, 40, 5)
                                 : QRectF(centre.x() + 2, centre.y() - 7, 40, 5);
        painter.drawText(box, (right ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignBottom,
                         QStringLiteral("%1, %2 mm").arg(centre.x(), 0, 'f', 1).arg(centre.y(), 0, 'f', 1));
    }

    const QPointF origin = kRulerOrigin;
    painter.drawLine(origin, origin + QPointF(kRulerMm, 0));
    painter.drawLine(origin, origin + QPointF(0, kRulerMm));
    // Both ends get a tick, so the loop includes kRulerMm itself.
    for (int mm = 0; mm <= int(kRulerMm); ++mm) {
        const qreal tick = mm % 10 == 0 ? 4 : (mm % 5 == 0 ? 2.5 : 1.5);
        painter.drawLine(origin + QPointF(mm, 0), origin + QPointF(mm, -tick));
        painter.drawLine(origin + QPointF(0, mm), origin + QPointF(-tick, mm));
        if (mm % 10 == 0 && mm > 0) {
            painter.drawText(origin + QPointF(mm - 1.5, -5), QString::number(mm));
            painter.drawText(origin + QPointF(-12, mm + 1), QString::number(mm));
        }
    }
    painter.drawText(
        QRectF(origin.x() + 10, origin.y() + 10, pageMm.width() - origin.x() - 30, 60), Qt::TextWordWrap,
        QStringLiteral("印表機校正頁\n"
                       "量出左上十字中心到紙張左緣與上緣的距離（應為 20.0 mm）：偏移 = 20.0 − 實測值。\n"
                       "量出尺規 0 到 100 的長度：比例 = 100 ÷ 實測長度。\n"
                       "把結果填入「印表機校正」視窗。"));
    painter.restore();
}

} // namespace quorrel
