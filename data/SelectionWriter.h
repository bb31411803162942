#pragma once

namespace dbx {
class SqlQuery;
}
namespace ds {
class ClientDataSet;
}

/// Stores the selection flag and memo of the customer row being posted.
namespace SelectionWriter {

/// Writes the current row's SELECT_YN and SMEMO2, those of the two that were changed in this
/// edit, to the database row with its customer number, through `query`, committing on its own;
/// with neither changed nothing is sent. A row loaded from the database is found by the number
/// it was loaded with, so typing over its number never redirects the write.
void write(dbx::SqlQuery& query, const ds::ClientDataSet& customers);

} // namespace SelectionWriter
