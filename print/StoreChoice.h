#pragma once

namespace dbx {
class SqlQuery;
}
namespace ds {
class ClientDataSet;
}

/// The store's own record, handed to the report previewer beside the customers.
namespace StoreChoice {

/// Fills `record` (26 generic fields, made here when it has none) with the first row of
/// STORE_CHOISE read through `query`, column by column by position. Throws when the query
/// fails or the table has more than 26 columns; what was done before stays.
void fill(ds::ClientDataSet& record, dbx::SqlQuery& query);

} // namespace StoreChoice
