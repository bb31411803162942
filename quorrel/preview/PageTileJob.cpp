#include "quorrel/preview/PageTileJob.h"

#include <QPainter>

#include <cmath>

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

QImage PageTileJob::paint(const Report& report, const Request& request)
{
    QImage image(request.size, QImage::Format_RGB32);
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
