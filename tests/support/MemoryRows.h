#pragma once

#include "dataset/MemoryTable.h"

#include <QString>
#include <QStringList>

#include <memory>

namespace ds {
class ClientDataSet;
}

/// Tables in memory that stand for the test databases' tables, so that tests of the data set,
/// the grid and saving fill a data set without a database.
namespace MemoryRows {

/// The driver's columns of a table as made by a CREATE TABLE of a BIG_5 database (a text of n
/// characters holds 2n bytes) with columns of the kinds the test tables use.
std::vector<dbx::driver::Column> columnsOf(const QString& createTable);

/// CUSTOMER as CustomerTables::fiveCustomers() makes it, in CUST_ID order: C001..C005 with the
/// flags Y, NULL, N, empty and y (C001 has the memo "老客戶"), each row as
/// CustomerTables::insertCustomer() fills it.
std::unique_ptr<ds::MemoryTable> fiveCustomers();

/// Every column (name, kind, size, scale) and every cell (its bytes as hex, or <null>) of an
/// open data set, one line each, to compare two data sets exactly.
QStringList dump(const ds::ClientDataSet& dataSet);

} // namespace MemoryRows
