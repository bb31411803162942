#pragma once

#include <QScrollBar>

namespace grid {

class FailureRelay;

/// A scroll bar of the grid: a move of the current row that it asks for may fail, and the
/// failure leaves through its own event handler.
class GridScrollBar : public QScrollBar
{
    Q_OBJECT

public:
    GridScrollBar(Qt::Orientation orientation, FailureRelay& relay, QWidget* parent = nullptr);

protected:
    bool event(QEvent* event) override;

private:
    FailureRelay& m_relay;
};

} // namespace grid
