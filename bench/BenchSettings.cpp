/*
 * Prepares the files from which a database connection takes its settings, in a temporary folder
 * that is deleted with the object. The constructor does this step by step, and a step that fails
 * leaves its message in m_error, which isValid() tests. Callers therefore check isValid() first
 * and keep the object alive while anything still reads the folder. registerPerUser() is a separate
 * step that points the per-user store at the same files.
 */
#include "BenchSettings.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>

BenchSettings::BenchSettings(const QString& databasePath, const QString& server, const QString& password)
    : m_server(server), m_password(password)
{
    const QString path = QFileInfo(databasePath).absoluteFilePath();
    // Server db1 with /data/demo.fdb gives db1:/data/demo.fdb. The path is absolute, so the
    // reader's working folder does not matter.
    m_connectString = server.isEmpty() ? path : server + QLatin1Char(':') + path;
    // Everything below is placed in this folder, so nothing more is tried without it.
    if (!m_dir.isValid()) {
        m_error = QStringLiteral("cannot make a temporary folder: %1").arg(m_dir.errorString());
        return;
    }
    if (!QDir().mkpath(configHome())) {
        m_error = QStringLiteral("cannot make the folder %1").arg(configHome());
        return;
    }
    // The same keys as the demo settings; only Database (and a server's password) differ.
    write(QStringLiteral("dbxconnections.ini"),
          QStringLiteral("[Tolmar]\nDriverName=Interbase\nDatabase=%1\nUser_Name=SYSDBA\nPassword=%2\n"
                         "RoleName=RoleName\nSQLDialect=3\nBlobSize=-1\nCommitRetain=False\n"
                         "WaitOnLocks=True\nInterbase TransIsolation=ReadCommited\nTrim Char=False\n")
              .arg(m_connectString, m_password));
    // The result can be ignored here, as write() records a failure in m_error itself.
    write(QStringLiteral("dbxdrivers.ini"),
          QStringLiteral("[Interbase]\nLibraryName=libdbxint.so\nVendorLib=libfbclient.so.2\n"
                         "GetDriverFunc=getSQLDriverINTERBASE\n"));
    // The link carries the bare file name that dbxdrivers.ini gives as LibraryName.
    if (!QFile::link(QStringLiteral(KOVRIN_PROGRAM_DIR "/libdbxint.so"),
                     settingsDir() + QStringLiteral("libdbxint.so")))
        m_error = QStringLiteral("cannot link the driver library " KOVRIN_PROGRAM_DIR "/libdbxint.so");
}

bool BenchSettings::write(const QString& name, const QString& text)
{
    QFile file(settingsDir() + name);
    // The order matters: access is narrowed to the owner before the first byte is written, because
    // the connection file holds the password.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
        !file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner) ||
        file.write(text.toUtf8()) < 0) {
        m_error = QStringLiteral("cannot write %1: %2").arg(file.fileName(), file.errorString());
        return false;
    }
    return true;
}

bool BenchSettings::registerPerUser()
{
    // The file that QSettings(NativeFormat, UserScope, "Borland", "DBExpress") reads in a process
    // whose XDG_CONFIG_HOME is configHome().
    QSettings registry(configHome() + QStringLiteral("/Borland/DBExpress.conf"), QSettings::IniFormat);
    registry.setValue(QStringLiteral("Connection Registry File"),
                      settingsDir() + QStringLiteral("dbxconnections.ini"));
    registry.setValue(QStringLiteral("Driver Registry File"),
                      settingsDir() + QStringLiteral("dbxdrivers.ini"));
    // Writes the file now, so that status() below covers the writing too and another process can
    // read the entries.
    registry.sync();
    if (registry.status() != QSettings::NoError) {
        m_error = QStringLiteral("cannot write %1").arg(registry.fileName());
        return false;
    }
    return true;
}
