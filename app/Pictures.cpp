#include "app/Pictures.h"

#include <QPainter>
#include <QPainterPath>

namespace {

QPixmap blank(int width, int height)
{
    QPixmap pixmap(width, height);
    pixmap.fill(Qt::transparent);
    return pixmap;
}

} // namespace

QPixmap Pictures::printButton()
{
    QPixmap pixmap = blank(16, 16);
    QPainter p(&pixmap);
    const QColor outline(64, 64, 64);
    p.setPen(outline);
    // Sheet going in at the back.
    p.setBrush(Qt::white);
    p.drawRect(4, 0, 7, 6);
    // Body.
    p.setBrush(QColor(192, 192, 192));
    p.drawRect(0, 5, 15, 6);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0, 160, 0));
    p.drawRect(12, 7, 2, 1);
    // Printed sheet coming out at the front.
    p.setPen(outline);
    p.setBrush(Qt::white);
    p.drawRect(3, 10, 9, 5);
    p.setPen(QColor(0, 0, 128));
    p.drawLine(5, 12, 10, 12);
    p.drawLine(5, 14, 8, 14);
    return pixmap;
}

QPixmap Pictures::exitButton()
{
    QPixmap pixmap = blank(20, 16);
    QPainter p(&pixmap);
    // Door frame and the open door leaf.
    p.setPen(QColor(64, 32, 0));
    p.setBrush(QColor(40, 40, 40));
    p.drawRect(11, 0, 8, 15);
    const QPolygon leaf{QPoint(11, 0), QPoint(16, 2), QPoint(16, 15), QPoint(11, 15)};
    p.setBrush(QColor(176, 112, 48));
    p.drawPolygon(leaf);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(255, 215, 0));
    p.drawRect(14, 8, 1, 2);
    // Arrow leading out to the left.
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath arrow;
    arrow.moveTo(0.5, 8);
    arrow.lineTo(5.5, 3);
    arrow.lineTo(5.5, 6);
    arrow.lineTo(10.5, 6);
    arrow.lineTo(10.5, 10);
    arrow.lineTo(5.5, 10);
    arrow.lineTo(5.5, 13);
    arrow.closeSubpath();
    p.setPen(QPen(QColor(0, 96, 0), 1));
    p.setBrush(QColor(0, 176, 0));
    p.drawPath(arrow);
    return pixmap;
}

QPixmap Pictures::programIcon(int size)
{
    QPixmap pixmap = blank(size, size);
    QPainter p(&pixmap);
    // Drawn on a grid of 32 x 32, scaled to the size asked for.
    p.scale(size / 32.0, size / 32.0);
    // A sheet with the list's rows, and a tick in front of the first rows.
    p.setPen(QColor(64, 64, 64));
    p.setBrush(Qt::white);
    p.drawRect(3, 1, 25, 29);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0, 64, 160));
    p.drawRect(4, 2, 24, 5);
    for (int row = 0; row < 5; ++row) {
        const int y = 10 + row * 4;
        p.setBrush(QColor(200, 200, 200));
        p.drawRect(6, y, 4, 3);
        p.setBrush(QColor(96, 96, 96));
        p.drawRect(12, y + 1, row % 2 ? 10 : 13, 1);
    }
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(208, 0, 0), 3, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(Qt::NoBrush);
    p.drawPolyline(QPolygonF{QPointF(14, 20), QPointF(19, 26), QPointF(29, 12)});
    return pixmap;
}
