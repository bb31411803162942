#pragma once

#include "dbx/SqlConnection.h"

#include <QString>
#include <QTemporaryDir>

/// Where a benchmark finds its database: connection and driver settings files in a private
/// temporary folder, and a private per-user settings folder so that the user's own settings
/// never redirect a run.
///
/// The database is a local file (embedded engine) or, with a server host, host:path; a server
/// password goes into the connection settings file only (the folder is readable by its owner
/// alone) and is never printed.
class BenchSettings
{
public:
    BenchSettings(const QString& databasePath, const QString& server, const QString& password);

    bool isValid() const { return m_error.isEmpty(); }
    const QString& error() const { return m_error; }

    /// Has a benchmark's own connection find its settings in the files in settingsDir: their
    /// section, never a per-user settings store.
    static void configure(dbx::SqlConnection& connection, const QString& settingsDir)
    {
        connection.setProgramDir(settingsDir);
        connection.setSettingsPlace({QStringLiteral("Tolmar"), {}, {}});
    }

    /// The folder holding dbxconnections.ini and dbxdrivers.ini, with its trailing separator.
    QString settingsDir() const { return m_dir.path() + QLatin1Char('/'); }
    /// A folder to use as XDG_CONFIG_HOME (the per-user settings store).
    QString configHome() const { return m_dir.path() + QStringLiteral("/config"); }
    /// The Database key: the path, or host:path.
    const QString& connectString() const { return m_connectString; }
    bool viaServer() const { return !m_server.isEmpty(); }
    const QString& server() const { return m_server; }
    const QString& password() const { return m_password; }

    /// Names the two settings files in the per-user settings store of a process whose
    /// XDG_CONFIG_HOME is configHome(), as a site does that keeps its settings elsewhere.
    bool registerPerUser();

private:
    bool write(const QString& name, const QString& text);

    QTemporaryDir m_dir;
    QString m_server;
    QString m_password;
    QString m_connectString;
    QString m_error;
};
