#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

/// Writes small exchange files for tests through the shared fixture (ExchangeFile, the
/// program's writer), in the saved data set's layout, or marked as another program's or a
/// newer format's.
struct DataFile
{
    QStringList names;
    QStringList kinds; ///< "text" unless given
    QList<QVariantList> rows;
    int applicationId = 0x4B56524E; ///< ours unless a test says otherwise
    int version = 1;

    /// Writes the file; a failure fails the calling test through QVERIFY in the caller.
    bool write(const QString& path) const;

    /// Turns the written file at path into WAL mode. With pendingRows, that many more copies of
    /// its first row wait committed in a -wal beside it, as a writer that stopped short leaves
    /// them (withShm: its -shm too).
    static bool makeWal(const QString& path, int pendingRows = 0, bool withShm = false);

    /// A customer file with the columns the tests' templates read.
    static DataFile customers(const QList<QStringList>& values);
    /// A store file of one row: Field0 .. Field<n-1>.
    static DataFile store(const QStringList& fields);
};
