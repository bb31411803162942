#pragma once

#include "grid/PieceCache.h"

#include <QStyledItemDelegate>

namespace grid {

class DBGrid;

/// Paints the grid's cells by their kind (check box, memo, custom-edited, ordinary text) and
/// makes the in-place editor for ordinary cells. Keys and focus of the editor are the grid's
/// business, so the delegate's own editor handling is switched off.
class GridDelegate : public QStyledItemDelegate
{
    Q_OBJECT

public:
    explicit GridDelegate(DBGrid* grid);

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                          const QModelIndex& index) const override;
    void setEditorData(QWidget* editor, const QModelIndex& index) const override;
    void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override;
    void updateEditorGeometry(QWidget* editor, const QStyleOptionViewItem& option,
                              const QModelIndex& index) const override;

protected:
    bool eventFilter(QObject* object, QEvent* event) override;

private:
    void paintCheckBoxCell(QPainter* painter, const QStyleOptionViewItem& option, bool checked,
                           const QStyle* style) const;
    void paintLines(QPainter* painter, const QStyleOptionViewItem& option) const;

    DBGrid* m_grid;
    mutable PieceCache m_pieces;
};

} // namespace grid
