#include "data/SelectionWriter.h"

#include "dataset/ClientDataSet.h"
#include "dbx/SqlQuery.h"

namespace SelectionWriter {

void write(dbx::SqlQuery& query, const ds::ClientDataSet& customers)
{
    const ds::Field& flag = customers.fieldByName(QStringLiteral("SELECT_YN"));
    const ds::Field& memo = customers.fieldByName(QStringLiteral("SMEMO2"));
    // Only what the operator changed in this row is sent: a value another desk stored since the
    // list was loaded is never overwritten with this list's stale copy, and a stored value is
    // never encoded again.
    const bool sendFlag = flag.isChanged();
    const bool sendMemo = memo.isChanged();
    if (!sendFlag && !sendMemo)
        return;
    QString assignments;
    if (sendFlag && sendMemo)
        assignments = QStringLiteral("SELECT_YN = :SELECT_YN,SMEMO2=:SMEMO2");
    else if (sendFlag)
        assignments = QStringLiteral("SELECT_YN = :SELECT_YN");
    else
        assignments = QStringLiteral("SMEMO2=:SMEMO2");
    query.close();
    query.clearSql();
    query.setSql(QStringLiteral("UPDATE CUSTOMER SET %1  WHERE CUST_ID = :CUST_ID ").arg(assignments));
    if (sendMemo)
        query.paramByName(QStringLiteral("SMEMO2")).setAsBlob(memo.asString());
    if (sendFlag)
        query.paramByName(QStringLiteral("SELECT_YN")).setAsString(flag.asString());
    const ds::Field& id = customers.fieldByName(QStringLiteral("CUST_ID"));
    query.paramByName(QStringLiteral("CUST_ID")).setAsString(id.oldAsString().value_or(id.asString()));
    query.execSql();
}

} // namespace SelectionWriter
