#pragma once

#include <QString>
#include <QStringList>

#include <vector>

namespace grid {

/// The grid's cell controls: one line per field that has one, "field;type;parameters".
///
/// "F;CheckBox;checked;unchecked" makes F a check-box column. "F;CustomEdit;control;T" has F
/// edited by the named control; an exactly upper-case "T" lets that control draw every cell of
/// the column, not only the current one.
class CellControlList
{
public:
    enum class Type { CheckBox, CustomEdit };

    struct Control
    {
        QString fieldName; ///< matched exactly against a column's field name
        Type type = Type::CheckBox;
        QString checkedValue;   ///< CheckBox
        QString uncheckedValue; ///< CheckBox
        QString controlName;    ///< CustomEdit
        bool alwaysDraw = false;
    };

    CellControlList() = default;
    /// Reads the lines; an unknown type or a missing part is refused with an EGridError
    /// naming the line.
    static CellControlList parse(const QStringList& lines);

    const std::vector<Control>& controls() const { return m_controls; }
    /// The control of a field; nullptr if it has none.
    const Control* find(const QString& fieldName) const;

private:
    std::vector<Control> m_controls;
};

} // namespace grid
