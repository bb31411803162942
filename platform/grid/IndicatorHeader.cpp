/*
 * Paints a narrow column with one mark per row and reports left presses through rowPressed(). The
 * mark is asked for through a callback at each paint, so a changed row state shows once the
 * section is repainted. Drawn marks are cached by mark and palette. Events enter through the
 * relay's boundary, and the press handler nested inside keeps its failures for it.
 */
#include "grid/IndicatorHeader.h"

#include "grid/FailureRelay.h"

#include <QMouseEvent>
#include <QPainter>

namespace grid {

namespace {
constexpr int kIndicatorWidth = 12;
}

IndicatorHeader::IndicatorHeader(MarkOf markOf, FailureRelay& relay, QWidget* parent)
    : QHeaderView(Qt::Vertical, parent), m_markOf(std::move(markOf)), m_relay(relay)
{
    setSectionResizeMode(QHeaderView::Fixed);
    setSectionsClickable(false);
    setHighlightSections(false);
    setFixedWidth(kIndicatorWidth);
}

QSize IndicatorHeader::sizeHint() const
{
    // Only the width is fixed; the height is left to the base class.
    return {kIndicatorWidth, QHeaderView::sizeHint().height()};
}

bool IndicatorHeader::event(QEvent* event)
{
    return m_relay.boundary([&] { return QHeaderView::event(event); });
}

// This can run inside another boundary of the same relay; its depth count then leaves the showing
// of a failure to the outermost one.
bool IndicatorHeader::viewportEvent(QEvent* event)
{
    return m_relay.boundary([&] { return QHeaderView::viewportEvent(event); });
}

void IndicatorHeader::paintSection(QPainter* painter, const QRect& rect, int logicalIndex) const
{
    const Mark mark = m_markOf(logicalIndex);
    const QPalette& colours = palette();
    // Every row paints one of four pieces; a copy is far cheaper than the anti-aliased mark.
    m_pieces.draw(painter, rect, {qint64(mark), colours.cacheKey(), 0, 0},
                  colours.button().isOpaque() ? PieceCache::Background::Covered
                                              : PieceCache::Background::Shows,
                  [&](QPainter* target, const QRect& place) { paintMark(target, place, mark); });
}

void IndicatorHeader::paintMark(QPainter* painter, const QRect& rect, Mark mark) const
{
    // Pen, brush and render hint all change below, so the painter's state is saved as a whole.
    painter->save();
    painter->fillRect(rect, palette().button());
    painter->setPen(palette().color(QPalette::Mid));
    // The border lines are drawn before antialiasing is switched on, which keeps them sharp.
    painter->drawLine(rect.bottomLeft(), rect.bottomRight());
    painter->drawLine(rect.topRight(), rect.bottomRight());
    painter->setPen(palette().color(QPalette::ButtonText));
    painter->setBrush(palette().buttonText());
    painter->setRenderHint(QPainter::Antialiasing);
    const QPointF c = QRectF(rect).center();
    // Half the mark's height, at most 4 and shrinking in low rows: height 20 gives min(9, 4) = 4,
    // height 8 gives 3.
    const qreal h = std::min<qreal>(rect.height() / 2.0 - 1, 4);
    switch (mark) {
    case Mark::None:
        break;
    case Mark::Browse: // a triangle pointing at the row
        // With the centre at (6, 10) and h = 4 the corners are (4, 6), (8, 10) and (4, 14).
        painter->drawPolygon(
            QPolygonF{{c.x() - h / 2, c.y() - h}, {c.x() + h / 2, c.y()}, {c.x() - h / 2, c.y() + h}});
        break;
    case Mark::Edit: // an I-beam
        painter->drawLine(QPointF(c.x(), c.y() - h), QPointF(c.x(), c.y() + h));
        painter->drawLine(QPointF(c.x() - 2, c.y() - h), QPointF(c.x() + 2, c.y() - h));
        painter->drawLine(QPointF(c.x() - 2, c.y() + h), QPointF(c.x() + 2, c.y() + h));
        break;
    case Mark::Insert: // an asterisk
        painter->drawLine(QPointF(c.x(), c.y() - h), QPointF(c.x(), c.y() + h));
        painter->drawLine(QPointF(c.x() - h, c.y() - h / 2), QPointF(c.x() + h, c.y() + h / 2));
        painter->drawLine(QPointF(c.x() - h, c.y() + h / 2), QPointF(c.x() + h, c.y() - h / 2));
        break;
    }
    painter->restore();
}

void IndicatorHeader::mousePressEvent(QMouseEvent* event)
{
    // Slots of rowPressed() run inside this call and may throw; shield() stops that before it
    // reaches Qt's frames.
    m_relay.shield([&] {
        const int row = logicalIndexAt(event->position().toPoint());
        // logicalIndexAt() gives -1 below the last row, where a press does nothing.
        if (event->button() == Qt::LeftButton && row >= 0)
            emit rowPressed(row);
    });
}

// Rows are neither resized nor selected from here.
void IndicatorHeader::mouseMoveEvent(QMouseEvent*) {}
void IndicatorHeader::mouseReleaseEvent(QMouseEvent*) {}
void IndicatorHeader::mouseDoubleClickEvent(QMouseEvent*) {}

} // namespace grid
