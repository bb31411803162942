#pragma once

#include <vector>

class QWidget;

namespace ds {
class ClientDataSet;
}

/// Ticks a list of customers one by one through the click's write-back, with a progress
/// dialog that can stop between rows.
namespace MatchTicker {

struct Outcome
{
    enum class End { Done, Stopped, Failed };
    End end = End::Done;
    int ticked = 0; ///< rows ticked and written before the end
};

/// Ticks each of rows (rows of customers that are not ticked yet) in order. The first row that
/// cannot be written stops it: its failure is shown, with how many were ticked before.
Outcome tick(QWidget* parent, ds::ClientDataSet& customers, const std::vector<int>& rows);

} // namespace MatchTicker
