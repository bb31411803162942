#include "exchange/ExchangeReader.h"
#include "exchange/InputFile.h"
#include "exchange/Quoted.h"

#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QTemporaryDir>
#include <QUtf8StringView>

#include <sqlite3.h>
#include <sys/stat.h>

#include <algorithm>
#include <limits>
#include <memory>
#include <new>

namespace exchange {

namespace {

struct StatementCloser
{
    void operator()(sqlite3_stmt* statement) const { sqlite3_finalize(statement); }
};
using Statement = std::unique_ptr<sqlite3_stmt, StatementCloser>;

QString quotedIdentifier(const QString& name)
{
    QString quoted = name;
    quoted.replace(QLatin1Char('"'), QLatin1String("\"\""));
    return QLatin1Char('"') + quoted + QLatin1Char('"');
}

QString columnText(sqlite3_stmt* statement, int column)
{
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(statement, column));
    return text ? QString::fromUtf8(text, sqlite3_column_bytes(statement, column)) : QString();
}

// SQLite reads a file through a -wal when byte 19 of its header (the read version) is 2.
bool isWalMode(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const QByteArray header = file.read(20);
    return header.size() == 20 && header[19] == 2;
}

QByteArray uriOf(const QString& path, const char* query = "")
{
    return "file:" + path.toUtf8().toPercentEncoding("/") + query;
}

} // namespace

QString ExchangeRows::value(int row, int column) const
{
    if (row < 0 || row >= m_rowCount || column < 0 || column >= m_columnCount)
        return {};
    const std::size_t cell = std::size_t(row) * std::size_t(m_columnCount) + std::size_t(column);
    const std::uint32_t begin = cell == 0 ? 0 : m_ends[cell - 1];
    return QString::fromUtf8(m_text.data() + begin, qsizetype(m_ends[cell] - begin));
}

ExchangeReader::ExchangeReader(const QString& path) : m_path(path), m_nativePath(QFile::encodeName(path))
{
    m_stamp = stamp();
    // SQLite would wait on a pipe for ever: only a regular file is opened.
    if (const QString refused = InputFile::refusal(path); !refused.isEmpty())
        throw Error(QStringLiteral("%1: the data file %2").arg(shownPath(path), refused));
    const int opened = sqlite3_open_v2(readOnlyName().constData(), &m_db,
                                       SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX | SQLITE_OPEN_URI, nullptr);
    if (opened != SQLITE_OK) {
        const QString reason =
            m_db ? QString::fromUtf8(sqlite3_errmsg(m_db)) : QStringLiteral("out of memory");
        sqlite3_close(m_db);
        m_db = nullptr;
        throw Error(QStringLiteral("%1: the data file cannot be opened (%2)").arg(shownPath(path), reason));
    }
    // The rows are read once, front to back: a large page cache would only hold memory.
    sqlite3_exec(m_db, "PRAGMA cache_size = -256", nullptr, nullptr, nullptr);
    try {
        readHeader();
        readFields();
    } catch (...) {
        sqlite3_close(m_db);
        m_db = nullptr;
        throw;
    }
}

ExchangeReader::~ExchangeReader()
{
    sqlite3_close(m_db);
}

void ExchangeReader::fail(const QString& what) const
{
    throw Error(QStringLiteral("%1: %2").arg(shownPath(m_path), what));
}

QByteArray ExchangeReader::readOnlyName()
{
    // Reading must leave nothing beside the file. Even a read-only connection to a file in WAL
    // mode makes its -wal and -shm files and cannot remove them again.
    // The program writes the file whole, after emptying it, and heeds no reader's lock: locking
    // would only cost every read its system calls. A file written again meanwhile is caught by
    // its time and size after every read of rows, and before any failure to read is reported
    // (checkUnchanged).
    if (!isWalMode(m_path))
        return uriOf(m_path, "?immutable=1");
    const QString wal = m_path + QStringLiteral("-wal");
    if (QFileInfo(wal).size() == 0) // everything committed is in the file itself
        return uriOf(m_path, "?immutable=1");
    // Committed rows may wait in the -wal. With its -shm there too (a writer has it open, or
    // stopped short), SQLite reads them without making anything; else the two are read from
    // a private copy.
    if (QFileInfo::exists(m_path + QStringLiteral("-shm")))
        return uriOf(m_path);
    m_walCopy = std::make_unique<QTemporaryDir>();
    const QString copy = m_walCopy->filePath(QStringLiteral("data"));
    if (!m_walCopy->isValid() || !QFile::copy(m_path, copy) ||
        !QFile::copy(wal, copy + QStringLiteral("-wal")))
        throw Error(QStringLiteral("%1: the data file cannot be read (its -wal file cannot be copied "
                                   "to a temporary folder)")
                        .arg(shownPath(m_path)));
    return uriOf(copy);
}

void ExchangeReader::readHeader()
{
    auto pragma = [this](const char* sql) {
        sqlite3_stmt* raw = nullptr;
        if (sqlite3_prepare_v2(m_db, sql, -1, &raw, nullptr) != SQLITE_OK) {
            Statement guard(raw);
            fail(QStringLiteral("is not a data file of this program (%1)")
                     .arg(QString::fromUtf8(sqlite3_errmsg(m_db))));
        }
        Statement statement(raw);
        if (sqlite3_step(statement.get()) != SQLITE_ROW)
            fail(QStringLiteral("is not a data file of this program (%1)")
                     .arg(QString::fromUtf8(sqlite3_errmsg(m_db))));
        return sqlite3_column_int64(statement.get(), 0);
    };
    const qint64 applicationId = pragma("PRAGMA application_id");
    if (applicationId != ApplicationId)
        fail(QStringLiteral("is not a data file of this program (application id 0x%1, expected 0x%2)")
                 .arg(applicationId, 8, 16, QLatin1Char('0'))
                 .arg(ApplicationId, 8, 16, QLatin1Char('0')));
    const qint64 version = pragma("PRAGMA user_version");
    if (version > FormatVersion)
        fail(QStringLiteral("was written in a newer format (version %1; this program reads version %2)")
                 .arg(version)
                 .arg(FormatVersion));
    if (version < 1)
        fail(QStringLiteral("has no format version (user_version %1)").arg(version));
}

void ExchangeReader::readFields()
{
    sqlite3_stmt* raw = nullptr;
    const int prepared = sqlite3_prepare_v2(m_db, "SELECT position, name, kind FROM fields ORDER BY position",
                                            -1, &raw, nullptr);
    Statement statement(raw);
    if (prepared != SQLITE_OK)
        fail(QStringLiteral("is damaged: its field list cannot be read (%1)")
                 .arg(QString::fromUtf8(sqlite3_errmsg(m_db))));
    QSet<QString> seen;
    int step;
    while ((step = sqlite3_step(statement.get())) == SQLITE_ROW) {
        const qint64 position = sqlite3_column_int64(statement.get(), 0);
        FieldInfo field;
        field.name = columnText(statement.get(), 1);
        const QString kind = columnText(statement.get(), 2);
        if (position != m_fields.size())
            fail(QStringLiteral("is damaged: field positions are not 0, 1, 2, ... (found %1 at place %2)")
                     .arg(position)
                     .arg(m_fields.size()));
        if (field.name.isEmpty())
            fail(QStringLiteral("is damaged: field %1 has no name").arg(position));
        if (seen.contains(field.name.toUpper()))
            fail(QStringLiteral("is damaged: field %1 appears twice").arg(quoted(field.name)));
        if (!kindFromName(kind, &field.kind))
            fail(QStringLiteral("is damaged: field %1 has an unknown kind %2")
                     .arg(quoted(field.name), quoted(kind)));
        seen.insert(field.name.toUpper());
        m_fields.append(field);
    }
    if (step != SQLITE_DONE)
        fail(QStringLiteral("is damaged: its field list cannot be read (%1)")
                 .arg(QString::fromUtf8(sqlite3_errmsg(m_db))));

    // Every field must have its column in the rows table.
    raw = nullptr;
    const QByteArray info =
        "PRAGMA table_info(" + quotedIdentifier(QString::fromLatin1(RowsTable)).toUtf8() + ')';
    if (sqlite3_prepare_v2(m_db, info.constData(), -1, &raw, nullptr) != SQLITE_OK) {
        Statement guard(raw);
        failReading();
    }
    Statement columns(raw);
    QSet<QString> columnNames;
    while ((step = sqlite3_step(columns.get())) == SQLITE_ROW)
        columnNames.insert(columnText(columns.get(), 1).toUpper());
    if (step != SQLITE_DONE || columnNames.isEmpty())
        fail(QStringLiteral("is damaged: it has no table of rows"));
    for (const FieldInfo& field : std::as_const(m_fields)) {
        if (!columnNames.contains(field.name.toUpper()))
            fail(QStringLiteral("is damaged: field %1 has no column in the rows").arg(quoted(field.name)));
    }
}

int ExchangeReader::fieldIndex(const QString& name) const
{
    for (int i = 0; i < m_fields.size(); ++i) {
        if (m_fields[i].name.compare(name, Qt::CaseInsensitive) == 0)
            return i;
    }
    return -1;
}

QString ExchangeReader::selectSql(const QList<int>& fieldPositions, const char* rest) const
{
    QString sql = QStringLiteral("SELECT rowid");
    for (const int position : fieldPositions) {
        if (position < 0 || position >= m_fields.size())
            fail(QStringLiteral("has no field at position %1").arg(position));
        sql += QLatin1String(", ") + quotedIdentifier(m_fields[position].name);
    }
    return sql + QLatin1String(" FROM ") + quotedIdentifier(QString::fromLatin1(RowsTable)) +
           QLatin1Char(' ') + QLatin1String(rest);
}

sqlite3_stmt* ExchangeReader::prepare(const QString& sql) const
{
    sqlite3_stmt* raw = nullptr;
    const QByteArray utf8 = sql.toUtf8();
    if (sqlite3_prepare_v2(m_db, utf8.constData(), -1, &raw, nullptr) != SQLITE_OK) {
        Statement guard(raw);
        failReading();
    }
    return raw;
}

void ExchangeReader::appendRow(sqlite3_stmt* statement, const QList<int>& fieldPositions,
                               ExchangeRows& rows) const
{
    if (rows.m_rowCount == std::numeric_limits<int>::max())
        fail(QStringLiteral("has too many rows"));
    for (int i = 0; i < rows.m_columnCount; ++i) {
        const int column = i + 1; // after the rowid
        switch (sqlite3_column_type(statement, column)) {
        case SQLITE_INTEGER:
            rows.m_text += std::to_string(sqlite3_column_int64(statement, column));
            break;
        case SQLITE_FLOAT:
            rows.m_text +=
                QByteArray::number(sqlite3_column_double(statement, column), 'g', 15).toStdString();
            break;
        case SQLITE_TEXT:
        case SQLITE_BLOB: { // a hand-made file may hold text as a blob
            // Values that are not UTF-8 are kept as they are and read with U+FFFD for what
            // cannot be decoded; the operator is told once for the file, with the first place.
            const bool blob = sqlite3_column_type(statement, column) == SQLITE_BLOB;
            const void* value =
                blob ? sqlite3_column_blob(statement, column) : sqlite3_column_text(statement, column);
            const auto* bytes = static_cast<const char*>(value);
            const int size = sqlite3_column_bytes(statement, column);
            if (bytes && size > 0) {
                if (!QUtf8StringView(bytes, size).isValidUtf8())
                    rows.m_notUtf8.push_back({sqlite3_column_int64(statement, 0), fieldPositions[i]});
                rows.m_text.append(bytes, std::size_t(size));
            }
            break;
        }
        default: // null
            break;
        }
        if (rows.m_text.size() > std::numeric_limits<std::uint32_t>::max())
            fail(QStringLiteral("is too large to print"));
        rows.m_ends.push_back(std::uint32_t(rows.m_text.size()));
    }
    ++rows.m_rowCount;
}

void ExchangeReader::noteNotUtf8(ExchangeRows& rows) const
{
    if (rows.m_notUtf8.empty())
        return;
    rows.m_warning = notUtf8Warning(int(rows.m_notUtf8.size()),
                                    *std::min_element(rows.m_notUtf8.begin(), rows.m_notUtf8.end()));
    const std::lock_guard lock(m_notUtf8Mutex);
    m_notUtf8.insert(rows.m_notUtf8.begin(), rows.m_notUtf8.end());
}

QString ExchangeReader::notUtf8Warning(int count, const Cell& first) const
{
    return QStringLiteral("%1: %2 not UTF-8 text (the first in row %3, field %4); what cannot be read "
                          "is printed as \uFFFD")
        .arg(shownPath(m_path),
             count == 1 ? QStringLiteral("1 value is") : QStringLiteral("%1 values are").arg(count))
        .arg(first.first)
        .arg(quoted(m_fields[first.second].name));
}

QString ExchangeReader::warning() const
{
    const std::lock_guard lock(m_notUtf8Mutex);
    return m_notUtf8.empty() ? QString() : notUtf8Warning(int(m_notUtf8.size()), *m_notUtf8.begin());
}

qint64 ExchangeReader::rowCount() const
{
    Statement statement(
        prepare(QStringLiteral("SELECT count(*) FROM ") + quotedIdentifier(QString::fromLatin1(RowsTable))));
    if (sqlite3_step(statement.get()) != SQLITE_ROW)
        failReading();
    return sqlite3_column_int64(statement.get(), 0);
}

ExchangeRows ExchangeReader::readRows(const QList<int>& fieldPositions) const
{
    ExchangeRows rows;
    rows.m_columnCount = int(fieldPositions.size());
    Statement statement(prepare(selectSql(fieldPositions, "ORDER BY rowid")));
    reserveFor(rows);
    int step;
    while ((step = sqlite3_step(statement.get())) == SQLITE_ROW)
        appendRow(statement.get(), fieldPositions, rows);
    if (step != SQLITE_DONE)
        failReading();
    checkUnchanged();
    noteNotUtf8(rows);
    // What was reserved and not written was never touched, so it takes no memory; copying the
    // text to fit would.
    return rows;
}

ExchangeRows ExchangeReader::readRowsAfter(const QList<int>& fieldPositions, qint64 afterRowid, int limit,
                                           std::vector<qint64>& rowids) const
{
    ExchangeRows rows;
    rows.m_columnCount = int(fieldPositions.size());
    Statement statement(prepare(selectSql(fieldPositions, "WHERE rowid > ? ORDER BY rowid LIMIT ?")));
    sqlite3_bind_int64(statement.get(), 1, afterRowid);
    sqlite3_bind_int(statement.get(), 2, std::max(0, limit));
    int step;
    while ((step = sqlite3_step(statement.get())) == SQLITE_ROW) {
        rowids.push_back(sqlite3_column_int64(statement.get(), 0));
        appendRow(statement.get(), fieldPositions, rows);
    }
    if (step != SQLITE_DONE)
        failReading();
    checkUnchanged();
    noteNotUtf8(rows);
    return rows;
}

ExchangeRows ExchangeReader::readRowsById(const QList<int>& fieldPositions,
                                          const std::vector<qint64>& rowids) const
{
    ExchangeRows rows;
    rows.m_columnCount = int(fieldPositions.size());
    Statement statement(prepare(selectSql(fieldPositions, "WHERE rowid = ?")));
    for (const qint64 rowid : rowids) {
        sqlite3_reset(statement.get());
        sqlite3_bind_int64(statement.get(), 1, rowid);
        const int step = sqlite3_step(statement.get());
        if (step == SQLITE_ROW)
            appendRow(statement.get(), fieldPositions, rows);
        else if (step == SQLITE_DONE) {
            checkUnchanged();
            fail(QStringLiteral("was changed while it was being read: row %1 is gone").arg(rowid));
        } else {
            failReading();
        }
    }
    checkUnchanged();
    noteNotUtf8(rows);
    return rows;
}

void ExchangeReader::failReading() const
{
    checkUnchanged(); // a file written again meanwhile may well read as damaged
    fail(QStringLiteral("is damaged: its rows cannot be read (%1)")
             .arg(QString::fromUtf8(sqlite3_errmsg(m_db))));
}

ExchangeReader::Stamp ExchangeReader::stamp() const
{
    // A plain stat: it runs for every page printed.
    struct stat status = {};
    if (::stat(m_nativePath.constData(), &status) != 0)
        return {};
    return {qint64(status.st_size), qint64(status.st_mtim.tv_sec) * 1'000'000'000 + status.st_mtim.tv_nsec};
}

void ExchangeReader::checkUnchanged() const
{
    // The program writes the file again in place for its next print: rows read from it now
    // would not belong with those read before.
    if (stamp() != m_stamp)
        fail(QStringLiteral("was written again while it was being read; open the preview again"));
}

void ExchangeReader::reserveFor(ExchangeRows& rows) const
{
    // The file holds the text, so its size bounds the text nearly always, and the last rowid
    // the number of rows (they are written 1, 2, ...). Growing the buffers instead copies them
    // again and again, which costs a tenth of the reading.
    const qint64 fileSize = QFileInfo(m_path).size();
    qint64 rowCount = 0;
    sqlite3_stmt* raw = nullptr;
    const QByteArray sql =
        "SELECT max(rowid) FROM " + quotedIdentifier(QString::fromLatin1(RowsTable)).toUtf8();
    if (sqlite3_prepare_v2(m_db, sql.constData(), -1, &raw, nullptr) == SQLITE_OK) {
        Statement statement(raw);
        if (sqlite3_step(statement.get()) == SQLITE_ROW)
            rowCount = sqlite3_column_int64(statement.get(), 0);
    } else {
        Statement guard(raw);
    }
    // A row stores at least a byte for each field, whatever rowids a damaged file claims.
    rowCount = std::clamp<qint64>(rowCount, 0, fileSize / std::max<qint64>(1, m_fields.size()));
    try {
        rows.m_text.reserve(
            std::size_t(std::clamp<qint64>(fileSize, 0, std::numeric_limits<std::uint32_t>::max())));
        rows.m_ends.reserve(std::size_t(rowCount) * std::size_t(rows.m_columnCount));
    } catch (const std::bad_alloc&) {
        // Only a hint: the buffers grow as the rows come.
    }
}

} // namespace exchange
