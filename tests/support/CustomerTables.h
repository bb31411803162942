#pragma once

#include <QString>
#include <QStringList>

/// SQL that makes the program's tables for tests.
namespace CustomerTables {

/// CUSTOMER with its 65 columns in record order, then two further columns (LAST_VISIT DATE,
/// POINTS INTEGER).
QString createCustomer();

/// One customer row: the given key, name, flag and memo (a null QString gives NULL); every
/// other column gets a plausible value.
QString insertCustomer(const QString& id, const QString& name, const QString& flag = {},
                       const QString& memo = {});

/// STORE_CHOISE with `columns` columns, the 14th (when there is one) a text blob, the rest
/// VARCHAR(60), and the given rows of values (each a list of column values; a null QString
/// gives NULL).
QString createStoreChoice(int columns, const QList<QStringList>& rows);

/// A trigger that makes the database refuse any write of the memo "refuse me", as a server
/// refuses a statement.
QString refuseMemoTrigger();

/// CUSTOMER with five customers C001..C005 whose flags are, in order, Y, NULL, N, empty and
/// lower-case y (C001 has the memo "老客戶"), and the refusing trigger.
QString fiveCustomers();

/// A quoted SQL literal, or NULL for a null QString.
QString literal(const QString& value);

} // namespace CustomerTables
