#include "quorrel/engine/PdfExport.h"

#include "quorrel/engine/OutputFile.h"
#include "quorrel/engine/PdfUnicodeMap.h"

#include <QPainter>
#include <QPdfWriter>
#include <QTemporaryFile>

namespace quorrel {

bool exportPdf(const Report& report, const QString& path, const PdfExportOptions& options)
{
    const int pages = report.pageCount();
    const int first = std::clamp(options.firstPage, 0, pages - 1);
    const int last = options.lastPage < 0 ? pages - 1 : std::clamp(options.lastPage, first, pages - 1);
    QList<int> run;
    for (int page = first; page <= last; ++page)
        run << page;
    // The PDF is first made in a temporary file, whose character map is mended on its way to the
    // output; a cancelled or failed run leaves no file behind.
    QTemporaryFile unfinished;
    const auto cannotWrite = [&path](const QString& reason) {
        return Error(QStringLiteral("%1: the PDF file cannot be written (%2)").arg(path, reason));
    };
    if (!unfinished.open())
        throw cannotWrite(unfinished.errorString());
    {
        QPdfWriter writer(&unfinished);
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
    // The text map is mended on the way from the unfinished PDF to the output, a block at a
    // time, so that a job of a hundred thousand pages takes no more memory than one of ten.
    if (unfinished.error() != QFileDevice::NoError || !unfinished.flush() || !unfinished.seek(0))
        throw cannotWrite(unfinished.errorString());
    OutputFile output(path, QStringLiteral("PDF file"));
    bool stopped = false;
    const auto finishing = [&options, &stopped](qint64 done, qint64 total) {
        stopped = options.finishing && !options.finishing(done, total);
        return !stopped;
    };
    if (!PdfUnicodeMap::correct(unfinished, output.device(), finishing)) {
        if (stopped)
            return false; // the output removes its unfinished file
        throw output.failure(output.device().errorString());
    }
    output.finish();
    return true;
}

} // namespace quorrel
