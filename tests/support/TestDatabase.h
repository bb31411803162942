#pragma once

#include <QString>
#include <QTemporaryDir>

/// A fresh Firebird database for one test, made with isql-fb from an SQL script.
///
/// By default the file is opened by the embedded engine. When KOVRIN_TEST_SERVER names a host
/// (CI sets "localhost"), the database is made and reached through that server instead, as
/// SYSDBA with the password in KOVRIN_TEST_PASSWORD, in a folder the server can use.
class TestDatabase
{
public:
    /// Creates the database (default character set BIG_5) and runs script, UTF-8 SQL with
    /// statements ended by ';'. isValid() tells whether it worked, error() why not.
    explicit TestDatabase(const QString& script = {});
    ~TestDatabase();

    bool isValid() const { return m_error.isEmpty(); }
    QString error() const { return m_error; }

    bool viaServer() const { return !m_server.isEmpty(); }
    QString filePath() const { return m_filePath; }
    /// What the connection settings' Database key holds: the path, or host:path.
    QString connectString() const;
    QString userName() const { return QStringLiteral("SYSDBA"); }
    QString password() const { return m_password; }

    /// Runs SQL through isql-fb with connection character set UTF8 and returns what it printed;
    /// failures go to error() and give an empty result.
    QString isql(const QString& sql);

    /// The rows of a one-column SELECT as isql-fb prints them (trimmed, "<null>" for nulls).
    QStringList column(const QString& select);

    /// The folder holding the database, also fit for settings files of the test.
    QString dirPath() const { return m_dir.path(); }

    /// Why the test cannot stop and start the server itself, or nothing when it can: that needs
    /// KOVRIN_TEST_SERVER and the server script and state in KOVRIN_FIREBIRD_SERVER_SCRIPT and
    /// KOVRIN_FIREBIRD_SERVER_STATE, which .ci/run sets.
    static QString serverControlMissing();
    /// Runs the server script with "pause", "crash" or "resume"; returns what went wrong, or nothing.
    static QString controlServer(const QString& command);

private:
    QTemporaryDir m_dir;
    QString m_server;
    QString m_password;
    QString m_filePath;
    QString m_error;
};
