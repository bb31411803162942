#pragma once

#include "quorrel/engine/PageLoop.h"
#include "quorrel/engine/PdfUnicodeMap.h"
#include "quorrel/engine/Report.h"

namespace quorrel {

struct PdfExportOptions
{
    int firstPage = 0;                  ///< 0-based
    int lastPage = -1;                  ///< inclusive; -1 for the last page
    PaintOptions paint{false, {}, 1.0}; ///< a PDF is for printing: no guides
    PageProgress progress;
    /// Told, after the last page, how far the file is written (bytes of all); false stops.
    PdfUnicodeMap::Progress finishing;
};

/// Writes pages of report to a PDF file through QPdfWriter, page by page, fonts embedded, with
/// the text searchable. Returns false when cancelled (no file is left behind); throws Error
/// when the file cannot be written.
bool exportPdf(const Report& report, const QString& path, const PdfExportOptions& options = {});

} // namespace quorrel
