#pragma once

#include <QString>

/// Database files that a benchmark makes beside the demo database, with its permissions and
/// group, so that a server that opens the demo database opens them too. Names never start with a
/// dot: Firebird reads a leading ".." of a file name as the parent folder.
namespace DatabaseFiles {

/// A copy of database named "<name>-<suffix>.fdb" beside it, replacing an older one.
QString copyBeside(const QString& database, const QString& suffix);

/// A demo database without customers named "<name>-<suffix>.fdb" beside database, made with the
/// demo database tool at demodbTool.
QString withoutCustomersBeside(const QString& database, const QString& suffix, const QString& demodbTool);

} // namespace DatabaseFiles
