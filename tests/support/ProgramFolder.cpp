/*
 * Sets up a temporary folder in which a database connection finds its driver library and its two
 * settings files. The constructor links the library and then writes both files through write();
 * tests may later replace or delete single files.
 */
#include "ProgramFolder.h"

#include "TestDatabase.h"

#include <QFile>
#include <QtTest>

ProgramFolder::ProgramFolder(const TestDatabase& db)
{
    QFile::link(QStringLiteral(KOVRIN_PROGRAM_DIR "/libdbxint.so"), path() + QStringLiteral("libdbxint.so"));
    writeDrivers(QStringLiteral("[Interbase]\nLibraryName=libdbxint.so\nVendorLib=libfbclient.so.2\n"
                                "GetDriverFunc=getSQLDriverINTERBASE\n"));
    writeConnection(db);
}

void ProgramFolder::writeConnection(const TestDatabase& db, const QString& extra)
{
    // The three values go in through one arg() call, so a percent sign inside the password or
    // extra is not taken for a placeholder.
    write(
        QStringLiteral("dbxconnections.ini"),
        QStringLiteral("[Tolmar]\nDriverName=Interbase\nDatabase=%1\nUser_Name=SYSDBA\nPassword=%2\n"
                       "RoleName=RoleName\nSQLDialect=3\nBlobSize=-1\nCommitRetain=False\nWaitOnLocks=True\n"
                       "Interbase TransIsolation=ReadCommited\nTrim Char=False\n%3")
            .arg(db.connectString(), db.password(), extra));
}

void ProgramFolder::write(const QString& name, const QString& text)
{
    QFile file(path() + name);
    // QFAIL records the failure and returns from write().
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        QFAIL(qPrintable(QStringLiteral("cannot write ") + file.fileName()));
    file.write(text.toUtf8());
}

void ProgramFolder::remove(const QString& name)
{
    QFile::remove(path() + name);
}
