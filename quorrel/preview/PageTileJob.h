#pragma once

#include "quorrel/engine/Report.h"
#include "quorrel/preview/TileCache.h"

#include <QImage>
#include <QPoint>
#include <QRunnable>
#include <QSize>

#include <functional>

namespace quorrel {

/// Paints one tile of one page into an image on a worker thread and hands the image to
/// deliver (which must pass it back to the thread that wants it).
class PageTileJob : public QRunnable
{
public:
    struct Request
    {
        TileKey key;
        QPoint origin;         ///< the tile's top-left corner on the page, in device pixels
        QSize size;            ///< in device pixels
        qreal pixelsPerMm = 1; ///< device pixels
        qreal devicePixelRatio = 1;
        PaintOptions options;
    };

    PageTileJob(const Report& report, const Request& request, std::function<void(const QImage&)> deliver);
    void run() override;

    /// The tile's picture; also used on the calling thread where no worker is wanted.
    static QImage paint(const Report& report, const Request& request);

private:
    const Report& m_report;
    Request m_request;
    std::function<void(const QImage&)> m_deliver;
};

} // namespace quorrel
