/*
 * Holds a field's settings but none of its values: reads and writes go to the owning data set, and
 * value reads use its current row.
 */
#include "dataset/Field.h"

#include "dataset/ClientDataSet.h"

namespace ds {

// m_size reads m_def, as the parameter has been moved from by then; this relies on m_def being
// declared first.
Field::Field(ClientDataSet& dataSet, Definition definition)
    : m_dataSet(dataSet), m_def(std::move(definition)), m_size(m_def.size)
{}

int Field::displayWidth() const
{
    if (m_def.displayWidth > 0)
        return m_def.displayWidth;
    // A text field of size 20 is 20 wide; numbers, memos and unsized text fall back to 10.
    return m_def.kind == FieldKind::Text && m_size > 0 ? m_size : 10;
}

int Field::index() const
{
    return m_dataSet.positionOf(*this);
}

void Field::setIndex(int position)
{
    m_dataSet.moveField(*this, position);
}

QString Field::kindName() const
{
    return fieldKindName(m_def.kind);
}

bool Field::isNull() const
{
    return m_dataSet.isNull(m_dataSet.currentRow(), *this);
}

QString Field::asString() const
{
    return m_dataSet.text(m_dataSet.currentRow(), *this);
}

void Field::setAsString(const QString& text)
{
    m_dataSet.setFieldText(*this, text);
}

void Field::clear()
{
    m_dataSet.clearField(*this);
}

bool Field::isChanged() const
{
    return m_dataSet.isFieldChanged(*this);
}

std::optional<QString> Field::oldAsString() const
{
    const int row = m_dataSet.currentRow();
    if (row < 0 || m_column < 0)
        return std::nullopt;
    const auto original = m_dataSet.originalCell(row, m_column);
    if (!original)
        return std::nullopt;
    // Decoded by the column's kind, which may differ from the field's, since the cell holds the
    // column's form.
    return m_dataSet.decode(*original, m_dataSet.columns()[std::size_t(m_column)].kind);
}

} // namespace ds
