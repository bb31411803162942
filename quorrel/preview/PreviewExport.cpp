#include "quorrel/preview/PreviewExport.h"

#include <QDate>
#include <QDir>
#include <QFile>
#include <QPainter>
#include <QPdfWriter>
#include <QRegularExpression>

namespace quorrel {

bool PreviewExport::writePdf(const Report& report, const QString& fileName,
                             const ReportPrinter::Progress& progress)
{
    bool finished = false;
    {
        QPdfWriter writer(fileName);
        QPageLayout layout = report.pageLayout();
        // The report places everything from the paper's corner: no margin may move the origin.
        layout.setMinimumMargins(QMarginsF());
        layout.setMargins(QMarginsF());
        writer.setPageLayout(layout);
        writer.setResolution(1200);
        writer.setTitle(report.title());
        writer.setCreator(QStringLiteral("kovrin"));
        QPainter painter;
        if (!painter.begin(&writer))
            throw Error(QStringLiteral("無法寫入 PDF 檔 %1。").arg(QDir::toNativeSeparators(fileName)));
        QList<int> pages;
        for (int page = 0; page < report.pageCount(); ++page)
            pages.append(page);
        PaintOptions options;
        options.guides = false;
        finished = ReportPrinter::paintPages(report, writer, painter, pages, options, progress);
        painter.end();
    }
    if (!finished)
        QFile::remove(fileName);
    return finished;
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
