#pragma once

#include <QString>

namespace ds {
class ClientDataSet;
}

/// The views of the customer list: all, the selected and the unselected customers.
namespace ViewFilter {

/// The command that lists view `item` (0 all, 1 selected, 2 unselected).
QString command(int item);

/// Re-queries the list for a view: a row being edited is posted first (a new row is not, and
/// is dropped with the rest of the list), then the list reopens with the view's command.
/// A failed post leaves the list as it was; a failed re-query leaves it closed.
void show(ds::ClientDataSet& customers, int item);

} // namespace ViewFilter
