#pragma once

#include <memory>

class QObject;

namespace dbx {
class SqlConnection;
class SqlQuery;
} // namespace dbx
namespace ds {
class ClientDataSet;
class DataSetProvider;
} // namespace ds

/// The customer list: the customer query `SQL_Cust`, its provider `DSP_Cust`, the list
/// `CDS_Cust` they fill and the query `SQLQuery2` that writes the selection back, linked to
/// one connection.
///
/// The list and its provider are components of owner (when there is one) under their designed
/// names, so the owner's other components find them there; they are owned here all the same
/// and go, with the queries, when the customer list goes. The connection and the owner must
/// outlive the customer list.
class CustomerList
{
public:
    explicit CustomerList(dbx::SqlConnection* connection, QObject* owner = nullptr);
    ~CustomerList();
    CustomerList(const CustomerList&) = delete;
    CustomerList& operator=(const CustomerList&) = delete;

    /// `CDS_Cust`, with the customer record's fields; closed until opened. The list installs no
    /// before-post: the owner's hook (the window's `CDS_CustBeforePost`) calls writeSelection().
    ds::ClientDataSet* dataSet() const { return m_dataSet.get(); }
    /// `SQL_Cust`: every customer by customer number.
    dbx::SqlQuery* query() const { return m_query.get(); }
    /// `DSP_Cust`, feeding the list from `SQL_Cust`.
    ds::DataSetProvider* provider() const { return m_provider.get(); }
    /// `SQLQuery2`, the statement of the write-back.
    dbx::SqlQuery* writeBackQuery() const { return m_writeBack.get(); }

    /// Writes the flag and memo of the row being posted to the database: what the owner's
    /// before-post calls.
    void writeSelection();

private:
    // Made in this order and destroyed in the reverse one: the list before the provider it
    // loads from, the provider before its query.
    std::unique_ptr<dbx::SqlQuery> m_query;
    std::unique_ptr<ds::DataSetProvider> m_provider;
    std::unique_ptr<ds::ClientDataSet> m_dataSet;
    std::unique_ptr<dbx::SqlQuery> m_writeBack;
};
