#pragma once

#include "quorrel/engine/PageLoop.h"
#include "quorrel/engine/PdfUnicodeMap.h"
#include "quorrel/engine/Report.h"

#include <QString>

namespace quorrel {

/// The window's export of a report to a PDF file.
class PreviewExport
{
public:
    /// Every page of report into fileName (without guides); false when progress, or finishing
    /// while the file is written after the last page, stopped it, and the unfinished file is
    /// then removed. Throws Error when the file cannot be written.
    static bool writePdf(const Report& report, const QString& fileName, const PageProgress& progress,
                         const PdfUnicodeMap::Progress& finishing = {});

    /// A file name from the layout's title and the day, e.g. "郵遞標籤-20261215.pdf".
    static QString defaultFileName(const Report& report, const QDate& day);
};

} // namespace quorrel
