#pragma once

#include <QAbstractTableModel>

#include <exception>
#include <vector>

namespace ds {
class ClientDataSet;
class Field;
} // namespace ds

namespace grid {

/// Shows a data set's rows and visible fields (in field order) to item views.
///
/// A thin adapter: the data set holds the rows and their edit state and tells what changed;
/// the model turns that into the matching model signals, cell by cell where it can.
class DataSetModel : public QAbstractTableModel
{
    Q_OBJECT

public:
    explicit DataSetModel(ds::ClientDataSet* dataSet, QObject* parent = nullptr);

    ds::ClientDataSet* dataSet() const { return m_dataSet; }
    /// Whether an open, empty data set shows one blank row (for a grid to click into); off by
    /// default. The blank row turns into the data set's first row when one is added.
    void setBlankRowWhenEmpty(bool blankRow);
    bool hasBlankRow() const;
    /// The field shown in a column, nullptr outside.
    ds::Field* fieldAt(int column) const;
    int columnOf(const ds::Field* field) const;

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    /// Writes text into a field of the current row, starting an edit of the row first: the
    /// one way an edited text reaches the data set. Returns false when the cell is not the
    /// current row's or the data set refuses the text (lastError() then says why).
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;
    /// The data set's refusal of the last setData(), with its message; null when it wrote.
    std::exception_ptr lastError() const { return m_lastError; }

private:
    void rebuildColumns();
    void emitRowChanged(int row);

    ds::ClientDataSet* m_dataSet;
    std::vector<ds::Field*> m_columns;
    bool m_blankRowWhenEmpty = false;
    bool m_fillingBlankRow = false;
    bool m_emptyingLastRow = false;
    std::exception_ptr m_lastError;
};

} // namespace grid
