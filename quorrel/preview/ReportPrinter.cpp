/*
 * Readies a printer for a report, turns its print range into page indexes and paints those pages
 * as one job. The caller runs prepare() first, since the painter opens the job with the paper and
 * name set by then. The list from pagesToPrint() is what print() takes.
 */
#include "quorrel/preview/ReportPrinter.h"

#include "quorrel/engine/ProcessMemory.h"
#include "quorrel/preview/PrinterPaper.h"

#include <QPainter>
#include <QPrinter>

#include <algorithm>

namespace quorrel {

void ReportPrinter::prepare(QPrinter& printer, const Report& report)
{
    PrinterPaper::apply(printer, report.pageLayout());
    printer.setDocName(jobName(report));
}

QString ReportPrinter::jobName(const Report& report)
{
    if (!report.hasCustomerData())
        return report.title();
    return QStringLiteral("%1 %2 筆").arg(report.title()).arg(report.recordCount());
}

QList<int> ReportPrinter::pagesToPrint(const QPrinter& printer, int pageCount, int currentPage)
{
    QList<int> pages;
    int first = 0;
    int last = pageCount - 1;
    switch (printer.printRange()) {
    case QPrinter::PageRange:
        // The printer counts pages from 1, the list from 0. With 10 pages, a range of 3 to 20 is
        // cut to indexes 2 to 9.
        first = std::max(0, printer.fromPage() - 1);
        last = std::min(pageCount - 1, printer.toPage() - 1);
        break;
    case QPrinter::CurrentPage:
        first = last = std::clamp(currentPage, 0, pageCount - 1);
        break;
    case QPrinter::AllPages:
    case QPrinter::Selection:
        break;
    }
    for (int page = first; page <= last; ++page)
        pages.append(page);
    return pages;
}

bool ReportPrinter::print(const Report& report, QPrinter& printer, const QList<int>& pages,
                          const PaintOptions& options, const PageProgress& progress)
{
    const ProcessMemory::WholeJob memory;
    QList<int> all;
    // Where the printer makes its copies itself, it is told their number; otherwise we repeat.
    const int copies = printer.supportsMultipleCopies() ? 1 : std::max(1, printer.copyCount());
    // Whole sets are repeated, so copies come out collated: pages 0 and 1 in two copies become 0,
    // 1, 0, 1.
    for (int copy = 0; copy < copies; ++copy)
        all += pages;
    QPainter painter;
    if (!painter.begin(&printer)) {
        const QString where =
            printer.outputFormat() == QPrinter::PdfFormat ? printer.outputFileName() : printer.printerName();
        throw Error(QStringLiteral("無法開始列印到 %1。").arg(where));
    }
    PagedDeviceTarget target(printer, painter);
    if (!paintPages(report, target, all, options, progress)) {
        // The abort comes before end(), which would otherwise finish the job and let the pages
        // already painted go out.
        printer.abort();
        painter.end();
        return false;
    }
    painter.end();
    return true;
}

} // namespace quorrel
