#pragma once

#include "exchange/ExchangeError.h"
#include "exchange/ExchangeFormat.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <cstdint>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

struct sqlite3;
class QTemporaryDir;
struct sqlite3_stmt;

namespace exchange {

struct FieldInfo
{
    QString name;
    FieldKind kind = FieldKind::Text;
};

/// The rows of a data file as text, for the columns asked for: one UTF-8 buffer and an offset
/// per cell, so that 100,000 customers take little more than their text.
class ExchangeRows
{
public:
    int rowCount() const { return m_rowCount; }
    int columnCount() const { return m_columnCount; }
    /// The value of column (an index into the columns read) in row, as text; empty for null.
    /// Bytes that are not UTF-8 read as U+FFFD.
    QString value(int row, int column) const;
    /// A warning naming the file when values held bytes that are not UTF-8; empty when none.
    const QString& warning() const { return m_warning; }

private:
    friend class ExchangeReader;
    int m_rowCount = 0;
    int m_columnCount = 0;
    std::string m_text;
    std::vector<std::uint32_t> m_ends;             ///< end of each cell in m_text, row by row
    std::vector<std::pair<qint64, int>> m_notUtf8; ///< (rowid, field position) of values not UTF-8
    QString m_warning;
};

/// Reads a saved data set (temp.cds, temp2.cds) read-only, refusing a file that is not one of
/// ours, is of a newer format or is damaged.
class ExchangeReader
{
public:
    /// Opens path and reads its field list; throws Error.
    explicit ExchangeReader(const QString& path);
    ~ExchangeReader();
    ExchangeReader(const ExchangeReader&) = delete;
    ExchangeReader& operator=(const ExchangeReader&) = delete;

    const QString& path() const { return m_path; }
    const QList<FieldInfo>& fields() const { return m_fields; }
    /// The position of the field named name (case-insensitive), or -1.
    int fieldIndex(const QString& name) const;

    /// One warning for the file when values read so far held bytes that are not UTF-8,
    /// counted once each however often they were read; empty when none.
    QString warning() const;
    /// How many rows the file holds.
    qint64 rowCount() const;
    /// Every row, with the values of the given field positions as text, in the file's order.
    /// Text and blob values are read as UTF-8 (the rows' warning() says when some were not).
    ExchangeRows readRows(const QList<int>& fieldPositions) const;
    /// At most limit rows that follow the row afterRowid (0: from the first) in the file's order;
    /// each row's rowid is appended to rowids. An empty result: no rows are left.
    ExchangeRows readRowsAfter(const QList<int>& fieldPositions, qint64 afterRowid, int limit,
                               std::vector<qint64>& rowids) const;
    /// The rows with the given rowids, in that order. Throws Error when the file was written
    /// again since it was opened or a row is gone, as rows read before would not match.
    ExchangeRows readRowsById(const QList<int>& fieldPositions, const std::vector<qint64>& rowids) const;

private:
    [[noreturn]] void fail(const QString& what) const;
    /// Fails with SQLite's own reason why reading the rows went wrong.
    [[noreturn]] void failReading() const;
    /// The name SQLite opens the file by, such that reading writes nothing beside it.
    QByteArray readOnlyName();
    void readHeader();
    void readFields();
    void reserveFor(ExchangeRows& rows) const;
    QString selectSql(const QList<int>& fieldPositions, const char* rest) const;
    sqlite3_stmt* prepare(const QString& sql) const;
    /// Appends the row the statement stands on (its rowid, then the fields at fieldPositions).
    void appendRow(sqlite3_stmt* statement, const QList<int>& fieldPositions, ExchangeRows& rows) const;
    using Cell = std::pair<qint64, int>; ///< rowid, field position
    /// Words the rows' warning and keeps their values that are not UTF-8 for warning().
    void noteNotUtf8(ExchangeRows& rows) const;
    QString notUtf8Warning(int count, const Cell& first) const;
    /// The file's size and the time it was last written, in nanoseconds; -1 when it is gone.
    struct Stamp
    {
        qint64 size = -1;
        qint64 modified = -1;
        bool operator==(const Stamp&) const = default;
    };
    Stamp stamp() const;
    /// Fails when the file was written again since it was opened.
    void checkUnchanged() const;

    QString m_path;
    std::unique_ptr<QTemporaryDir> m_walCopy; ///< a WAL file's private copy, when one is read
    sqlite3* m_db = nullptr;
    QList<FieldInfo> m_fields;
    QByteArray m_nativePath;
    Stamp m_stamp; ///< of the file when opened
    mutable std::mutex m_notUtf8Mutex;
    mutable std::set<Cell> m_notUtf8; ///< every value read so far that is not UTF-8
};

} // namespace exchange
