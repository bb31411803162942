#pragma once

#include "quorrel/engine/PageLoop.h"
#include "quorrel/engine/Report.h"

#include <QList>

class QPrinter;

namespace quorrel {

/// Sends the pages of a report to a printer, page by page through the engine's page loop.
class ReportPrinter
{
public:
    /// The report's paper and orientation under the printer's own name for it (see
    /// PrinterPaper), the full page, so that the report places everything from the paper's
    /// corner, and the job's name. Call it once the printer is chosen.
    static void prepare(QPrinter& printer, const Report& report);
    /// What the queue and the printer's panel call the job: the layout and its count, such as
    /// "信封(一) 5 筆".
    static QString jobName(const Report& report);

    /// The pages (0-based) that the printer's range means.
    static QList<int> pagesToPrint(const QPrinter& printer, int pageCount, int currentPage);

    /// Prints pages, all copies the printer cannot make itself; false when progress stopped it
    /// (the job is then aborted). Throws Error when the printer cannot be opened.
    static bool print(const Report& report, QPrinter& printer, const QList<int>& pages,
                      const PaintOptions& options, const PageProgress& progress);
};

} // namespace quorrel
