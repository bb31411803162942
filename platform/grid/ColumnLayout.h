#pragma once

#include <QString>
#include <QStringList>

#include <vector>

namespace ds {
class ClientDataSet;
} // namespace ds

namespace grid {

/// The grid's column layout: one line per column, in column order, each "field name, display
/// width in characters, title, read-only flag" separated by tab characters. Anything after the
/// read-only flag (layouts may name a column group there) is ignored.
class ColumnLayout
{
public:
    struct Column
    {
        QString fieldName;
        int displayWidth = 0;
        QString title;
        bool readOnly = false; ///< "T" makes the column read-only
    };

    ColumnLayout() = default;
    /// Reads the lines; a line without a field name or with a width that is not a whole number
    /// is refused with an EGridError naming the line.
    static ColumnLayout parse(const QStringList& lines);

    const std::vector<Column>& columns() const { return m_columns; }
    bool isEmpty() const { return m_columns.empty(); }
    /// The line of a field, matched without regard to case; nullptr if it has none.
    const Column* find(const QString& fieldName) const;
    /// Shows the data set's fields of the layout, in its order, with its widths and titles, and
    /// hides the others; an empty layout leaves the fields as they are.
    void applyTo(ds::ClientDataSet& data) const;

private:
    std::vector<Column> m_columns;
};

} // namespace grid
