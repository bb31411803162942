#pragma once

#include "quorrel/engine/Report.h"

class QTextStream;

namespace quorrel {

/// quorrel-render --check: the layout check of a template with its data, one line a rule
/// broken, in the template errors' style (file: element: rule: found, needed).
class CheckCommand
{
public:
    /// Returns RenderCommand's exit code: Success when every rule holds, RuleBroken when one
    /// does not, BadInput when the files cannot be read. figures: every measured figure too.
    static int run(const Report::Sources& sources, bool figures, QTextStream& output, QTextStream& errors);
};

} // namespace quorrel
