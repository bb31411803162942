#pragma once

#include "SettingsFiles.h"

#include <QString>

namespace demodb {

/// Makes the demo database: CUSTOMER with generated customers, STORE_CHOISE with one store,
/// then checks what was stored and, when asked, writes the settings files that name it.
///
/// The database is built under a temporary name beside the target and renamed into place only
/// when it is complete, so a failure leaves neither a half-made file nor a lost old one.
class DemoDatabase
{
public:
    struct Options
    {
        QString databasePath;
        int customerCount = 300;
        quint64 seed = 1;
        QString settingsDir;       // empty: write no settings files
        bool force = false;        // replace an existing database and settings files
        bool settingsOnly = false; // write the settings files for an existing database
        QString server;            // the settings name the database on this server
        QString password;          // the server account's password, for the settings
        bool forUser = false;      // the connection file only, named in this account's settings
    };

    explicit DemoDatabase(Options options);

    /// Does the whole job, printing progress and figures; throws kovrin::Exception on failure.
    void make();

private:
    void checkTargets() const;
    void checkSettingsTargets() const;
    void writeSettings() const;
    SettingsFiles::Which settingsFiles() const;
    void create(const QString& path, const QString& scriptDir);
    QString fillCustomers(const QString& path, const QString& scriptDir);
    void verify(const QString& path, const QString& lastCustomerName, const QString& scriptDir) const;

    Options m_options;
};

} // namespace demodb
