#pragma once

#include <QString>

namespace demodb {

/// Runs Firebird's command-line tools: isql-fb for SQL scripts (connection character set UTF8,
/// stopping at the first error) and gfix for database settings.
///
/// A local path opens the database with the embedded engine: no server and no password.
class FirebirdTools
{
public:
    /// Runs the script file, which creates its own database when database is empty. task says
    /// what the script does, for the error message. Returns what isql-fb printed.
    static QString runScript(const QString& scriptPath, const QString& database, const QString& task);

    /// Switches synchronous ("forced") writes of the database on or off.
    static void setForcedWrites(const QString& database, bool on);

    /// Sets how many pages the database's cache holds, kept in its header.
    static void setPageBuffers(const QString& database, int pages);
};

} // namespace demodb
