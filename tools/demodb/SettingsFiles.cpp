/*
 * Writes the ini files that tell the program which database to open, and can record the connection
 * file in the account's own settings. existing() lets a caller look for files before write()
 * replaces them, as write() itself does not ask. Each file goes through writeFile(), which swaps
 * it in as a whole. registerForUser() only stores a path, so the file should be written first.
 */
#include "SettingsFiles.h"

#include "core/Exception.h"

#include <QDir>
#include <QFileInfo>
#include <QSaveFile>
#include <QSettings>

namespace demodb {
namespace {

// QSaveFile writes to a temporary file and puts it in place on commit(). When an earlier step
// throws, the temporary file is dropped and the old file stays as it was.
void writeFile(const QString& path, const QString& content, bool secret)
{
    // Written by hand rather than with QSettings, which would escape the blanks in key names.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Text)) {
        throw kovrin::Exception(QStringLiteral("cannot write %1: %2").arg(path, file.errorString()));
    }
    // The new file takes the place of the old one with these permissions, set before the
    // secret is in it.
    if (secret && !file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner))
        throw kovrin::Exception(QStringLiteral("cannot make %1 private: %2").arg(path, file.errorString()));
    // The result needs no check here: QSaveFile remembers a failed write, and commit() then
    // returns false.
    file.write(content.toUtf8());
    if (!file.commit())
        throw kovrin::Exception(QStringLiteral("cannot write %1: %2").arg(path, file.errorString()));
}

} // namespace

// Returns full paths, connection file first, ready to be shown in a message. The list is empty
// when nothing is in the way, also when dir does not exist yet.
QStringList SettingsFiles::existing(const QString& dir, Which which)
{
    QStringList names{connectionFileName()};
    if (which == Which::Both)
        names << driverFileName();
    QStringList found;
    for (const QString& name : names) {
        const QString path = QDir(dir).filePath(name);
        if (QFileInfo::exists(path))
            found << path;
    }
    return found;
}

// The files are replaced one at a time: if the driver file fails, the new connection file is
// already in place.
void SettingsFiles::write(const QString& dir, const QString& databasePath, const QString& server,
                          const QString& password, Which which)
{
    if (!QDir().mkpath(dir))
        throw kovrin::Exception(QStringLiteral("cannot make the folder %1").arg(dir));

    // Without a server the path is made absolute. With one it is passed on as given after the
    // server's name, since it refers to that machine: server db1 and /srv/demo.fdb give
    // db1:/srv/demo.fdb.
    const QString connections = QStringLiteral("[Tolmar]\n"
                                               "DriverName=Interbase\n"
                                               "Database=%1\n"
                                               "User_Name=SYSDBA\n"
                                               "Password=%2\n"
                                               "RoleName=RoleName\n"
                                               "SQLDialect=3\n"
                                               "BlobSize=-1\n"
                                               "CommitRetain=False\n"
                                               "WaitOnLocks=True\n"
                                               "Interbase TransIsolation=ReadCommited\n"
                                               "Trim Char=False\n")
                                    .arg(server.isEmpty() ? QFileInfo(databasePath).absoluteFilePath()
                                                          : server + QLatin1Char(':') + databasePath,
                                         password);
    const QString drivers = QStringLiteral("[Interbase]\n"
                                           "LibraryName=libdbxint.so\n"
                                           "VendorLib=libfbclient.so.2\n"
                                           "GetDriverFunc=getSQLDriverINTERBASE\n");
    // Only a connection file with a password is restricted to its owner. The driver file holds no
    // secret and keeps the default permissions.
    writeFile(QDir(dir).filePath(connectionFileName()), connections, !password.isEmpty());
    if (which == Which::Both)
        writeFile(QDir(dir).filePath(driverFileName()), drivers, false);
}

QString SettingsFiles::registerForUser(const QString& connectionFile)
{
    // The per-user store the program's window names (app/FrmKovrin.cpp).
    QSettings settings(QSettings::NativeFormat, QSettings::UserScope, QStringLiteral("Borland"),
                       QStringLiteral("DBExpress"));
    // Replaces a path registered earlier for this account.
    settings.setValue(QStringLiteral("Connection Registry File"), connectionFile);
    // QSettings would otherwise write later, when a failure could no longer be reported. sync()
    // forces the write now, so that status() reflects it.
    settings.sync();
    if (settings.status() != QSettings::NoError)
        throw kovrin::Exception(QStringLiteral("cannot write %1").arg(settings.fileName()));
    return settings.fileName();
}

} // namespace demodb
