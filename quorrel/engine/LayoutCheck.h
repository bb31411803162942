#pragma once

#include "quorrel/engine/CheckFindings.h"
#include "quorrel/engine/Report.h"
#include "quorrel/engine/Template.h"

#include <optional>

namespace quorrel {

/// Measures a layout against the post's rules as it prints: every page painted through the
/// report's own paintPage() onto an InkRecorder, each mark given to the element that drew it
/// and to the role of its line. The figures are the glyphs' real ink at the size used after
/// any shrink to fit, at their places on the paper, for every customer; elements that may
/// shrink are measured at their smallest size too. A layout without roles is checked for
/// nothing.
class LayoutCheck
{
public:
    /// Checks report, whose layout is layout (the template it paints). losses, when given, gets
    /// every line the pages leave out or cut, from the same painting (a layout without roles
    /// is then painted for them alone). progress is told after each page and stops the check
    /// by answering false: nothing is found then. Pages are painted pagesPerThread at a time
    /// on a thread of their own, which lets go of its fonts' caches when it ends. Every figure
    /// is kept only when keepFigures says so (a long list has several a customer).
    static std::optional<CheckFindings> run(const Report& report, const Template& layout,
                                            QList<Loss>* losses = nullptr, const PageProgress& progress = {},
                                            int pagesPerThread = 100, bool keepFigures = false);
};

} // namespace quorrel
