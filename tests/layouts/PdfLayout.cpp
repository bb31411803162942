/*
 * Reads a PDF through poppler's command line tools and turns the answers into millimetres from the
 * top left corner. The constructor runs pdftotext once and keeps page sizes and lines with their
 * words; the text queries then only filter and sort that list. Ink is measured separately:
 * inkHeight asks inkBox, which scans the dark pixels of a page that pageImage renders with
 * pdftoppm on first use and caches. Pages are numbered from 0 throughout.
 */
#include "PdfLayout.h"

#include <QImage>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

namespace {

// A PDF point is 1/72 inch, so 72 points make 25.4 mm.
constexpr qreal MmPerPoint = 25.4 / 72.0;

QString unescaped(QString text)
{
    // The ampersand comes last: "&amp;lt;" must end as the text "&lt;", and replacing "&amp;"
    // first would turn it into "<".
    text.replace(QLatin1String("&lt;"), QLatin1String("<"));
    text.replace(QLatin1String("&gt;"), QLatin1String(">"));
    text.replace(QLatin1String("&quot;"), QLatin1String("\""));
    text.replace(QLatin1String("&apos;"), QLatin1String("'"));
    text.replace(QLatin1String("&amp;"), QLatin1String("&"));
    return text;
}

QRectF boxOf(const QRegularExpressionMatch& match, int first)
{
    // Four groups in a row hold xMin, yMin, xMax and yMax: two corners, not a corner and a size.
    return QRectF(
        QPointF(match.captured(first).toDouble(), match.captured(first + 1).toDouble()) * MmPerPoint,
        QPointF(match.captured(first + 2).toDouble(), match.captured(first + 3).toDouble()) * MmPerPoint);
}

} // namespace

QString PdfLayout::Line::text() const
{
    QString joined;
    for (const Word& word : words)
        joined += word.text;
    return joined;
}

PdfLayout::PdfLayout(const QString& path, int inkDpi) : m_path(path), m_inkDpi(inkDpi)
{
    QProcess process;
    process.start(QStringLiteral("pdftotext"), {QStringLiteral("-bbox-layout"), path, QStringLiteral("-")});
    // A program that could not be started also makes waitForFinished return false, so a missing
    // poppler ends here with an error and no pages.
    if (!process.waitForFinished(60000) || process.exitStatus() != QProcess::NormalExit ||
        process.exitCode() != 0) {
        m_error =
            QStringLiteral("pdftotext -bbox-layout %1 failed: %2 %3")
                .arg(path, process.errorString(), QString::fromLocal8Bit(process.readAllStandardError()));
        return;
    }
    const QString html = QString::fromUtf8(process.readAllStandardOutput());
    // Each number is one capture group, which fixes the numbering used below: 1-2 page size, 3-6
    // line box, 7-10 word box, 11 word text.
    static const QString number = QStringLiteral("\"([-\\d.]+)\"");
    static const QRegularExpression tag(
        QStringLiteral("<page width=%1 height=%1>|<line xMin=%1 yMin=%1 xMax=%1 yMax=%1>|"
                       "<word xMin=%1 yMin=%1 xMax=%1 yMax=%1>([^<]*)</word>")
            .arg(number));
    auto it = tag.globalMatch(html);
    while (it.hasNext()) {
        const QRegularExpressionMatch match = it.next();
        // Groups of the alternatives that did not match are empty, so the first group of each
        // tells which tag was found.
        if (!match.captured(1).isEmpty()) {
            m_pageSizes << QSizeF(match.captured(1).toDouble(), match.captured(2).toDouble()) * MmPerPoint;
        } else if (!match.captured(3).isEmpty()) {
            Line line;
            // A page's tag comes before its lines, so the last page read is the line's page.
            line.page = int(m_pageSizes.size()) - 1;
            line.mm = boxOf(match, 3);
            m_lines << line;
        } else if (!m_lines.isEmpty()) {
            // Words follow the line they belong to; one found before any line is dropped.
            m_lines.last().words << Word{unescaped(match.captured(11)), boxOf(match, 7)};
        }
    }
}

QList<PdfLayout::Line> PdfLayout::linesOf(int page) const
{
    QList<Line> result;
    for (const Line& line : m_lines) {
        if (line.page == page)
            result << line;
    }
    // Tops within 0.5 mm count as one row: 10.0 and 10.3 are ordered by their left edges, 10.0 and
    // 10.6 by their tops.
    std::stable_sort(result.begin(), result.end(), [](const Line& a, const Line& b) {
        return a.mm.top() < b.mm.top() - 0.5 ||
               (std::abs(a.mm.top() - b.mm.top()) <= 0.5 && a.mm.left() < b.mm.left());
    });
    return result;
}

QList<PdfLayout::Word> PdfLayout::wordsOf(int page) const
{
    QList<Word> result;
    for (const Line& line : m_lines) {
        if (line.page == page)
            result << line.words;
    }
    return result;
}

QString PdfLayout::textIn(int page, const QRectF& region) const
{
    QString text;
    for (const Line& line : linesOf(page)) {
        // The centre decides for the whole line, so text that sticks out of the region is still
        // taken complete.
        if (region.contains(line.mm.center()))
            text += line.text();
    }
    return text;
}

QList<PdfLayout::Line> PdfLayout::linesContaining(int page, const QString& text) const
{
    QList<Line> result;
    for (const Line& line : linesOf(page)) {
        if (line.text().contains(text))
            result << line;
    }
    return result;
}

QImage PdfLayout::pageImage(int page) const
{
    auto found = m_pageImages.find(page);
    if (found != m_pageImages.end())
        return found->second;
    QTemporaryDir folder;
    const QString base = folder.filePath(QStringLiteral("page"));
    QProcess process;
    // pdftoppm counts pages from 1, and with -singlefile it adds only ".png" to the base name.
    process.start(QStringLiteral("pdftoppm"),
                  {QStringLiteral("-r"), QString::number(m_inkDpi), QStringLiteral("-f"),
                   QString::number(page + 1), QStringLiteral("-l"), QString::number(page + 1),
                   QStringLiteral("-gray"), QStringLiteral("-png"), QStringLiteral("-singlefile"), m_path,
                   base});
    QImage image;
    if (process.waitForFinished(120000) && process.exitCode() == 0)
        image = QImage(base + QStringLiteral(".png")).convertToFormat(QImage::Format_Grayscale8);
    // The pixels are in memory by now, so the temporary folder may go on return. A null image from
    // a failed run is cached as well and not tried again.
    m_pageImages[page] = image;
    return image;
}

QRectF PdfLayout::inkBox(int page, const QRectF& region) const
{
    const QImage image = pageImage(page);
    const qreal dotsPerMm = m_inkDpi / 25.4;
    // Rounded outwards to whole pixels, then clipped, so that the scan below stays inside the
    // image's rows; a null image leaves nothing to scan.
    const QRect pixels = QRect(qFloor(region.left() * dotsPerMm), qFloor(region.top() * dotsPerMm),
                               qCeil(region.width() * dotsPerMm), qCeil(region.height() * dotsPerMm))
                             .intersected(image.rect());
    // top stays -1 until ink is found; left starts beyond the right edge so that the first dark
    // pixel lowers it.
    int top = -1, bottom = -1, left = pixels.right() + 1, right = -1;
    for (int y = pixels.top(); y <= pixels.bottom(); ++y) {
        const uchar* row = image.constScanLine(y);
        for (int x = pixels.left(); x <= pixels.right(); ++x) {
            if (row[x] < 128) { // the ink, not its anti-aliased fringe
                top = top < 0 ? y : top;
                bottom = y;
                left = std::min(left, x);
                right = std::max(right, x);
            }
        }
    }
    if (top < 0)
        return {};
    // Both end pixels belong to the ink, hence the + 1: rows 10 to 12 are 3 pixels, 0.254 mm at
    // 300 dpi.
    return QRectF(left / dotsPerMm, top / dotsPerMm, (right - left + 1) / dotsPerMm,
                  (bottom - top + 1) / dotsPerMm);
}

qreal PdfLayout::inkHeight(int page, const QRectF& region) const
{
    const QRectF ink = inkBox(page, region);
    return ink.isEmpty() ? -1 : ink.height();
}
