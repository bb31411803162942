/*
 * Turns a data set's change signals into the reset, insert, remove and dataChanged notices that Qt
 * item views need, and answers their queries from the data set through a list of visible field
 * pointers. Each "about to" signal opens a model change that its partner signal closes, so the two
 * must arrive as a pair. Two flags carry the blank-row decision from the first signal of a pair to
 * the second. setData() emits no signal itself: views learn of a write from what the data set
 * reports.
 */
#include "grid/DataSetModel.h"

#include "dataset/ClientDataSet.h"

namespace grid {

DataSetModel::DataSetModel(ds::ClientDataSet* dataSet, QObject* parent)
    : QAbstractTableModel(parent), m_dataSet(dataSet)
{
    using ds::ClientDataSet;
    // Must run while the old rows still stand; the handler of reset closes what is opened here.
    connect(dataSet, &ClientDataSet::aboutToReset, this, [this] { beginResetModel(); });
    connect(dataSet, &ClientDataSet::reset, this, [this] {
        // Rebuilt before the reset ends, because views ask for the new columns as soon as
        // endResetModel() runs.
        rebuildColumns();
        endResetModel();
    });
    connect(dataSet, &ClientDataSet::fieldsChanged, this, [this] {
        beginResetModel();
        rebuildColumns();
        endResetModel();
    });
    // Where the blank row stands for an empty data set, the first row added takes its place and
    // the last row removed leaves it behind: the row count shown stays one.
    connect(dataSet, &ClientDataSet::rowsAboutToBeInserted, this, [this](int first, int last) {
        // Asked before the insertion, while the data set is still empty; afterwards hasBlankRow()
        // would be false and the case could not be told apart.
        m_fillingBlankRow = hasBlankRow() && first == 0 && last == 0;
        if (!m_fillingBlankRow)
            beginInsertRows({}, first, last);
    });
    connect(dataSet, &ClientDataSet::rowsInserted, this, [this] {
        // No insertion was opened for this row, so endInsertRows() must not be called; the
        // existing row is repainted instead.
        if (m_fillingBlankRow) {
            m_fillingBlankRow = false;
            emitRowChanged(0);
            return;
        }
        endInsertRows();
    });
    connect(dataSet, &ClientDataSet::rowsAboutToBeRemoved, this, [this](int first, int last) {
        // With one row, first and last are 0 and rowCount() - 1 is 0, so the flag is set. With
        // three rows, removing row 0 compares 0 with 2 and is an ordinary removal.
        m_emptyingLastRow =
            m_blankRowWhenEmpty && first == 0 && last == m_dataSet->rowCount() - 1 && first == last;
        if (!m_emptyingLastRow)
            beginRemoveRows({}, first, last);
    });
    connect(dataSet, &ClientDataSet::rowsRemoved, this, [this] {
        if (m_emptyingLastRow) {
            m_emptyingLastRow = false;
            emitRowChanged(0);
            return;
        }
        endRemoveRows();
    });
    connect(dataSet, &ClientDataSet::fieldChanged, this, [this](int row, const ds::Field* field) {
        // A hidden field has no column, so its change is dropped here.
        const int column = columnOf(field);
        if (column >= 0)
            emit dataChanged(index(row, column), index(row, column));
    });
    connect(dataSet, &ClientDataSet::rowChanged, this, &DataSetModel::emitRowChanged);
    rebuildColumns();
}

void DataSetModel::setBlankRowWhenEmpty(bool blankRow)
{
    if (blankRow == m_blankRowWhenEmpty)
        return;
    // The shown row count can go from 0 to 1 or back with no signal from the data set, hence a
    // full reset.
    beginResetModel();
    m_blankRowWhenEmpty = blankRow;
    endResetModel();
}

bool DataSetModel::hasBlankRow() const
{
    return m_blankRowWhenEmpty && m_dataSet->isActive() && m_dataSet->isEmpty();
}

void DataSetModel::emitRowChanged(int row)
{
    // Without columns the right-hand index would be column -1, which is invalid.
    if (row >= 0 && row < rowCount() && columnCount() > 0)
        emit dataChanged(index(row, 0), index(row, columnCount() - 1));
}

void DataSetModel::rebuildColumns()
{
    // The pointers belong to the data set, so the list has to be renewed whenever its fields
    // change. Hidden fields shift the numbering: with the second of three fields hidden, column 1
    // shows the third.
    m_columns.clear();
    for (int i = 0; i < m_dataSet->fieldCount(); ++i)
        if (m_dataSet->field(i).isVisible())
            m_columns.push_back(&m_dataSet->field(i));
}

ds::Field* DataSetModel::fieldAt(int column) const
{
    // An invalid index has column -1 and gets null here, so callers can look up the field before
    // checking the index.
    return column >= 0 && column < int(m_columns.size()) ? m_columns[std::size_t(column)] : nullptr;
}

int DataSetModel::columnOf(const ds::Field* field) const
{
    for (std::size_t i = 0; i < m_columns.size(); ++i)
        if (m_columns[i] == field)
            return int(i);
    return -1;
}

int DataSetModel::rowCount(const QModelIndex& parent) const
{
    if (parent.isValid())
        return 0;
    return hasBlankRow() ? 1 : m_dataSet->rowCount();
}

int DataSetModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(m_columns.size());
}

QVariant DataSetModel::data(const QModelIndex& index, int role) const
{
    const ds::Field* field = fieldAt(index.column());
    if (!checkIndex(index, CheckIndexOption::IndexIsValid) || !field)
        return {};
    switch (role) {
    case Qt::DisplayRole:
    case Qt::EditRole:
        return m_dataSet->text(index.row(), *field);
    case Qt::TextAlignmentRole:
        return QVariant::fromValue<Qt::Alignment>(Qt::AlignVCenter |
                                                  (field->isNumeric() ? Qt::AlignRight : Qt::AlignLeft));
    default:
        return {};
    }
}

QVariant DataSetModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return QAbstractTableModel::headerData(section, orientation, role);
    const ds::Field* field = fieldAt(section);
    return field ? QVariant(field->displayName()) : QVariant();
}

Qt::ItemFlags DataSetModel::flags(const QModelIndex& index) const
{
    const ds::Field* field = fieldAt(index.column());
    if (!index.isValid() || !field)
        return Qt::NoItemFlags;
    Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    // The row plays no part here; setData() is what limits writing to the current row.
    if (!field->isReadOnly() && m_dataSet->canModify())
        f |= Qt::ItemIsEditable;
    return f;
}

bool DataSetModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    // Cleared before the checks, so false with a null lastError() means the cell was not writable
    // here, not that the data set threw.
    m_lastError = nullptr;
    ds::Field* field = fieldAt(index.column());
    // The blank row of an empty data set stands for the row that editing it inserts.
    const int currentRow = hasBlankRow() ? 0 : m_dataSet->currentRow();
    if (role != Qt::EditRole || !field || !m_dataSet->isActive() || index.row() != currentRow)
        return false;
    // Both calls may throw, and the exception is caught here so that it does not unwind through
    // the calling view.
    try {
        m_dataSet->edit();
        field->setAsString(value.toString());
    } catch (...) {
        m_lastError = std::current_exception();
        return false;
    }
    return true;
}

} // namespace grid
