#include "quorrel/preview/PageTileJob.h"

#include <QPainter>

#include <algorithm>
#include <cmath>

#include <sys/mman.h>

namespace quorrel {

PageTileJob::PageTileJob(const Report& report, const Request& request,
                         std::function<void(const QImage&)> deliver)
    : m_report(report), m_request(request), m_deliver(std::move(deliver))
{
    setAutoDelete(true);
}

void PageTileJob::run()
{
    m_deliver(paint(m_report, m_request));
}

namespace {

/// A picture whose pixels come straight from the system and go back to it with the last copy:
/// tiles are large, many and short-lived, and the allocator would keep the freed ones for the
/// painting thread alone.
QImage imageFromSystem(const QSize& size)
{
    const qsizetype bytesPerLine = qsizetype(size.width()) * 4;
    const std::size_t bytes = std::size_t(bytesPerLine) * std::size_t(std::max(0, size.height()));
    void* pixels = bytes == 0
                       ? MAP_FAILED
                       : mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (pixels == MAP_FAILED)
        return QImage(size, QImage::Format_RGB32);
    struct Mapping
    {
        void* pixels;
        std::size_t bytes;
    };
    return QImage(
        static_cast<uchar*>(pixels), size.width(), size.height(), bytesPerLine, QImage::Format_RGB32,
        [](void* mapping) {
            const auto* m = static_cast<Mapping*>(mapping);
            munmap(m->pixels, m->bytes);
            delete m;
        },
        new Mapping{pixels, bytes});
}

} // namespace

QImage PageTileJob::paint(const Report& report, const Request& request)
{
    QImage image = imageFromSystem(request.size);
    image.fill(Qt::white);
    // The report takes its scale from the device's resolution.
    const int dotsPerMeter = int(std::lround(request.pixelsPerMm * 1000.0));
    image.setDotsPerMeterX(dotsPerMeter);
    image.setDotsPerMeterY(dotsPerMeter);
    {
        QPainter painter(&image);
        painter.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing |
                               QPainter::SmoothPixmapTransform);
        painter.translate(-request.origin);
        try {
            report.paintPage(painter, request.key.page, request.options);
        } catch (const std::exception& e) {
            // A page that cannot be painted says so in place of its content.
            painter.resetTransform();
            painter.setPen(Qt::red);
            painter.drawText(image.rect(), Qt::AlignCenter | Qt::TextWordWrap, QString::fromUtf8(e.what()));
        }
    }
    image.setDevicePixelRatio(request.devicePixelRatio);
    return image;
}

} // namespace quorrel
