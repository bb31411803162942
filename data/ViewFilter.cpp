#include "data/ViewFilter.h"

#include "dataset/ClientDataSet.h"

namespace ViewFilter {

QString command(int item)
{
    switch (item) {
    case 1:
        return QStringLiteral("SELECT * FROM CUSTOMER WHERE SELECT_YN = 'Y' ORDER BY CUST_ID");
    case 2:
        return QStringLiteral(
            "SELECT * FROM CUSTOMER WHERE SELECT_YN <> 'Y' OR SELECT_YN IS NULL ORDER BY CUST_ID");
    default:
        return QStringLiteral("select * from CUSTOMER order by CUST_ID");
    }
}

void show(ds::ClientDataSet& customers, int item)
{
    // Text still in an editor goes into the row first; a refusal stops the switch here.
    customers.updateRecord();
    if (customers.state() == ds::ClientDataSet::State::Edit)
        customers.post();
    customers.close();
    customers.setCommandText(command(item));
    customers.open();
}

} // namespace ViewFilter
