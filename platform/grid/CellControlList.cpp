/*
 * Reads cell control lines into records and finds them again by field name. The first bad line
 * throws, so a caller gets the complete list or none.
 */
#include "grid/CellControlList.h"

#include "grid/GridError.h"

namespace grid {

CellControlList CellControlList::parse(const QStringList& lines)
{
    CellControlList list;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const QStringList parts = lines[i].split(QLatin1Char(';'));
        const auto refuse = [&](const QString& why) {
            // Line numbers count from 1. The line and the reason go in with one arg call, so a
            // "%3" inside the line's own text is not replaced.
            throw EGridError(QStringLiteral("Cell control line %1 ('%2'): %3").arg(i + 1).arg(lines[i], why));
        };
        Control control;
        // value() gives an empty string for a missing part, so short lines end in a refusal
        // instead of an access out of range.
        control.fieldName = parts.value(0);
        if (control.fieldName.isEmpty())
            refuse(QStringLiteral("no field name"));
        const QString type = parts.value(1);
        if (type == QLatin1String("CheckBox")) {
            // The parts are counted, not tested for content: "F;CheckBox;1;" is accepted with an
            // empty unchecked value, "F;CheckBox;1" is refused.
            if (parts.size() < 4)
                refuse(QStringLiteral("a check box needs its checked and unchecked values"));
            control.type = Type::CheckBox;
            control.checkedValue = parts[2];
            control.uncheckedValue = parts[3];
        } else if (type == QLatin1String("CustomEdit")) {
            control.type = Type::CustomEdit;
            control.controlName = parts.value(2);
            if (control.controlName.isEmpty())
                refuse(QStringLiteral("no control name"));
            control.alwaysDraw = parts.value(3) == QLatin1String("T");
        } else {
            refuse(QStringLiteral("unknown control type '%1'").arg(type));
        }
        list.m_controls.push_back(std::move(control));
    }
    return list;
}

// With several lines for one field the first one wins. The pointer is valid only while the list
// exists.
const CellControlList::Control* CellControlList::find(const QString& fieldName) const
{
    for (const Control& c : m_controls)
        if (c.fieldName == fieldName)
            return &c;
    return nullptr;
}

} // namespace grid
