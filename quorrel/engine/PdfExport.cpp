#include "quorrel/engine/PdfExport.h"

#include "quorrel/engine/OutputFile.h"
#include "quorrel/engine/PdfUnicodeMap.h"

#include <QBuffer>
#include <QPainter>
#include <QPdfWriter>

namespace quorrel {

bool exportPdf(const Report& report, const QString& path, const PdfExportOptions& options)
{
    const int pages = report.pageCount();
    const int first = std::clamp(options.firstPage, 0, pages - 1);
    const int last = options.lastPage < 0 ? pages - 1 : std::clamp(options.lastPage, first, pages - 1);
    QList<int> run;
    for (int page = first; page <= last; ++page)
        run << page;
    // The PDF is made in memory: its character map is mended before anything reaches the disk,
    // and a cancelled or failed run leaves no file behind.
    QBuffer pdf;
    pdf.open(QIODevice::WriteOnly);
    {
        QPdfWriter writer(&pdf);
        writer.setPageLayout(report.pageLayout());
        writer.setTitle(report.title());
        writer.setCreator(QStringLiteral("quorrel"));
        writer.setResolution(1200);
        QPainter painter;
        if (!painter.begin(&writer))
            throw Error(QStringLiteral("%1: the PDF file cannot be written").arg(path));
        PagedDeviceTarget target(writer, painter);
        if (!paintPages(report, target, run, options.paint, options.progress))
            return false;
        if (!painter.end())
            throw Error(QStringLiteral("%1: the PDF file cannot be written").arg(path));
    }
    OutputFile::write(path, PdfUnicodeMap::correct(pdf.data()), QStringLiteral("PDF file"));
    return true;
}

} // namespace quorrel
