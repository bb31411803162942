#include "quorrel/preview/PreviewExport.h"

#include "quorrel/engine/PdfExport.h"
#include "quorrel/engine/ProcessMemory.h"

#include <QDate>
#include <QRegularExpression>

namespace quorrel {

bool PreviewExport::writePdf(const Report& report, const QString& fileName, const PageProgress& progress,
                             const PdfUnicodeMap::Progress& finishing)
{
    // The engine's writer also mends the PDF's character map, so exported Chinese text can be
    // searched and copied.
    const ProcessMemory::WholeJob memory;
    PdfExportOptions options;
    options.progress = progress;
    options.finishing = finishing;
    return exportPdf(report, fileName, options);
}

QString PreviewExport::defaultFileName(const Report& report, const QDate& day)
{
    QString title = report.title().trimmed();
    // Characters that no file name may hold on the systems a PDF is sent to.
    title.replace(QRegularExpression(QStringLiteral("[\\\\/:*?\"<>|\\x00-\\x1f]")), QStringLiteral("_"));
    if (title.isEmpty())
        title = QStringLiteral("報表");
    return title + QLatin1Char('-') + day.toString(QStringLiteral("yyyyMMdd")) + QStringLiteral(".pdf");
}

} // namespace quorrel
