#pragma once

#include "quorrel/engine/PageLoop.h"

#include <QImage>
#include <QPainter>
#include <QString>

namespace quorrel {

/// Pages as PNG pictures in a folder, one a page, named by the page's number: page-0001.png, ...
class PictureFolder : public PageTarget
{
public:
    /// Pictures of paper (points) at dpi dots an inch into folder, which must exist.
    PictureFolder(const QString& folder, const QSizeF& paper, int dpi);

    QPainter& beginPage(int page) override;
    /// Saves the picture; throws Error naming the file when it cannot be written.
    void endPage(int page) override;

private:
    QString m_folder;
    QSize m_pixels;
    int m_dotsPerMeter;
    QImage m_image;
    QPainter m_painter; ///< after m_image, so that it ends first
};

} // namespace quorrel
