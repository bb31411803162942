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

    /// Writes both files into dir. Database names databasePath, which the embedded engine opens,
    /// or server:databasePath with a server. A connection file holding a password is readable
    /// by its owner only.
    static void write(const QString& dir, const QString& databasePath, const QString& server = {},
                      const QString& password = {});
};

} // namespace demodb
