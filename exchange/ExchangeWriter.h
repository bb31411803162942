#pragma once

#include "exchange/ExchangeError.h"
#include "exchange/ExchangeFormat.h"

#include <QString>

#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

namespace exchange {

/// One field of a saved data set, as the fields table describes it.
struct FieldDescription
{
    QString name;
    FieldKind kind = FieldKind::Text;
    int size = 0;  ///< text and memo: code-page bytes; decimal: precision; else 0
    int scale = 0; ///< decimal: digits after the point
    bool required = false;
};

/// Writes one saved data set: the file is created (or emptied) first, the fields and rows
/// follow in one transaction through one prepared statement.
///
///     ExchangeWriter writer(path);       // the file exists now, empty
///     writer.begin(fields);
///     for each row: writer.setText(0, ...); ...; writer.writeRow();
///     writer.commit();
///
/// Failures throw Error naming the file; a writer dropped before commit() leaves
/// the file without rows. A writer is used by one thread at a time.
class ExchangeWriter
{
public:
    /// Creates the file, emptying an existing one. Throws
    /// `Cannot create file "<path>". <the system's reason>`.
    explicit ExchangeWriter(const QString& path);
    ~ExchangeWriter();
    ExchangeWriter(const ExchangeWriter&) = delete;
    ExchangeWriter& operator=(const ExchangeWriter&) = delete;

    /// Marks the file as ours, makes both tables and describes the fields.
    void begin(const std::vector<FieldDescription>& fields);

    // The values of the row being built, by field position; each is copied by SQLite only
    // when the row is written, so the bytes must live until writeRow().
    void setNull(int field);
    void setText(int field, std::string_view utf8);
    void setInteger(int field, std::int64_t value);
    void setFloat(int field, double value);
    void setBlob(int field, std::string_view bytes);

    /// Writes the row built so far. Every field is to be set for every row: a value not set
    /// keeps what the row before had.
    void writeRow();
    /// Makes everything written durable in the file.
    void commit();

    const QString& path() const { return m_path; }

private:
    [[noreturn]] void fail(const QString& what) const;
    void exec(const char* sql);
    void check(int rc, const char* what);

    QString m_path;
    sqlite3* m_db = nullptr;
    sqlite3_stmt* m_insert = nullptr;
    int m_fieldCount = 0;
    bool m_inTransaction = false;
};

} // namespace exchange
