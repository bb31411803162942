#pragma once

#include <QString>
#include <QStringList>

namespace demodb {

/// The connection and driver settings files that point the program at a database.
class SettingsFiles
{
public:
    static QString connectionFileName() { return QStringLiteral("dbxconnections.ini"); }
    static QString driverFileName() { return QStringLiteral("dbxdrivers.ini"); }

    /// Those of the two files that already exist in dir.
    static QStringList existing(const QString& dir);

    /// Writes both files into dir; Database names databasePath, which the embedded engine opens.
    /// No password is written: the embedded engine needs none.
    static void write(const QString& dir, const QString& databasePath);
};

} // namespace demodb
