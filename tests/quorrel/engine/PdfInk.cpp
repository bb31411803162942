/*
 * Renders the first page of a PDF to a grey PNG in a temporary folder and counts the dark dots
 * inside a given region.
 */
#include "PdfInk.h"

#include <QImage>
#include <QProcess>
#include <QTemporaryDir>
#include <QtMath>

int darkDots(const QString& pdfPath, const QRectF& mm)
{
    constexpr int dpi = 100;
    QTemporaryDir folder;
    const QString base = folder.filePath(QStringLiteral("page"));
    QProcess process;
    process.start(QStringLiteral("pdftoppm"),
                  {QStringLiteral("-r"), QString::number(dpi), QStringLiteral("-l"), QStringLiteral("1"),
                   QStringLiteral("-gray"), QStringLiteral("-png"), QStringLiteral("-singlefile"), pdfPath,
                   base});
    if (!process.waitForFinished(60000) || process.exitCode() != 0)
        return -1;
    const QImage image = QImage(base + QStringLiteral(".png")).convertToFormat(QImage::Format_Grayscale8);
    if (image.isNull())
        return -1;
    // About 3.94 dots per mm: a region 10 mm from the left and 10 mm wide starts at dot 39 and
    // spans 40.
    const qreal dotsPerMm = dpi / 25.4;
    // Clipping to the image keeps the scan line reads in bounds; a region wholly off the page
    // counts 0.
    const QRect dots = QRect(qFloor(mm.left() * dotsPerMm), qFloor(mm.top() * dotsPerMm),
                             qCeil(mm.width() * dotsPerMm), qCeil(mm.height() * dotsPerMm))
                           .intersected(image.rect());
    int dark = 0;
    for (int y = dots.top(); y <= dots.bottom(); ++y) {
        for (int x = dots.left(); x <= dots.right(); ++x)
            dark += image.constScanLine(y)[x] < 128 ? 1 : 0;
    }
    return dark;
}
