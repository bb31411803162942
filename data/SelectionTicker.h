#pragma once

namespace ds {
class ClientDataSet;
}

/// Ticks customers of the list one at a time, as a click on a row's check box and leaving the
/// row does: the list's own post writes each one back, one statement per row, committing on
/// its own.
namespace SelectionTicker {

/// Whether the row reads as ticked, as its check box shows it ("Y" in any case).
bool isTicked(const ds::ClientDataSet& customers, int row);

/// Makes `row` current, which posts the row being left as any move does (a refused post stops
/// here), then ticks it and posts it at once. When that row cannot be written its tick is
/// dropped again and the failure is thrown.
void tick(ds::ClientDataSet& customers, int row);

} // namespace SelectionTicker
