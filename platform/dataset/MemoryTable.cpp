/*
 * Serves rows kept in memory as though a database driver had returned them. addRow() turns a row
 * of strings into cells, refusing values that fail the checks for their column's kind, and fetch()
 * later shows each stored row to a sink through a View. A cell carries its text bytes and, for the
 * kinds with a numeric form, the number too, so reading needs no parsing. Text is encoded once, on
 * the way in, in the table's own encoding.
 */
#include "dataset/MemoryTable.h"

#include "core/Big5Codec.h"
#include "dbx/DatabaseError.h"

#include <QDate>
#include <QRegularExpression>

namespace ds {

using dbx::driver::ColumnKind;

/// One row as a driver's RowView shows it.
class MemoryTable::View final : public dbx::driver::RowView
{
public:
    explicit View(const std::vector<Cell>& cells) : m_cells(cells) {}

    // A null cell has no text, while an empty string has text of length zero; bytes() gives an
    // empty view for both, so isNull() is what tells them apart.
    bool isNull(int column) const override { return !at(column).text; }
    std::string_view bytes(int column) const override
    {
        const Cell& c = at(column);
        return c.text ? std::string_view(*c.text) : std::string_view();
    }
    double toDouble(int column) const override { return at(column).number; }
    std::int64_t toInt64(int column) const override { return at(column).integer; }
    std::string toText(int column) const override { return at(column).text.value_or(std::string()); }

private:
    const Cell& at(int column) const { return m_cells.at(std::size_t(column)); }
    // Borrowed from the table: a View and the bytes it hands out are good only while that row
    // stays where it is.
    const std::vector<Cell>& m_cells;
};

MemoryTable::MemoryTable(std::vector<dbx::driver::Column> columns, dbx::TextEncoding encoding)
    : m_columns(std::move(columns)), m_encoding(encoding)
{}

void MemoryTable::addRow(const QStringList& values)
{
    if (values.size() != qsizetype(m_columns.size()))
        throw dbx::EDatabaseError(QStringLiteral("A row of the memory table needs %1 values, not %2")
                                      .arg(m_columns.size())
                                      .arg(values.size()));
    // Built aside and stored last, so a refused value throws without leaving a partial row in the
    // table.
    std::vector<Cell> row;
    row.reserve(m_columns.size());
    for (std::size_t i = 0; i < m_columns.size(); ++i)
        row.push_back(cellFor(m_columns[i], values[qsizetype(i)]));
    m_rows.push_back(std::move(row));
}

MemoryTable::Cell MemoryTable::cellFor(const dbx::driver::Column& column, const QString& value) const
{
    Cell cell;
    // A null QString makes a null cell in any column; an empty one is a value, which text columns
    // take and number columns refuse.
    if (value.isNull())
        return cell;
    const auto refuse = [&](const QString& why) {
        return dbx::EDatabaseError(QStringLiteral("Column '%1' cannot hold '%2': %3")
                                       .arg(QString::fromStdString(column.name), value, why));
    };
    const auto matches = [&](const QString& pattern) {
        return QRegularExpression(QRegularExpression::anchoredPattern(pattern)).match(value).hasMatch();
    };
    const QString time = QStringLiteral("([01][0-9]|2[0-3]):[0-5][0-9]:[0-5][0-9](\\.[0-9]{1,4})?");
    const auto isDate = [](const QString& text) {
        return text.size() == 10 && QDate::fromString(text, Qt::ISODate).isValid();
    };

    switch (column.kind) {
    case ColumnKind::Text:
    case ColumnKind::FixedText:
    case ColumnKind::Memo: {
        QByteArray bytes;
        if (m_encoding == dbx::TextEncoding::Utf8) {
            bytes = value.toUtf8();
        } else {
            const auto big5 = kovrin::Big5Codec::encode(value);
            if (!big5)
                throw refuse(
                    QStringLiteral("Big5 has no '%1'").arg(kovrin::Big5Codec::firstUnencodable(value)));
            bytes = *big5;
        }
        // The limit counts encoded bytes, not characters: four two-byte Big5 characters do not fit
        // a size of 7.
        if (column.kind != ColumnKind::Memo && bytes.size() > column.size)
            throw refuse(QStringLiteral("longer than %1 bytes").arg(column.size));
        if (column.kind == ColumnKind::FixedText)
            bytes = bytes.leftJustified(column.size, ' ');
        cell.text = bytes.toStdString();
        return cell;
    }
    case ColumnKind::Blob:
        // Checked first because toLatin1() cannot represent characters above U+00FF; each accepted
        // character becomes one byte.
        for (QChar c : value)
            if (c.unicode() > 0xFF)
                throw refuse(
                    QStringLiteral("a blob holds bytes, written as the characters U+0000 to U+00FF"));
        cell.text = value.toLatin1().toStdString();
        return cell;
    case ColumnKind::Integer:
    case ColumnKind::BigInt: {
        bool ok = false;
        cell.integer = value.toLongLong(&ok);
        // toLongLong() also takes forms such as +5 or surrounding blanks; the pattern keeps these
        // out, since the text is stored as given.
        if (!ok || !matches(QStringLiteral("-?[0-9]+")))
            throw refuse(QStringLiteral("not an integer"));
        if (column.kind == ColumnKind::Integer && (cell.integer < INT32_MIN || cell.integer > INT32_MAX))
            throw refuse(QStringLiteral("out of the range of a 32-bit integer"));
        cell.number = double(cell.integer);
        break;
    }
    case ColumnKind::Fixed: {
        const QString digits = column.scale > 0 ? QStringLiteral("-?[0-9]+\\.[0-9]{%1}").arg(column.scale)
                                                : QStringLiteral("-?[0-9]+");
        bool ok = false;
        // The integer is the value without its point: with a scale of 2, -12.50 gives -1250, while
        // the number is -12.5. The pattern then refuses 12.5, which is a digit short.
        cell.integer = QString(value).remove(QLatin1Char('.')).toLongLong(&ok);
        if (!ok || !matches(digits))
            throw refuse(QStringLiteral("not a number with %1 digits after the point").arg(column.scale));
        cell.number = value.toDouble();
        break;
    }
    case ColumnKind::Float: {
        bool ok = false;
        cell.number = value.toDouble(&ok);
        if (!ok)
            throw refuse(QStringLiteral("not a floating point number"));
        break;
    }
    case ColumnKind::Date:
        if (!isDate(value))
            throw refuse(QStringLiteral("not a date"));
        break;
    case ColumnKind::Time:
        if (!matches(time))
            throw refuse(QStringLiteral("not a time"));
        break;
    case ColumnKind::Timestamp:
        // The pattern alone would pass 2024-02-30 10:00:00, so the first ten characters must also
        // be a real date.
        if (!isDate(value.left(10)) || !matches(QStringLiteral("[0-9-]{10} ") + time))
            throw refuse(QStringLiteral("not a timestamp"));
        break;
    case ColumnKind::Boolean:
        if (value != QLatin1String("True") && value != QLatin1String("False"))
            throw refuse(QStringLiteral("not True or False"));
        cell.integer = value == QLatin1String("True") ? 1 : 0;
        break;
    case ColumnKind::Other:
        break;
    }
    cell.text = value.toStdString();
    return cell;
}

void MemoryTable::fetch(const QString& commandText, dbx::driver::RowSink& sink)
{
    if (!commandText.isEmpty())
        throw dbx::EDatabaseError(QStringLiteral("A memory table runs no command: %1").arg(commandText));
    // The sink learns the columns before the first row, and does so even when the table is empty.
    sink.columns(m_columns);
    for (const auto& row : m_rows)
        sink.row(View(row));
}

} // namespace ds
