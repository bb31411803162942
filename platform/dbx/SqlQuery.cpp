/*
 * Turns SQL with named parameters into positional SQL, binds values to it, and runs it through the
 * connection. Setting the text parses it once into "?" form plus a name list; each run then
 * encodes the bound values in that list's order, so one statement can run repeatedly with new
 * values. Rows go either to a caller's sink or, through a private sink, into vectors that the
 * query owns. Each run and each new text first drops the rows kept before.
 */
#include "dbx/SqlQuery.h"

#include "core/Big5Codec.h"
#include "dbx/DatabaseError.h"
#include "dbx/SqlConnection.h"

namespace dbx {

void SqlParam::setNull()
{
    // Null counts as bound: a new parameter is null too, and only the bound flag tells "send NULL"
    // from "never given a value".
    m_null = true;
    m_bound = true;
    m_value.clear();
}

void SqlParam::bind(driver::Param::Kind kind, const QString& value)
{
    m_kind = kind;
    m_value = value;
    m_null = false; // an empty text is an empty value, never a null
    m_bound = true;
}

SqlQuery::SqlQuery(QString name, SqlConnection* connection)
    : m_name(std::move(name)), m_connection(connection)
{}

// Names are recorded once per occurrence, not per distinct name: "a = :ID OR b = :id" gives "a = ?
// OR b = ?" with names ID, id. A doubled quote needs no special case, since 'it''s' is copied as
// two adjacent literals.
SqlQuery::Positional SqlQuery::toPositional(const QString& sql)
{
    Positional result;
    result.sql.reserve(sql.size());
    const auto isNameChar = [](QChar c) {
        return c.isLetterOrNumber() || c == QLatin1Char('_') || c == QLatin1Char('$');
    };
    for (qsizetype i = 0; i < sql.size(); ++i) {
        const QChar c = sql[i];
        if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
            // Literals and quoted names are copied as they stand: a colon inside is no parameter.
            const qsizetype close = sql.indexOf(c, i + 1);
            // An unclosed quote takes the rest of the text.
            const qsizetype end = close < 0 ? sql.size() : close + 1;
            result.sql += sql.mid(i, end - i);
            // One short of the end, because the loop's own increment follows.
            i = end - 1;
        } else if (c == QLatin1Char('-') && i + 1 < sql.size() && sql[i + 1] == QLatin1Char('-')) {
            const qsizetype eol = sql.indexOf(QLatin1Char('\n'), i);
            const qsizetype end = eol < 0 ? sql.size() : eol;
            result.sql += sql.mid(i, end - i);
            i = end - 1;
        } else if (c == QLatin1Char(':') && i + 1 < sql.size() && isNameChar(sql[i + 1])) {
            qsizetype end = i + 1;
            while (end < sql.size() && isNameChar(sql[end]))
                ++end;
            result.names << sql.mid(i + 1, end - i - 1);
            result.sql += QLatin1Char('?');
            i = end - 1;
        } else {
            result.sql += c;
        }
    }
    return result;
}

void SqlQuery::setSql(const QString& sql)
{
    close();
    m_sql = sql;
    m_positional = toPositional(sql);
    // Discards bound values even if the text is unchanged, and invalidates references obtained
    // from paramByName().
    m_params.clear();
    for (const QString& name : std::as_const(m_positional.names)) {
        const bool known = std::any_of(m_params.cbegin(), m_params.cend(), [&](const SqlParam& p) {
            return p.name().compare(name, Qt::CaseInsensitive) == 0;
        });
        if (!known)
            m_params.append(SqlParam(name));
    }
}

SqlParam& SqlQuery::paramByName(const QString& name)
{
    for (SqlParam& p : m_params)
        if (p.name().compare(name, Qt::CaseInsensitive) == 0)
            return p;
    throw EDatabaseError(QStringLiteral("%1: Parameter '%2' not found").arg(m_name, name));
}

SqlConnection& SqlQuery::requireConnection() const
{
    if (!m_connection)
        throw EDatabaseError(QStringLiteral("%1: Missing SQLConnection property").arg(m_name));
    return *m_connection;
}

std::vector<driver::Param> SqlQuery::boundParams() const
{
    const SqlConnection& connection = requireConnection();
    std::vector<driver::Param> out;
    out.reserve(size_t(m_positional.names.size()));
    for (const QString& name : m_positional.names) {
        const auto it = std::find_if(m_params.cbegin(), m_params.cend(), [&](const SqlParam& p) {
            return p.name().compare(name, Qt::CaseInsensitive) == 0;
        });
        // The lookup relies on setSql() having made an entry for each name, so callers must not
        // remove entries through params().
        if (!it->isBound())
            throw EDatabaseError(QStringLiteral("%1: No value for parameter '%2'").arg(m_name, name));
        driver::Param param;
        param.kind = it->kind();
        param.isNull = it->isNull();
        if (!param.isNull) {
            const std::optional<QByteArray> bytes = connection.encode(it->value());
            if (!bytes)
                throw EDatabaseError(
                    QStringLiteral("%1: the value of parameter '%2' holds '%3', which the Big5 "
                                   "character set cannot hold")
                        .arg(m_name, name, kovrin::Big5Codec::firstUnencodable(it->value())));
            // The explicit size keeps zero bytes inside the value.
            param.bytes.assign(bytes->constData(), size_t(bytes->size()));
        }
        out.push_back(std::move(param));
    }
    return out;
}

void SqlQuery::execSql()
{
    close();
    requireConnection().execute(m_positional.sql, boundParams());
}

/// Keeps a small result as QVariants.
class SqlQuery::KeepRows final : public driver::RowSink
{
public:
    KeepRows(const SqlConnection& connection, std::vector<driver::Column>& columns,
             std::vector<QVariantList>& rows)
        : m_connection(connection), m_columns(columns), m_rows(rows)
    {}

    void columns(const std::vector<driver::Column>& columns) override { m_columns = columns; }
    // A driver may start over midway: if a memo in the fifth row exceeds the inline width, the
    // four rows already kept must go, as the wider run delivers them again.
    void restart() override { m_rows.clear(); }
    void row(const driver::RowView& view) override
    {
        QVariantList values;
        values.reserve(qsizetype(m_columns.size()));
        // Nulls are caught here because value() converts unconditionally. Everything is copied,
        // since the driver reuses its row buffer for the next fetch.
        for (int i = 0; i < int(m_columns.size()); ++i)
            values.append(view.isNull(i) ? QVariant() : value(view, i, m_columns[size_t(i)].kind));
        m_rows.push_back(std::move(values));
    }

private:
    QVariant value(const driver::RowView& view, int i, driver::ColumnKind kind) const
    {
        switch (kind) {
        case driver::ColumnKind::Text:
        case driver::ColumnKind::FixedText:
        case driver::ColumnKind::Memo:
            return m_connection.decode(view.bytes(i));
        case driver::ColumnKind::Blob: {
            const std::string_view b = view.bytes(i);
            return QByteArray(b.data(), qsizetype(b.size()));
        }
        case driver::ColumnKind::Float:
            return view.toDouble(i);
        case driver::ColumnKind::Integer:
        case driver::ColumnKind::BigInt:
            return qlonglong(view.toInt64(i));
        default:
            // Read as UTF-8, not in the connection's encoding.
            return QString::fromStdString(view.toText(i));
        }
    }

    const SqlConnection& m_connection;
    std::vector<driver::Column>& m_columns;
    std::vector<QVariantList>& m_rows;
};

void SqlQuery::open()
{
    // Needed because the sink only appends rows; without it a second open() would add to the first
    // result.
    close();
    KeepRows sink(requireConnection(), m_columns, m_rows);
    requireConnection().query(m_positional.sql, boundParams(), sink);
    // Set last, so a query that throws leaves the query inactive.
    m_active = true;
}

// The caller's sink must itself handle restart() by forgetting rows received so far.
void SqlQuery::fetch(driver::RowSink& sink)
{
    close();
    requireConnection().query(m_positional.sql, boundParams(), sink);
}

void SqlQuery::close()
{
    m_active = false;
    m_columns.clear();
    m_rows.clear();
}

QVariant SqlQuery::value(int row, int column) const
{
    // A bad row throws std::out_of_range, but QList checks the column only by assertion, so
    // callers must keep it below fieldCount().
    return m_rows.at(size_t(row)).at(column);
}

} // namespace dbx
