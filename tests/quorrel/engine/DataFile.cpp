#include "DataFile.h"

#include <QFile>

#include <sqlite3.h>

namespace {

bool exec(sqlite3* db, const QString& sql)
{
    return sqlite3_exec(db, sql.toUtf8().constData(), nullptr, nullptr, nullptr) == SQLITE_OK;
}

QString quoted(const QString& name)
{
    return QLatin1Char('"') + QString(name).replace(QLatin1Char('"'), QLatin1String("\"\"")) +
           QLatin1Char('"');
}

} // namespace

bool DataFile::write(const QString& path) const
{
    QFile::remove(path);
    sqlite3* db = nullptr;
    if (sqlite3_open(path.toUtf8().constData(), &db) != SQLITE_OK) {
        sqlite3_close(db);
        return false;
    }
    bool ok =
        exec(db, QStringLiteral("PRAGMA application_id = %1").arg(applicationId)) &&
        exec(db, QStringLiteral("PRAGMA user_version = %1").arg(version)) &&
        exec(db, QStringLiteral("CREATE TABLE fields (position INTEGER PRIMARY KEY, name TEXT NOT NULL, "
                                "kind TEXT NOT NULL, size INTEGER NOT NULL, scale INTEGER NOT NULL, "
                                "required INTEGER NOT NULL)"));
    QStringList columns;
    for (int i = 0; ok && i < names.size(); ++i) {
        const QString kind = kinds.value(i, QStringLiteral("text"));
        ok = exec(db, QStringLiteral("INSERT INTO fields VALUES (%1, '%2', '%3', 40, 0, 0)")
                          .arg(i)
                          .arg(names[i], kind));
        columns << quoted(names[i]);
    }
    ok = ok && exec(db, QStringLiteral("CREATE TABLE rows (%1)").arg(columns.join(QLatin1String(", "))));
    sqlite3_stmt* insert = nullptr;
    if (ok) {
        QStringList marks;
        for (int i = 0; i < names.size(); ++i)
            marks << QStringLiteral("?");
        ok = sqlite3_prepare_v2(db,
                                QStringLiteral("INSERT INTO rows VALUES (%1)")
                                    .arg(marks.join(QLatin1Char(',')))
                                    .toUtf8()
                                    .constData(),
                                -1, &insert, nullptr) == SQLITE_OK;
    }
    ok = ok && exec(db, QStringLiteral("BEGIN"));
    for (const QVariantList& row : rows) {
        if (!ok)
            break;
        sqlite3_reset(insert);
        for (int i = 0; i < names.size(); ++i) {
            const QVariant value = row.value(i);
            if (value.isNull()) {
                sqlite3_bind_null(insert, i + 1);
            } else if (value.typeId() == QMetaType::Int || value.typeId() == QMetaType::LongLong) {
                sqlite3_bind_int64(insert, i + 1, value.toLongLong());
            } else if (value.typeId() == QMetaType::Double) {
                sqlite3_bind_double(insert, i + 1, value.toDouble());
            } else {
                const QByteArray text = value.toString().toUtf8();
                sqlite3_bind_text(insert, i + 1, text.constData(), int(text.size()), SQLITE_TRANSIENT);
            }
        }
        ok = sqlite3_step(insert) == SQLITE_DONE;
    }
    sqlite3_finalize(insert);
    ok = ok && exec(db, QStringLiteral("COMMIT"));
    sqlite3_close(db);
    return ok;
}

DataFile DataFile::customers(const QList<QStringList>& values)
{
    DataFile file;
    file.names =
        QStringList{QStringLiteral("CUST_ID"),  QStringLiteral("CUST_NAME"),    QStringLiteral("CON_MAN"),
                    QStringLiteral("MAIL_NUM"), QStringLiteral("BUSINESS_ADD"), QStringLiteral("CORP_ADD"),
                    QStringLiteral("TEL_1"),    QStringLiteral("AMOUNT"),       QStringLiteral("BILL_ADD"),
                    QStringLiteral("SMEMO2")};
    file.kinds = QStringList{QStringLiteral("text"), QStringLiteral("text"),    QStringLiteral("text"),
                             QStringLiteral("text"), QStringLiteral("text"),    QStringLiteral("text"),
                             QStringLiteral("text"), QStringLiteral("decimal"), QStringLiteral("text"),
                             QStringLiteral("memo")};
    for (const QStringList& row : values) {
        QVariantList variants;
        for (int i = 0; i < file.names.size(); ++i)
            variants << (i < row.size() ? QVariant(row[i]) : QVariant());
        file.rows << variants;
    }
    return file;
}

DataFile DataFile::store(const QStringList& fields)
{
    DataFile file;
    QVariantList row;
    for (int i = 0; i < fields.size(); ++i) {
        file.names << QStringLiteral("Field%1").arg(i);
        row << fields[i];
    }
    file.rows << row;
    return file;
}
