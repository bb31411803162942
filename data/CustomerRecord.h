#pragma once

#include "dataset/Field.h"

#include <QString>

#include <vector>

namespace ds {
class ClientDataSet;
}

/// The customer record: the fields of the customer list, in column order.
namespace CustomerRecord {

/// The 65 fields, as the customer list declares them.
const std::vector<ds::Field::Definition>& fields();
/// Declares the fields on the customer list.
void declareFields(ds::ClientDataSet& customers);

/// The statement of the list's SQL data set: every customer by customer number.
inline const QString kSelectAll = QStringLiteral("select *  from CUSTOMER order by CUST_ID");

} // namespace CustomerRecord
