#include "data/SelectionTicker.h"

#include "dataset/ClientDataSet.h"

namespace SelectionTicker {
namespace {

const QString kFlag = QStringLiteral("SELECT_YN");
const QString kTicked = QStringLiteral("Y");

} // namespace

bool isTicked(const ds::ClientDataSet& customers, int row)
{
    return customers.text(row, customers.fieldByName(kFlag)).compare(kTicked, Qt::CaseInsensitive) == 0;
}

void tick(ds::ClientDataSet& customers, int row)
{
    customers.setCurrentRow(row);
    customers.edit();
    try {
        customers.fieldByName(kFlag).setAsString(kTicked);
        customers.post();
    } catch (...) {
        // Nothing of this row reached the database: the list shows it as it was.
        customers.cancel();
        throw;
    }
}

} // namespace SelectionTicker
