/*
 * Turns rows of typed values into INSERT statements for isql-fb scripts. insert() checks the row's
 * length and calls literal() for each value; literal() picks the SQL form by the column's kind and
 * sends text through fitText() and then quoted(). The text is shortened before it is quoted, so
 * the doubled quotes do not count towards the column's size.
 */
#include "SqlWriter.h"

#include "core/Big5Codec.h"
#include "core/Exception.h"

using kovrin::Big5Codec;

namespace demodb {

// Doubles single quotes, the one character that would end the literal: O'Neil becomes 'O''Neil'.
QString SqlWriter::quoted(const QString& text)
{
    QString s = text;
    s.replace(QLatin1Char('\''), QStringLiteral("''"));
    return QLatin1Char('\'') + s + QLatin1Char('\'');
}

// Measures in Big5 bytes, not characters, and throws on text that Big5 cannot hold. Memo columns
// have no size limit, but their characters are checked too.
QString SqlWriter::fitText(const Column& column, const QString& text)
{
    const std::optional<QByteArray> big5 = Big5Codec::encode(text);
    if (!big5) {
        throw kovrin::Exception(
            QStringLiteral("the text \"%1\" for column %2 has a character that Big5 cannot "
                           "hold: %3")
                .arg(text, QLatin1String(column.name), Big5Codec::firstUnencodable(text)));
    }
    if (column.kind == ColumnKind::Memo || big5->size() <= column.size)
        return text;
    // Cuts at a whole character: three two-byte characters take 6 bytes, so a column of size 5
    // keeps two of them, 4 bytes.
    return Big5Codec::decode(QByteArrayView(*big5).first(Big5Codec::wholeCharPrefix(*big5, column.size)));
}

// An empty value becomes NULL whatever the column's kind. Otherwise the value's type must match
// exactly: an int in a Float column is not converted but reaches the throw at the end.
QString SqlWriter::literal(const Column& column, const Value& value)
{
    if (std::holds_alternative<std::monostate>(value))
        return QStringLiteral("NULL");
    switch (column.kind) {
    case ColumnKind::Char:
    case ColumnKind::Text:
    case ColumnKind::Memo:
        if (const auto* text = std::get_if<QString>(&value))
            return quoted(fitText(column, *text));
        break;
    case ColumnKind::Float:
        // QString::number() ignores the locale, so the decimal sign is a point as SQL needs: 12.5
        // is written as 12.5000.
        if (const auto* number = std::get_if<double>(&value))
            return QString::number(*number, 'f', 4);
        break;
    case ColumnKind::Integer:
        if (const auto* number = std::get_if<int>(&value))
            return QString::number(*number);
        break;
    case ColumnKind::Date:
        if (const auto* date = std::get_if<QDate>(&value))
            return QStringLiteral("DATE '%1'").arg(date->toString(Qt::ISODate));
        break;
    }
    throw kovrin::Exception(QStringLiteral("the value for column %1 is not of the column's kind")
                                .arg(QLatin1String(column.name)));
}

// The statement names no columns, so values are matched by position: columns and row must both
// follow the table's column order.
QString SqlWriter::insert(const char* table, std::span<const Column> columns, const Row& row)
{
    if (row.size() != columns.size()) {
        throw kovrin::Exception(QStringLiteral("a row for %1 has %2 values for %3 columns")
                                    .arg(QLatin1String(table))
                                    .arg(row.size())
                                    .arg(columns.size()));
    }
    QString sql = QStringLiteral("INSERT INTO %1 VALUES (").arg(QLatin1String(table));
    for (std::size_t i = 0; i < columns.size(); ++i) {
        if (i > 0)
            sql += QLatin1Char(',');
        sql += literal(columns[i], row[i]);
    }
    sql += QStringLiteral(");\n");
    return sql;
}

} // namespace demodb
