#pragma once

#include <QString>

namespace demodb {

/// Runs SQL scripts with isql-fb, the Firebird command-line tool, with connection character
/// set UTF8 and stopping at the first error.
///
/// A local path opens the database with the embedded engine: no server and no password.
class Isql
{
public:
    /// Runs the script file, which creates its own database when database is empty. task says
    /// what the script does, for the error message. Returns what isql-fb printed.
    static QString runFile(const QString& scriptPath, const QString& database, const QString& task);
};

} // namespace demodb
