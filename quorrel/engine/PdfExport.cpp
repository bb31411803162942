#include "quorrel/engine/PdfExport.h"

#include "quorrel/engine/PdfUnicodeMap.h"

#include <QFile>
#include <QPainter>
#include <QPdfWriter>
#include <QScopeGuard>

namespace quorrel {

bool exportPdf(const Report& report, const QString& path, const PdfExportOptions& options)
{
    const int pages = report.pageCount();
    const int first = std::clamp(options.firstPage, 0, pages - 1);
    const int last = options.lastPage < 0 ? pages - 1 : std::clamp(options.lastPage, first, pages - 1);
    QList<int> run;
    for (int page = first; page <= last; ++page)
        run << page;
    const QString partial = path + QStringLiteral(".part");
    // The unfinished file goes whatever happens: cancelled, failed or mended into path.
    const auto removePartial = qScopeGuard([&partial] { QFile::remove(partial); });
    {
        QPdfWriter writer(partial);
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
    // The text map is mended on the way from the unfinished file to path, a block at a time,
    // so that a job of a hundred thousand pages takes no more memory than one of ten.
    QFile file(partial);
    if (!file.open(QIODevice::ReadOnly))
        throw Error(QStringLiteral("%1: the PDF file cannot be written (%2)").arg(path, file.errorString()));
    QFile out(path);
    if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate) || !PdfUnicodeMap::correct(file, out) ||
        !out.flush()) {
        const QString reason = out.errorString();
        out.close();
        QFile::remove(path);
        throw Error(QStringLiteral("%1: the PDF file cannot be written (%2)").arg(path, reason));
    }
    return true;
}

} // namespace quorrel
