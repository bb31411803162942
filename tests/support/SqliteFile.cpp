/*
 * Reads an SQLite database for tests and flattens each result row into one line of text. The
 * constructor opens the file; rows() prepares, steps and finalizes one statement per call, and
 * value() builds on it.
 */
#include "SqliteFile.h"

#include <QFile>

#include <sqlite3.h>

SqliteFile::SqliteFile(const QString& path)
{
    if (sqlite3_open_v2(QFile::encodeName(path).constData(), &m_db, SQLITE_OPEN_READONLY, nullptr) !=
        SQLITE_OK) {
        // The message belongs to the handle, so it is copied before the close. The handle is null
        // only when SQLite could not allocate one.
        m_error = m_db ? QString::fromUtf8(sqlite3_errmsg(m_db)) : QStringLiteral("cannot open");
        sqlite3_close(m_db);
        m_db = nullptr;
    }
}

SqliteFile::~SqliteFile()
{
    sqlite3_close(m_db);
}

QStringList SqliteFile::rows(const QString& sql)
{
    QStringList out;
    if (!m_db)
        return out;
    sqlite3_stmt* statement = nullptr;
    const QByteArray utf8 = sql.toUtf8();
    if (sqlite3_prepare_v2(m_db, utf8.constData(), int(utf8.size()), &statement, nullptr) != SQLITE_OK) {
        m_error = QString::fromUtf8(sqlite3_errmsg(m_db));
        return out;
    }
    int rc;
    while ((rc = sqlite3_step(statement)) == SQLITE_ROW) {
        QStringList values;
        for (int i = 0; i < sqlite3_column_count(statement); ++i) {
            // The type is asked first, because column_text() may convert the value and make a
            // later type answer meaningless.
            if (sqlite3_column_type(statement, i) == SQLITE_NULL)
                values << QStringLiteral("<null>");
            else
                values << QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(statement, i)),
                                            sqlite3_column_bytes(statement, i));
        }
        out << values.join(QLatin1Char('|'));
    }
    if (rc != SQLITE_DONE)
        m_error = QString::fromUtf8(sqlite3_errmsg(m_db));
    sqlite3_finalize(statement);
    return out;
}
