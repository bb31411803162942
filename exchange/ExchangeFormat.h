#pragma once

#include <QString>

/// The layout of a saved data set (temp.cds, temp2.cds): an SQLite 3 database file that the
/// program writes and the previewer (or any outside tool) reads.
///
///   PRAGMA application_id = ApplicationId;  PRAGMA user_version = FormatVersion;
///   CREATE TABLE fields (position INTEGER PRIMARY KEY,  -- 0, 1, ... in the data set's order
///                        name TEXT NOT NULL, kind TEXT NOT NULL,
///                        size INTEGER NOT NULL,         -- text/memo: code-page bytes;
///                                                       -- decimal: precision (0 when the
///                                                       -- source does not say); else 0
///                        scale INTEGER NOT NULL,        -- decimal: digits after the point
///                        required INTEGER NOT NULL);    -- 0 or 1
///   CREATE TABLE rows ("<field 0>" <type>, "<field 1>" <type>, ...);
///
/// One row of `rows` per record, in the data set's order (ascending rowid), one column per
/// field named as the field. Values: NULL for null; text and memo as UTF-8 TEXT; integer as
/// INTEGER; float as REAL; decimal as TEXT holding the exact number ("-12.50"); date as TEXT
/// "yyyy-MM-dd"; time "HH:mm:ss.zzz"; timestamp "yyyy-MM-dd HH:mm:ss.zzz"; blob as BLOB.
/// The columns of `rows` are declared INTEGER (integer), REAL (float), BLOB (blob) and TEXT
/// (every other kind, decimals included, so SQLite converts none of them).
namespace exchange {

/// "KVRN": marks a file as one of ours.
inline constexpr int ApplicationId = 0x4B56524E;
/// The newest layout this build reads and writes; a reader refuses a newer one.
inline constexpr int FormatVersion = 1;

inline constexpr const char* FieldsTable = "fields";
inline constexpr const char* RowsTable = "rows";

enum class FieldKind { Text, Memo, Integer, Float, Decimal, Date, Time, Timestamp, Blob };

/// The kind's name as the fields table stores it ("text", "memo", ...).
QString kindName(FieldKind kind);
/// The kind for a stored name; false when the name is unknown.
bool kindFromName(const QString& name, FieldKind* kind);

} // namespace exchange
