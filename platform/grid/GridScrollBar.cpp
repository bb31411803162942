/*
 * Runs all of a scroll bar's event handling inside the relay's boundary, so failures surface after
 * Qt's handler returns.
 */
#include "grid/GridScrollBar.h"

#include "grid/FailureRelay.h"

namespace grid {

GridScrollBar::GridScrollBar(Qt::Orientation orientation, FailureRelay& relay, QWidget* parent)
    : QScrollBar(orientation, parent), m_relay(relay)
{}

bool GridScrollBar::event(QEvent* event)
{
    return m_relay.boundary([&] { return QScrollBar::event(event); });
}

} // namespace grid
