#pragma once

#include "dbx/SqlConnection.h"

#include <QString>
#include <QTemporaryDir>

class TestDatabase;

/// A program folder for a test: the driver library (linked from the build's program folder)
/// and the two settings files pointing at a test database.
class ProgramFolder
{
public:
    explicit ProgramFolder(const TestDatabase& db);

    /// Where the program's connection finds these files: their section, and the per-user
    /// settings that UserSettings writes.
    static dbx::SettingsPlace settingsPlace()
    {
        return {QStringLiteral("Tolmar"), QStringLiteral("Borland"), QStringLiteral("DBExpress")};
    }

    /// Has connection find its settings here, as the program finds them in its own folder.
    void configure(dbx::SqlConnection& connection) const
    {
        connection.setProgramDir(path());
        connection.setSettingsPlace(settingsPlace());
    }

    /// The folder, with its trailing separator.
    QString path() const { return m_dir.path() + QLatin1Char('/'); }

    /// Rewrites dbxconnections.ini for db, with extra lines in its Tolmar section.
    void writeConnection(const TestDatabase& db, const QString& extra = {});
    void writeDrivers(const QString& text) { write(QStringLiteral("dbxdrivers.ini"), text); }
    void write(const QString& name, const QString& text);
    void remove(const QString& name);

private:
    QTemporaryDir m_dir;
};
