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

    /// Both files, or the connection file alone (the driver file of the program folder serves).
    enum class Which { Both, ConnectionOnly };

    /// Those of the files that already exist in dir.
    static QStringList existing(const QString& dir, Which which = Which::Both);

    /// Writes the files into dir. Database names databasePath, which the embedded engine opens,
    /// or server:databasePath with a server. A connection file holding a password is readable
    /// by its owner only.
    static void write(const QString& dir, const QString& databasePath, const QString& server = {},
                      const QString& password = {}, Which which = Which::Both);

    /// Names connectionFile in this account's own settings ("Connection Registry File"), which
    /// the program reads before the file of its program folder; returns the settings' file.
    static QString registerForUser(const QString& connectionFile);
};

} // namespace demodb
