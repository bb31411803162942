#pragma once

#include <QItemSelectionModel>

#include <functional>

namespace grid {

/// The grid's selection model: every change of the current cell is put to the grid first,
/// which moves the data set (posting or cancelling the row left behind) and may refuse.
///
/// Only a move that the data set has made happens in the view; a refused one leaves the view
/// where it was.
class GridSelectionModel : public QItemSelectionModel
{
    Q_OBJECT

public:
    /// Given the cell asked for, returns the cell to make current (the data set may have
    /// dropped a row on the way), or an invalid index to stay.
    using Gate = std::function<QModelIndex(const QModelIndex& requested)>;

    GridSelectionModel(QAbstractItemModel* model, Gate gate, QObject* parent = nullptr);

    void setCurrentIndex(const QModelIndex& index, QItemSelectionModel::SelectionFlags command) override;
    /// Makes a cell current without asking the grid: for following the data set.
    void followCurrentIndex(const QModelIndex& index);

private:
    Gate m_gate;
};

} // namespace grid
