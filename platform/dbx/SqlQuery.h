#pragma once

#include "dbx/DriverApi.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <vector>

namespace dbx {

class SqlConnection;

/// A named parameter of a statement, ":NAME" in its text.
class SqlParam
{
public:
    explicit SqlParam(QString name) : m_name(std::move(name)) {}

    const QString& name() const { return m_name; }
    void setAsString(const QString& value) { bind(driver::Param::Kind::String, value); }
    /// A text blob holding the text's bytes.
    void setAsBlob(const QString& value) { bind(driver::Param::Kind::Blob, value); }
    void setNull();

    bool isBound() const { return m_bound; }
    bool isNull() const { return m_null; }
    driver::Param::Kind kind() const { return m_kind; }
    const QString& value() const { return m_value; }

private:
    void bind(driver::Param::Kind kind, const QString& value);

    QString m_name;
    driver::Param::Kind m_kind = driver::Param::Kind::String;
    QString m_value;
    bool m_null = true;
    bool m_bound = false;
};

/// A statement on the connection with named parameters; a SELECT's rows either stream to a
/// sink (large results) or are kept by the query (small ones).
class SqlQuery
{
public:
    explicit SqlQuery(QString name, SqlConnection* connection = nullptr);

    const QString& name() const { return m_name; }
    void setConnection(SqlConnection* connection) { m_connection = connection; }
    SqlConnection* connection() const { return m_connection; }

    /// Setting the text makes one parameter per distinct ":NAME" in it, in order of appearance.
    void setSql(const QString& sql);
    void clearSql() { setSql(QString()); }
    const QString& sql() const { return m_sql; }

    QList<SqlParam>& params() { return m_params; }
    /// Throws EDatabaseError when the text has no such parameter.
    SqlParam& paramByName(const QString& name);

    /// Executes the statement as a prepared one; parameters go out in order of appearance.
    void execSql();

    /// Runs the SELECT and keeps all its rows (memos whole) until close().
    void open();
    void close();
    bool isActive() const { return m_active; }
    /// Runs the SELECT and hands every row to sink; nothing is kept.
    void fetch(driver::RowSink& sink);

    const std::vector<driver::Column>& columns() const { return m_columns; }
    int fieldCount() const { return int(m_columns.size()); }
    int rowCount() const { return int(m_rows.size()); }
    /// A kept value: a null QVariant for NULL, QString for texts (and the text form of
    /// fixed-point numbers, dates and times), double, qlonglong, QByteArray for binary blobs.
    QVariant value(int row, int column) const;

    /// The statement with "?" in place of each parameter, and the parameter names in order.
    struct Positional
    {
        QString sql;
        QStringList names;
    };
    static Positional toPositional(const QString& sql);

private:
    SqlConnection& requireConnection() const;
    std::vector<driver::Param> boundParams() const;
    class KeepRows;

    QString m_name;
    SqlConnection* m_connection;
    QString m_sql;
    Positional m_positional;
    QList<SqlParam> m_params;
    bool m_active = false;
    std::vector<driver::Column> m_columns;
    std::vector<QVariantList> m_rows;
};

} // namespace dbx
