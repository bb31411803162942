/*
 * Gives the page loop a fresh white image for each page and saves it as a numbered PNG when the
 * page ends.
 */
#include "PictureFolder.h"

#include "quorrel/engine/OutputFile.h"

#include <QBuffer>
#include <QDir>

namespace quorrel {

// Paper comes in points, 72 to the inch: 595 x 842 at 150 dpi makes 1240 x 1754 pixels, at 5906
// dots a metre.
PictureFolder::PictureFolder(const QString& folder, const QSizeF& paper, int dpi)
    : m_folder(folder), m_pixels(qRound(paper.width() / 72.0 * dpi), qRound(paper.height() / 72.0 * dpi)),
      m_dotsPerMeter(qRound(dpi / 0.0254))
{}

QPainter& PictureFolder::beginPage(int /*page*/)
{
    m_image = QImage(m_pixels, QImage::Format_RGB32);
    m_image.setDotsPerMeterX(m_dotsPerMeter);
    m_image.setDotsPerMeterY(m_dotsPerMeter);
    m_image.fill(Qt::white);
    m_painter.begin(&m_image);
    return m_painter;
}

void PictureFolder::endPage(int page)
{
    // The painter must let go of the image before it is saved and before beginPage() replaces it.
    m_painter.end();
    const QString file =
        QDir(m_folder).filePath(QStringLiteral("page-%1.png").arg(page + 1, 4, 10, QLatin1Char('0')));
    QBuffer png;
    png.open(QIODevice::WriteOnly);
    if (!m_image.save(&png, "PNG"))
        throw Error(QStringLiteral("%1: the picture cannot be made").arg(file));
    OutputFile::write(file, png.data(), QStringLiteral("picture"));
}

} // namespace quorrel
