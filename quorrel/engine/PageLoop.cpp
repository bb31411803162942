/*
 * Walks a list of pages, each begun on the target, painted by the report, then ended.
 */
#include "quorrel/engine/PageLoop.h"

#include <QPagedPaintDevice>

namespace quorrel {

void PageTarget::endPage(int /*page*/) {}

QPainter& PagedDeviceTarget::beginPage(int page)
{
    // The device already stands on its first sheet; newPage() there would leave a blank one.
    if (m_started && !m_device.newPage())
        throw Error(QStringLiteral("無法開始第 %1 頁。").arg(page + 1));
    m_started = true;
    return m_painter;
}

bool paintPages(const Report& report, PageTarget& target, const QList<int>& pages,
                const PaintOptions& options, const PageProgress& progress)
{
    const int total = int(pages.size());
    for (int i = 0; i < total; ++i) {
        const int page = pages.at(i);
        report.paintPage(target.beginPage(page), page, options);
        target.endPage(page);
        // Stopping after the last page still returns false, though all are painted.
        if (progress && !progress(i + 1, total))
            return false;
    }
    return true;
}

} // namespace quorrel
