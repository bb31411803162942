#include "data/SelectionWriter.h"

#include "dataset/ClientDataSet.h"
#include "dbx/SqlQuery.h"

namespace SelectionWriter {

void write(dbx::SqlQuery& query, const ds::ClientDataSet& customers)
{
    query.close();
    query.clearSql();
    query.setSql(QStringLiteral(
        "UPDATE CUSTOMER SET SELECT_YN = :SELECT_YN,SMEMO2=:SMEMO2  WHERE CUST_ID = :CUST_ID "));
    query.paramByName(QStringLiteral("SMEMO2"))
        .setAsBlob(customers.fieldByName(QStringLiteral("SMEMO2")).asString());
    query.paramByName(QStringLiteral("SELECT_YN"))
        .setAsString(customers.fieldByName(QStringLiteral("SELECT_YN")).asString());
    const ds::Field& id = customers.fieldByName(QStringLiteral("CUST_ID"));
    query.paramByName(QStringLiteral("CUST_ID")).setAsString(id.oldAsString().value_or(id.asString()));
    query.execSql();
}

} // namespace SelectionWriter
