#include "exchange/ExchangeWriter.h"

#include <QFile>

#include <sqlite3.h>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace exchange {
namespace {

// The column type of a field in the rows table. Decimals are TEXT so that no digit is lost
// to a conversion into a binary number.
const char* columnType(FieldKind kind)
{
    switch (kind) {
    case FieldKind::Integer:
        return "INTEGER";
    case FieldKind::Float:
        return "REAL";
    case FieldKind::Blob:
        return "BLOB";
    case FieldKind::Text:
    case FieldKind::Memo:
    case FieldKind::Decimal:
    case FieldKind::Date:
    case FieldKind::Time:
    case FieldKind::Timestamp:
        break;
    }
    return "TEXT";
}

QByteArray quotedName(const QString& name)
{
    QByteArray quoted = name.toUtf8();
    quoted.replace('"', "\"\"");
    return '"' + quoted + '"';
}

} // namespace

ExchangeWriter::ExchangeWriter(const QString& path) : m_path(path)
{
    // The file is made (or emptied) before anything else, so that a file that cannot be
    // created is reported as such, with the system's own reason.
    const QByteArray native = QFile::encodeName(path);
    const int fd = ::open(native.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd < 0) {
        const int error = errno;
        throw Error(QStringLiteral("Cannot create file \"%1\". %2")
                        .arg(path, QString::fromLocal8Bit(std::strerror(error))));
    }
    ::close(fd);
    // One thread writes through the connection: without SQLite's own lock around every value
    // bound, saving 100,000 customers takes a tenth less time.
    if (sqlite3_open_v2(native.constData(), &m_db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr) !=
        SQLITE_OK) {
        const QString reason = m_db ? QString::fromUtf8(sqlite3_errmsg(m_db)) : QString();
        sqlite3_close(m_db);
        m_db = nullptr;
        throw Error(QStringLiteral("Cannot create file \"%1\". %2").arg(path, reason));
    }
}

ExchangeWriter::~ExchangeWriter()
{
    sqlite3_finalize(m_insert);
    if (m_inTransaction)
        sqlite3_exec(m_db, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close(m_db);
}

void ExchangeWriter::fail(const QString& what) const
{
    throw Error(QStringLiteral("Cannot write file \"%1\". %2").arg(m_path, what));
}

void ExchangeWriter::check(int rc, const char* what)
{
    if (rc != SQLITE_OK && rc != SQLITE_DONE && rc != SQLITE_ROW)
        fail(
            QStringLiteral("%1: %2").arg(QString::fromLatin1(what), QString::fromUtf8(sqlite3_errmsg(m_db))));
}

void ExchangeWriter::exec(const char* sql)
{
    check(sqlite3_exec(m_db, sql, nullptr, nullptr, nullptr), sql);
}

void ExchangeWriter::begin(const std::vector<FieldDescription>& fields)
{
    // The file is new and written whole by one writer: its rollback journal stays in memory and
    // nothing waits for the disk. A file cut short by a crash is rewritten by the next print.
    exec("PRAGMA journal_mode = MEMORY");
    exec("PRAGMA synchronous = OFF");
    exec("PRAGMA locking_mode = EXCLUSIVE");
    exec("BEGIN");
    m_inTransaction = true;
    exec(QStringLiteral("PRAGMA application_id = %1").arg(ApplicationId).toUtf8().constData());
    exec(QStringLiteral("PRAGMA user_version = %1").arg(FormatVersion).toUtf8().constData());
    exec("CREATE TABLE fields (position INTEGER PRIMARY KEY, name TEXT NOT NULL, kind TEXT NOT NULL, "
         "size INTEGER NOT NULL, scale INTEGER NOT NULL, required INTEGER NOT NULL)");

    sqlite3_stmt* describe = nullptr;
    check(sqlite3_prepare_v2(m_db, "INSERT INTO fields VALUES (?, ?, ?, ?, ?, ?)", -1, &describe, nullptr),
          "prepare");
    std::unique_ptr<sqlite3_stmt, int (*)(sqlite3_stmt*)> guard(describe, sqlite3_finalize);
    QByteArray create = QByteArrayLiteral("CREATE TABLE rows (");
    QByteArray insert = QByteArrayLiteral("INSERT INTO rows VALUES (");
    for (std::size_t i = 0; i < fields.size(); ++i) {
        const FieldDescription& f = fields[i];
        const QByteArray name = f.name.toUtf8();
        const QByteArray kind = kindName(f.kind).toUtf8();
        sqlite3_bind_int(describe, 1, int(i));
        sqlite3_bind_text(describe, 2, name.constData(), int(name.size()), SQLITE_TRANSIENT);
        sqlite3_bind_text(describe, 3, kind.constData(), int(kind.size()), SQLITE_TRANSIENT);
        sqlite3_bind_int(describe, 4, f.size);
        sqlite3_bind_int(describe, 5, f.scale);
        sqlite3_bind_int(describe, 6, f.required ? 1 : 0);
        check(sqlite3_step(describe), "describe a field");
        sqlite3_reset(describe);
        if (i > 0) {
            create += ", ";
            insert += ", ";
        }
        create += quotedName(f.name) + ' ' + columnType(f.kind);
        insert += '?';
    }
    create += ')';
    insert += ')';
    if (fields.empty()) {
        // A table needs a column; a data set without fields has no rows worth keeping.
        create = QByteArrayLiteral("CREATE TABLE rows (unused)");
        insert.clear();
    }
    exec(create.constData());
    m_fieldCount = int(fields.size());
    if (!insert.isEmpty())
        check(sqlite3_prepare_v2(m_db, insert.constData(), int(insert.size()), &m_insert, nullptr),
              "prepare");
}

void ExchangeWriter::setNull(int field)
{
    sqlite3_bind_null(m_insert, field + 1);
}

void ExchangeWriter::setText(int field, std::string_view utf8)
{
    sqlite3_bind_text(m_insert, field + 1, utf8.data(), int(utf8.size()), SQLITE_STATIC);
}

void ExchangeWriter::setInteger(int field, std::int64_t value)
{
    sqlite3_bind_int64(m_insert, field + 1, value);
}

void ExchangeWriter::setFloat(int field, double value)
{
    sqlite3_bind_double(m_insert, field + 1, value);
}

void ExchangeWriter::setBlob(int field, std::string_view bytes)
{
    sqlite3_bind_blob(m_insert, field + 1, bytes.data(), int(bytes.size()), SQLITE_STATIC);
}

void ExchangeWriter::writeRow()
{
    if (!m_insert)
        fail(QStringLiteral("a data set without fields has no rows"));
    check(sqlite3_step(m_insert), "write a row");
    sqlite3_reset(m_insert);
}

void ExchangeWriter::commit()
{
    sqlite3_finalize(m_insert);
    m_insert = nullptr;
    exec("COMMIT");
    m_inTransaction = false;
}

} // namespace exchange
