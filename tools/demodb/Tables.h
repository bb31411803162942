#pragma once

#include "Column.h"

#include <QString>

#include <span>

namespace demodb {

/// CUSTOMER: the 65 columns the program binds to, then two more that travel with the rows.
std::span<const Column> customerColumns();
/// STORE_CHOISE: 26 columns, the fourteenth a text blob.
std::span<const Column> storeColumns();
/// The one store the demo database describes.
Row storeRow();

/// CREATE TABLE for the columns; primaryKey, when given, becomes NOT NULL and the key.
QString createTableSql(const char* table, std::span<const Column> columns, const char* primaryKey = nullptr);

/// An 8-digit Taiwanese tax number: seven digits and the check digit that makes it valid.
QString taxNumber(int sevenDigits);

} // namespace demodb
