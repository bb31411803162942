/*
 * Turns tab-separated text lines into an ordered column list, finds fields in it, and copies its
 * order, widths, titles and visibility onto a data set's fields. parse hands back a complete
 * layout or throws, so a caller that assigns the result keeps its old layout when a line is bad.
 */
#include "grid/ColumnLayout.h"

#include "dataset/ClientDataSet.h"
#include "grid/GridError.h"

namespace grid {

ColumnLayout ColumnLayout::parse(const QStringList& lines)
{
    ColumnLayout layout;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const QStringList parts = lines[i].split(QLatin1Char('\t'));
        Column column;
        // value() gives an empty string for a part that is not there, so "Code", a tab and "12"
        // make a column with no title that is not read-only.
        column.fieldName = parts.value(0).trimmed();
        if (column.fieldName.isEmpty())
            throw EGridError(QStringLiteral("Column layout line %1 names no field").arg(i + 1));
        bool ok = false;
        // A missing width fails the conversion and is refused, while 0 is accepted.
        column.displayWidth = parts.value(1).trimmed().toInt(&ok);
        if (!ok || column.displayWidth < 0)
            throw EGridError(QStringLiteral("Column layout line %1 (%2): '%3' is not a valid width")
                                 .arg(i + 1)
                                 .arg(column.fieldName, parts.value(1)));
        column.title = parts.value(2);
        column.readOnly = parts.value(3) == QLatin1String("T");
        layout.m_columns.push_back(std::move(column));
    }
    return layout;
}

const ColumnLayout::Column* ColumnLayout::find(const QString& fieldName) const
{
    for (const Column& c : m_columns)
        if (c.fieldName.compare(fieldName, Qt::CaseInsensitive) == 0)
            return &c;
    return nullptr;
}

void ColumnLayout::applyTo(ds::ClientDataSet& data) const
{
    if (m_columns.empty())
        return;
    // Hiding every field first means that a field without a line stays hidden.
    for (int i = 0; i < data.fieldCount(); ++i)
        data.field(i).setVisible(false);
    const auto& lines = m_columns;
    for (std::size_t position = 0; position < lines.size(); ++position) {
        ds::Field* f = data.findField(lines[position].fieldName);
        if (!f)
            continue;
        f->setDisplayWidth(lines[position].displayWidth);
        f->setDisplayLabel(lines[position].title);
        f->setIndex(int(position));
        f->setVisible(true);
    }
}

} // namespace grid
