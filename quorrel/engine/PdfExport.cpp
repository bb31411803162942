#include "quorrel/engine/PdfExport.h"

#include "quorrel/engine/PdfUnicodeMap.h"

#include <QFile>
#include <QPainter>
#include <QPdfWriter>

namespace quorrel {

bool exportPdf(const Report& report, const QString& path, const PdfExportOptions& options)
{
    const int pages = report.pageCount();
    const int first = std::clamp(options.firstPage, 0, pages - 1);
    const int last = options.lastPage < 0 ? pages - 1 : std::clamp(options.lastPage, first, pages - 1);
    const QString partial = path + QStringLiteral(".part");
    {
        QPdfWriter writer(partial);
        writer.setPageLayout(report.pageLayout());
        writer.setTitle(report.title());
        writer.setCreator(QStringLiteral("quorrel"));
        writer.setResolution(1200);
        QPainter painter;
        if (!painter.begin(&writer))
            throw Error(QStringLiteral("%1: the PDF file cannot be written").arg(path));
        for (int page = first; page <= last; ++page) {
            if (page > first)
                writer.newPage();
            report.paintPage(painter, page, options.paint);
            if (options.progress && !options.progress(page - first + 1, last - first + 1)) {
                painter.end();
                QFile::remove(partial);
                return false;
            }
        }
        if (!painter.end())
            throw Error(QStringLiteral("%1: the PDF file cannot be written").arg(path));
    }
    QFile file(partial);
    if (!file.open(QIODevice::ReadOnly)) {
        QFile::remove(partial);
        throw Error(QStringLiteral("%1: the PDF file cannot be written (%2)").arg(path, file.errorString()));
    }
    const QByteArray pdf = PdfUnicodeMap::correct(file.readAll());
    file.close();
    QFile::remove(partial);
    QFile out(path);
    if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate) || out.write(pdf) != pdf.size() ||
        !out.flush()) {
        const QString reason = out.errorString();
        out.close();
        QFile::remove(path);
        throw Error(QStringLiteral("%1: the PDF file cannot be written (%2)").arg(path, reason));
    }
    return true;
}

} // namespace quorrel
