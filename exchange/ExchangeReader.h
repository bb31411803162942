#pragma once

#include "exchange/ExchangeError.h"
#include "exchange/ExchangeFormat.h"

#include <QList>
#include <QString>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

struct sqlite3;
class QTemporaryDir;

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
    std::vector<std::uint32_t> m_ends; ///< end of each cell in m_text, row by row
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

    /// Every row, with the values of the given field positions as text, in the file's order.
    /// Text and blob values are read as UTF-8 (the rows' warning() says when some were not).
    ExchangeRows readRows(const QList<int>& fieldPositions) const;

private:
    [[noreturn]] void fail(const QString& what) const;
    /// The name SQLite opens the file by, such that reading writes nothing beside it.
    QByteArray readOnlyName();
    void readHeader();
    void readFields();
    void reserveFor(ExchangeRows& rows) const;

    QString m_path;
    std::unique_ptr<QTemporaryDir> m_walCopy; ///< a WAL file's private copy, when one is read
    sqlite3* m_db = nullptr;
    QList<FieldInfo> m_fields;
};

} // namespace exchange
