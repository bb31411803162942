/*
 * Puts the gate between a requested move and the base class, which then sees the cell the gate
 * returned, not the one asked for.
 */
#include "grid/GridSelectionModel.h"

namespace grid {

GridSelectionModel::GridSelectionModel(QAbstractItemModel* model, Gate gate, QObject* parent)
    : QItemSelectionModel(model, parent), m_gate(std::move(gate))
{}

void GridSelectionModel::setCurrentIndex(const QModelIndex& index,
                                         QItemSelectionModel::SelectionFlags command)
{
    // Clearing the current cell or naming it again moves nothing, so the gate is not asked.
    if (!index.isValid() || index == currentIndex()) {
        QItemSelectionModel::setCurrentIndex(index, command);
        return;
    }
    const QModelIndex target = m_gate(index);
    if (!target.isValid())
        return;
    // One cell is current and it is the selection.
    QItemSelectionModel::setCurrentIndex(target, QItemSelectionModel::ClearAndSelect);
}

// Calls the base class directly, so that following a move already made does not ask for it again.
void GridSelectionModel::followCurrentIndex(const QModelIndex& index)
{
    QItemSelectionModel::setCurrentIndex(index, index.isValid() ? QItemSelectionModel::ClearAndSelect
                                                                : QItemSelectionModel::Clear);
}

} // namespace grid
