#pragma once

#include <QString>
#include <QStringList>

struct sqlite3;

/// An SQLite file opened read-only with the plain C API, as an outside tool reads the
/// exchange files.
class SqliteFile
{
public:
    explicit SqliteFile(const QString& path);
    ~SqliteFile();
    SqliteFile(const SqliteFile&) = delete;
    SqliteFile& operator=(const SqliteFile&) = delete;

    bool isOpen() const { return m_db != nullptr; }
    /// Why opening or the last query failed.
    QString error() const { return m_error; }

    /// Each row of a query, its values as SQLite gives them as text joined by "|"
    /// ("<null>" for NULL); empty with error() set when the query fails.
    QStringList rows(const QString& sql);
    /// The first value of the first row.
    QString value(const QString& sql) { return rows(sql).value(0); }

private:
    sqlite3* m_db = nullptr;
    QString m_error;
};
