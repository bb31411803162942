#pragma once

#include "quorrel/engine/Report.h"

#include <QList>

#include <functional>

class QPagedPaintDevice;
class QPainter;

namespace quorrel {

/// Where the pages of a run go, one after another: a printer, a PDF file, a folder of pictures.
class PageTarget
{
public:
    virtual ~PageTarget() = default;
    /// Starts the next page, which shows page (0-based) of the report, and gives the painter to
    /// paint it with; throws Error.
    virtual QPainter& beginPage(int page) = 0;
    /// The page is painted; throws Error.
    virtual void endPage(int page);
};

/// A paged device (a printer, a PDF writer) with a painter active on it: a new sheet before
/// every page but the first.
class PagedDeviceTarget : public PageTarget
{
public:
    PagedDeviceTarget(QPagedPaintDevice& device, QPainter& painter) : m_device(device), m_painter(painter) {}
    QPainter& beginPage(int page) override;

private:
    QPagedPaintDevice& m_device;
    QPainter& m_painter;
    bool m_started = false;
};

/// The one walk over the pages of printing, PDF export and quorrel-render: paints the listed
/// pages (0-based) of report in the list's order onto target, and tells progress after each.
/// Returns false when progress stopped the run; throws Error when the target fails.
bool paintPages(const Report& report, PageTarget& target, const QList<int>& pages,
                const PaintOptions& options, const PageProgress& progress = {});

} // namespace quorrel
