#pragma once

#include "dataset/Field.h"

#include <QString>
#include <QStringList>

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
/// The customer grid's columns: every field in record order with its width in characters and
/// its title (the field's name where it has no label), one line each as the grid takes them.
QStringList gridColumns();

/// The statement of the list's SQL data set: every customer by customer number.
inline const QString kSelectAll = QStringLiteral("select *  from CUSTOMER order by CUST_ID");

} // namespace CustomerRecord
