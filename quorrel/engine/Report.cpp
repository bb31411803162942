/*
 * Opening throws Error whatever the sources, so callers never receive a null report.
 */
#include "quorrel/engine/Report.h"

namespace quorrel {

std::unique_ptr<Report> Report::open(const Sources& sources)
{
    throw Error(QStringLiteral("%1: templates cannot be read by this build").arg(sources.templatePath));
}

} // namespace quorrel
