#include "ExchangeFile.h"

#include "exchange/ExchangeFormat.h"

#include <QFile>

#include <sqlite3.h>

#include <memory>

namespace {

struct DatabaseCloser
{
    void operator()(sqlite3* db) const { sqlite3_close(db); }
};
struct StatementFinalizer
{
    void operator()(sqlite3_stmt* statement) const { sqlite3_finalize(statement); }
};

// Makes an SQL identifier: a"b becomes "a""b", so a name with spaces or quotes stays one column.
// The replacement works on a copy, as it changes the string in place.
QString quoted(const QString& name)
{
    return QLatin1Char('"') + QString(name).replace(QLatin1Char('"'), QLatin1String("\"\"")) +
           QLatin1Char('"');
}

} // namespace

QString ExchangeFile::write(const QString& path) const
{
    QFile::remove(path);
    sqlite3* raw = nullptr;
    const int opened = sqlite3_open(path.toUtf8().constData(), &raw);
    // Takes the handle before the result is checked, because sqlite3_open usually gives one even
    // when it fails, and that one must be closed too.
    std::unique_ptr<sqlite3, DatabaseCloser> db(raw);
    if (opened != SQLITE_OK)
        return QStringLiteral("%1: cannot be created").arg(path);
    auto exec = [&](const QString& sql) {
        return sqlite3_exec(db.get(), sql.toUtf8().constData(), nullptr, nullptr, nullptr) == SQLITE_OK;
    };
    // Must be called before anything else uses the connection, since sqlite3_errmsg tells of the
    // latest call.
    auto failure = [&](const QString& what) {
        return QStringLiteral("%1: %2: %3").arg(path, what, QString::fromUtf8(sqlite3_errmsg(db.get())));
    };
    if (!exec(QStringLiteral("PRAGMA application_id = %1").arg(exchange::ApplicationId)) ||
        !exec(QStringLiteral("PRAGMA user_version = %1").arg(exchange::FormatVersion)) ||
        !exec(QStringLiteral(
                  "CREATE TABLE %1 (position INTEGER PRIMARY KEY, name TEXT NOT NULL, kind TEXT NOT NULL, "
                  "size INTEGER NOT NULL, scale INTEGER NOT NULL, required INTEGER NOT NULL)")
                  .arg(QLatin1String(exchange::FieldsTable))) ||
        !exec(QStringLiteral("BEGIN")))
        return failure(QStringLiteral("the layout cannot be written"));

    QStringList columns, marks;
    for (int i = 0; i < names.size(); ++i) {
        // A list shorter than names is allowed: with two names and the kinds {"memo"}, the second
        // field becomes "text".
        const QString kind = kinds.value(i, QStringLiteral("text"));
        if (!exec(QStringLiteral("INSERT INTO %1 VALUES (%2, %3, '%4', %5, 0, 0)")
                      .arg(QLatin1String(exchange::FieldsTable))
                      .arg(i)
                      .arg(QLatin1Char('\'') +
                               QString(names[i]).replace(QLatin1Char('\''), QLatin1String("''")) +
                               QLatin1Char('\''),
                           kind)
                      .arg(sizes.value(i, 0))))
            return failure(QStringLiteral("field %1").arg(names[i]));
        columns << quoted(names[i]);
        marks << QStringLiteral("?");
    }
    // The columns have no declared type, so SQLite stores each value in the type it was bound
    // with. Without names the column list is empty, which SQL rejects, and the failure is returned
    // here.
    if (!exec(QStringLiteral("CREATE TABLE %1 (%2)")
                  .arg(QLatin1String(exchange::RowsTable), columns.join(QLatin1String(", ")))))
        return failure(QStringLiteral("the rows table"));

    sqlite3_stmt* rawStatement = nullptr;
    const QByteArray insert = QStringLiteral("INSERT INTO %1 VALUES (%2)")
                                  .arg(QLatin1String(exchange::RowsTable), marks.join(QLatin1Char(',')))
                                  .toUtf8();
    if (sqlite3_prepare_v2(db.get(), insert.constData(), -1, &rawStatement, nullptr) != SQLITE_OK)
        return failure(QStringLiteral("the insert"));
    // Declared after db and so destroyed before it on an early return: sqlite3_close refuses a
    // connection that still has statements.
    std::unique_ptr<sqlite3_stmt, StatementFinalizer> statement(rawStatement);
    for (const QVariantList& row : rows) {
        // A reset keeps the old bindings, so the loop below binds every slot again, with NULL
        // where the row is too short.
        sqlite3_reset(statement.get());
        for (int i = 0; i < names.size(); ++i) {
            const QVariant value = row.value(i);
            const int slot = i + 1;
            if (value.isNull()) {
                sqlite3_bind_null(statement.get(), slot);
            } else if (value.typeId() == QMetaType::Int || value.typeId() == QMetaType::LongLong) {
                sqlite3_bind_int64(statement.get(), slot, value.toLongLong());
            } else if (value.typeId() == QMetaType::Double) {
                sqlite3_bind_double(statement.get(), slot, value.toDouble());
            } else {
                const QByteArray text = value.toString().toUtf8();
                // SQLite copies the bytes, as text is gone before the step runs.
                sqlite3_bind_text(statement.get(), slot, text.constData(), int(text.size()),
                                  SQLITE_TRANSIENT);
            }
        }
        if (sqlite3_step(statement.get()) != SQLITE_DONE)
            return failure(QStringLiteral("a row"));
    }
    // This is the smart pointer's reset, which finalizes the statement, unlike the sqlite3_reset
    // above.
    statement.reset();
    if (!exec(QStringLiteral("COMMIT")))
        return failure(QStringLiteral("the commit"));
    return {};
}
