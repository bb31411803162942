/*
 * Builds exchange files for tests and can give them foreign marks or WAL mode. The two factory
 * functions fill names, kinds and rows in memory, and write hands them to ExchangeFile. makeWal
 * works on a finished file, so it has to come after write.
 */
#include "DataFile.h"

#include "ExchangeFile.h"

#include "exchange/ExchangeFormat.h"

#include <QDebug>
#include <QFile>

#include <sqlite3.h>

bool DataFile::write(const QString& path) const
{
    ExchangeFile file{names, kinds, QList<int>(names.size(), 40), rows};
    if (const QString failure = file.write(path); !failure.isEmpty()) {
        qWarning().noquote() << failure;
        return false;
    }
    // The file already carries these two marks, so it need not be opened again.
    if (applicationId == exchange::ApplicationId && version == exchange::FormatVersion)
        return true;
    // Marked afterwards: the program's writer marks every file as its own.
    sqlite3* db = nullptr;
    const QByteArray mark = QStringLiteral("PRAGMA application_id = %1; PRAGMA user_version = %2")
                                .arg(applicationId)
                                .arg(version)
                                .toUtf8();
    const bool ok = sqlite3_open(path.toUtf8().constData(), &db) == SQLITE_OK &&
                    sqlite3_exec(db, mark.constData(), nullptr, nullptr, nullptr) == SQLITE_OK;
    // sqlite3_open can hand out a handle even when it fails, so the close runs in both cases;
    // closing a null handle does nothing.
    sqlite3_close(db);
    return ok;
}

bool DataFile::makeWal(const QString& path, int pendingRows, bool withShm)
{
    sqlite3* db = nullptr;
    // Captures db by reference because sqlite3_open sets it only later.
    auto run = [&db](const char* sql) {
        return sqlite3_exec(db, sql, nullptr, nullptr, nullptr) == SQLITE_OK;
    };
    bool ok = sqlite3_open(path.toUtf8().constData(), &db) == SQLITE_OK && run("PRAGMA journal_mode = WAL") &&
              run("PRAGMA wal_autocheckpoint = 0");
    // Each INSERT commits by itself. On an empty table it copies nothing and still succeeds.
    for (int i = 0; ok && i < pendingRows; ++i)
        ok = run("INSERT INTO rows SELECT * FROM rows WHERE rowid = 1");
    // Closing moves the rows into the file and removes the -wal: they are copied first.
    QStringList kept{path, path + QStringLiteral("-wal")};
    if (withShm)
        kept << path + QStringLiteral("-shm");
    // With no pending rows a plain close is enough, since WAL mode is stored in the file itself.
    if (pendingRows > 0) {
        for (const QString& file : std::as_const(kept))
            ok = ok && QFile::copy(file, file + QStringLiteral(".kept"));
    }
    sqlite3_close(db);
    // QFile::rename does not overwrite, so what the close left is removed first; the -wal may be
    // gone already.
    if (pendingRows > 0) {
        for (const QString& file : std::as_const(kept))
            ok = ok && (!QFile::exists(file) || QFile::remove(file)) &&
                 QFile::rename(file + QStringLiteral(".kept"), file);
    }
    return ok;
}

// Values go to the ten columns by position: a row of two sets CUST_ID and CUST_NAME and leaves
// eight nulls. Values past the tenth are ignored.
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

// The fields become columns of a single row; kinds stays empty.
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
