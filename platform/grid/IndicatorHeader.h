#pragma once

#include "grid/PieceCache.h"

#include <QHeaderView>

#include <functional>

namespace grid {

class FailureRelay;

/// The indicator column left of the grid's rows: marks the current row as browsing, editing
/// or inserting. A click on it asks for a move to that row.
class IndicatorHeader : public QHeaderView
{
    Q_OBJECT

public:
    enum class Mark { None, Browse, Edit, Insert };
    /// The mark of a row.
    using MarkOf = std::function<Mark(int row)>;

    IndicatorHeader(MarkOf markOf, FailureRelay& relay, QWidget* parent = nullptr);

    QSize sizeHint() const override;

signals:
    /// The operator pressed the indicator of a row.
    void rowPressed(int row);

protected:
    bool event(QEvent* event) override;
    bool viewportEvent(QEvent* event) override;
    void paintSection(QPainter* painter, const QRect& rect, int logicalIndex) const override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;

private:
    void paintMark(QPainter* painter, const QRect& rect, Mark mark) const;

    MarkOf m_markOf;
    FailureRelay& m_relay;
    mutable PieceCache m_pieces;
};

} // namespace grid
