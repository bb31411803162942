/*
 * Measures how fast plain SQLite calls can store a list that is already in memory. bareRowsOf()
 * does the decoding and conversion beforehand, outside the measured time, and leaves one flat
 * array of typed cells with all texts in a single buffer. bareInsert() then creates a table from
 * the column names and kinds and binds those cells straight to one prepared INSERT. The cells run
 * row by row, so both functions must keep to the same order and column count.
 */
#include "BareInsert.h"

#include "core/Big5Codec.h"
#include "core/Exception.h"

#include <QElapsedTimer>
#include <QFile>
#include <QScopeGuard>

#include <sqlite3.h>

#include <cstring>

BareRows bareRowsOf(const ds::ClientDataSet& list)
{
    BareRows bare;
    const auto& columns = list.columns();
    bare.columns = int(columns.size());
    for (const auto& c : columns) {
        bare.names << c.name;
        bare.kinds << c.kind;
    }
    bare.cells.reserve(std::size_t(list.rowCount()) * columns.size());
    for (int row = 0; row < list.rowCount(); ++row) {
        for (int i = 0; i < bare.columns; ++i) {
            // Starts as Null, so a field without bytes needs no branch of its own and is stored as
            // NULL.
            BareRows::Cell cell{};
            const auto bytes = list.cellBytes(row, i);
            if (bytes) {
                switch (columns[std::size_t(i)].kind) {
                case ds::FieldKind::Float:
                    cell.type = BareRows::Cell::Real;
                    // Copied rather than cast, since the bytes need not be aligned for a double.
                    // The field must supply all eight bytes, and the integer kinds below likewise.
                    std::memcpy(&cell.real, bytes->data(), sizeof cell.real);
                    break;
                case ds::FieldKind::Integer:
                case ds::FieldKind::LargeInt:
                    cell.type = BareRows::Cell::Integer;
                    std::memcpy(&cell.integer, bytes->data(), sizeof cell.integer);
                    break;
                default: {
                    const QByteArray utf8 =
                        kovrin::Big5Codec::decode(QByteArrayView(bytes->data(), qsizetype(bytes->size())))
                            .toUtf8();
                    cell.type = BareRows::Cell::Text;
                    // The offset is taken before the append: with 2 bytes already stored, a text
                    // of 3 bytes gets {2, 3}. Offsets stay valid when the growing buffer moves,
                    // which pointers would not. Being 32 bits wide, they limit all texts together
                    // to 4 GiB.
                    cell.text = {quint32(bare.text.size()), quint32(utf8.size())};
                    bare.text.append(utf8.constData(), std::size_t(utf8.size()));
                    break;
                }
                }
            }
            bare.cells.push_back(cell);
        }
    }
    return bare;
}

namespace {

// SQLITE_DONE counts as success because sqlite3_step() returns it for a finished INSERT. The
// message belongs to the connection's latest call, so check each result before making another
// call.
void check(sqlite3* db, int rc)
{
    if (rc != SQLITE_OK && rc != SQLITE_DONE)
        throw kovrin::Exception(QStringLiteral("SQLite: %1").arg(QString::fromUtf8(sqlite3_errmsg(db))));
}

} // namespace

double bareInsert(const BareRows& rows, const QString& path)
{
    // Removed before the clock starts, so that deleting an earlier file is not measured.
    QFile::remove(path);
    QElapsedTimer timer;
    timer.start();
    sqlite3* db = nullptr;
    check(db, sqlite3_open_v2(QFile::encodeName(path).constData(), &db,
                              SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr));
    // Runs after the return value has been worked out, so closing the file is not in the seconds
    // returned.
    const auto closeDb = qScopeGuard([&] { sqlite3_close(db); });
    // The settings come before BEGIN because SQLite does not change synchronous inside a
    // transaction. The transaction spans the table's creation and all rows, up to the COMMIT.
    check(db, sqlite3_exec(db,
                           "PRAGMA journal_mode = MEMORY; PRAGMA synchronous = OFF; "
                           "PRAGMA locking_mode = EXCLUSIVE; BEGIN",
                           nullptr, nullptr, nullptr));
    QByteArray create = "CREATE TABLE rows (";
    QByteArray insert = "INSERT INTO rows VALUES (";
    // Columns A (Float) and B (Integer) give "A" REAL, "B" INTEGER in one text and ?, ? in the
    // other; the closing brackets are added where the texts are used.
    for (int i = 0; i < rows.columns; ++i) {
        const ds::FieldKind kind = rows.kinds[i];
        create += (i ? ", \"" : "\"") + rows.names[i].toUtf8() + "\" " +
                  (kind == ds::FieldKind::Float                                        ? "REAL"
                   : kind == ds::FieldKind::Integer || kind == ds::FieldKind::LargeInt ? "INTEGER"
                                                                                       : "TEXT");
        insert += i ? ", ?" : "?";
    }
    check(db, sqlite3_exec(db, (create + ')').constData(), nullptr, nullptr, nullptr));
    sqlite3_stmt* statement = nullptr;
    check(db, sqlite3_prepare_v2(db, (insert + ')').constData(), -1, &statement, nullptr));
    const std::size_t rowCount = rows.columns ? rows.cells.size() / std::size_t(rows.columns) : 0;
    for (std::size_t r = 0; r < rowCount; ++r) {
        for (int i = 0; i < rows.columns; ++i) {
            const BareRows::Cell& cell = rows.cells[r * std::size_t(rows.columns) + std::size_t(i)];
            switch (cell.type) {
            case BareRows::Cell::Null:
                // Parameters count from 1, hence i + 1. NULL must be bound explicitly:
                // sqlite3_reset() keeps earlier bindings, so the previous row's value would be
                // stored again.
                sqlite3_bind_null(statement, i + 1);
                break;
            case BareRows::Cell::Integer:
                sqlite3_bind_int64(statement, i + 1, cell.integer);
                break;
            case BareRows::Cell::Real:
                sqlite3_bind_double(statement, i + 1, cell.real);
                break;
            case BareRows::Cell::Text:
                // SQLITE_STATIC makes SQLite use the buffer without copying it, which holds
                // because rows.text does not change or go away during the inserts.
                sqlite3_bind_text(statement, i + 1, rows.text.data() + cell.text.offset,
                                  int(cell.text.length), SQLITE_STATIC);
                break;
            }
        }
        check(db, sqlite3_step(statement));
        sqlite3_reset(statement);
    }
    sqlite3_finalize(statement);
    check(db, sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr));
    return double(timer.nsecsElapsed()) / 1e9;
}
