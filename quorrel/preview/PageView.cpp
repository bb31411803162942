/*
 * Shows a report's pages in one scrolling column and paints them as tiles on a background thread.
 * Scrolling, zooming and report changes lead to scheduleRenders(), which starts a job for a
 * missing tile; the job's image comes back through tileReady() on the window's thread, goes into
 * the cache and triggers the next job. paintEvent() draws only what the cache holds. relayout()
 * keeps scale, scroll ranges and cache budget in step, and a generation number tells current
 * images from outdated ones. The report may change only inside changeReport(), which first stops
 * the painting.
 */
#include "quorrel/preview/PageView.h"

#include "quorrel/preview/PageTileJob.h"

#include <QPaintEvent>
#include <QPainter>
#include <QScrollBar>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>

namespace quorrel {
namespace {

constexpr int kGap = 16;    // logical pixels around and between pages
constexpr int kTile = 1024; // device pixels
// In bytes: room for three full tiles, as 1024 × 1024 × 4 bytes is 4 MiB. relayout() raises it for
// large views.
constexpr qsizetype kCacheBudget = 12 * 1024 * 1024;

} // namespace

PageView::PageView(QWidget* parent) : QAbstractScrollArea(parent), m_cache(kCacheBudget)
{
    // Always there, so that fitting the width never makes it come and go.
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setFocusPolicy(Qt::StrongFocus);
    // paintEvent() fills the whole background itself.
    viewport()->setAutoFillBackground(false);
    // One painting thread: Qt keeps fonts per thread, so every painter maps the font files and
    // caches glyphs of its own (some megabytes for a CJK font); the other core stays with the
    // window, and what is seen is painted before any look-ahead.
    m_pool.setMaxThreadCount(1);
    // Its font caches are kept while the window stays.
    m_pool.setExpiryTimeout(-1);
}

// A running job holds a reference to the report and calls back through this view, so both must
// stay alive until the pool is idle.
PageView::~PageView()
{
    m_pool.clear();
    m_pool.waitForDone();
}

// A null report is allowed: the view then has no pages and lays itself out for a 210 × 297 mm
// sheet.
void PageView::setReport(const Report* report)
{
    changeReport([this, report] { m_report = report; });
    goToPage(0);
}

void PageView::changeReport(const std::function<void()>& change)
{
    // The report may be painted on the pool's threads: nothing may change it meanwhile.
    m_pool.clear();
    // clear() only removes jobs that have not started; the one being painted still reads the
    // report and has to be waited for.
    m_pool.waitForDone();
    m_inFlight.clear();
    change();
    m_pageMm = m_report ? m_report->pageLayout().fullRect(QPageLayout::Millimeter).size() : QSizeF();
    // The fit calculation divides by the page size, so an empty one is replaced.
    if (m_pageMm.isEmpty())
        m_pageMm = QSizeF(210, 297);
    m_pageCount = m_report ? std::max(0, m_report->pageCount()) : 0;
    m_laidOut = m_report ? std::clamp(m_report->pagesLaidOut(), 0, m_pageCount) : 0;
    // relayout() drops the pictures only when the scale changes, but here the content may differ
    // at the same scale.
    dropPictures();
    relayout();
    viewport()->update();
}

int PageView::pageCount() const
{
    return m_pageCount;
}

int PageView::currentPage() const
{
    if (m_pageCount == 0)
        return 0;
    // Page n starts at kGap + n × pitch(), so taking off half a gap moves the switch to the middle
    // of the gap between two pages. With a pitch of 1000 and a view 600 high, scrolling to 708
    // gives 708 + 300 - 8 = 1000, the first position that counts as page 1.
    const int middle = verticalScrollBar()->value() + viewport()->height() / 2 - kGap / 2;
    return std::clamp(middle / pitch(), 0, m_pageCount - 1);
}

void PageView::goToPage(int page)
{
    if (m_pageCount == 0)
        return;
    // Out-of-range pages are clamped, so callers may pass the current page plus or minus one
    // without a check.
    page = std::clamp(page, 0, m_pageCount - 1);
    // This leaves the gap visible above the page. The scroll bar limits the value, so the last
    // page may stop lower in the view.
    verticalScrollBar()->setValue(page * pitch());
    noteCurrentPage();
}

void PageView::setPagesLaidOut(int pages)
{
    pages = std::clamp(pages, 0, m_pageCount);
    if (pages == m_laidOut)
        return;
    m_laidOut = pages;
    // Tiles of pages not laid out were skipped before, so they have to be looked at again now.
    scheduleRenders();
    viewport()->update();
}

int PageView::zoomPercent() const
{
    return int(std::lround(m_pixelsPerMm / screenPixelsPerMm() * 100.0));
}

void PageView::setZoomMode(ZoomMode mode)
{
    m_mode = mode;
    relayout();
    if (mode == ZoomMode::WholePage)
        goToPage(currentPage()); // the whole of it, not a part of two
}

void PageView::setZoomPercent(int percent)
{
    m_mode = ZoomMode::Percent;
    m_percent = std::clamp(percent, kMinZoomPercent, kMaxZoomPercent);
    relayout();
}

// Steps from the scale actually shown, which in a fit mode can lie between two steps: from 137 %
// it goes to 150 %, and zoomOut() goes to 125 %. Either way the mode becomes Percent.
void PageView::zoomIn()
{
    const int now = zoomPercent();
    const auto next = std::find_if(kZoomSteps.begin(), kZoomSteps.end(), [now](int s) { return s > now; });
    setZoomPercent(next == kZoomSteps.end() ? kMaxZoomPercent : *next);
}

void PageView::zoomOut()
{
    const int now = zoomPercent();
    int step = kMinZoomPercent;
    // The steps ascend, so the last one below the current scale wins; at the lowest step the
    // minimum stays.
    for (int s : kZoomSteps) {
        if (s < now)
            step = s;
    }
    setZoomPercent(step);
}

QRect PageView::pageRect(int page) const
{
    const QSize size = pageSizePixels();
    const int contentWidth = size.width() + 2 * kGap;
    // A page that fits with its gaps is centred; a wider one follows the horizontal scroll bar.
    const int x = contentWidth <= viewport()->width() ? (viewport()->width() - size.width()) / 2
                                                      : kGap - horizontalScrollBar()->value();
    const int y = kGap + page * pitch() - verticalScrollBar()->value();
    return QRect(QPoint(x, y), size);
}

qreal PageView::screenPixelsPerMm() const
{
    return logicalDpiX() / 25.4;
}

qreal PageView::fittedPixelsPerMm() const
{
    // A view 832 pixels wide leaves 800 for the page, about 3.81 pixels per mm at 210 mm. The
    // lower limit of 1 keeps a view narrower than its gaps from giving a negative scale.
    const qreal width = std::max(1, viewport()->width() - 2 * kGap) / m_pageMm.width();
    const qreal height = std::max(1, viewport()->height() - 2 * kGap) / m_pageMm.height();
    const qreal fitted = m_mode == ZoomMode::WholePage ? std::min(width, height) : width;
    // A tiny window still shows something readable enough to find one's way.
    return std::max(fitted, screenPixelsPerMm() * 0.1);
}

QSize PageView::pageSizePixels() const
{
    return QSize(int(std::lround(m_pageMm.width() * m_pixelsPerMm)),
                 int(std::lround(m_pageMm.height() * m_pixelsPerMm)));
}

// Rounded from mm on its own, not from the logical size, so that a rounding error is not
// multiplied by the device ratio.
QSize PageView::pageSizeDevicePixels() const
{
    const qreal ratio = devicePixelRatioF();
    return QSize(int(std::lround(m_pageMm.width() * m_pixelsPerMm * ratio)),
                 int(std::lround(m_pageMm.height() * m_pixelsPerMm * ratio)));
}

// The distance from one page's top to the next. The gap keeps it above zero even for a page that
// rounds to no height, and other methods divide by it.
int PageView::pitch() const
{
    return pageSizePixels().height() + kGap;
}

// Recomputes everything that depends on the scale, the page count or the view's size. It can be
// called when nothing has changed: pictures and scroll position are touched only if the scale
// differs.
void PageView::relayout()
{
    const qreal wanted =
        m_mode == ZoomMode::Percent ? screenPixelsPerMm() * m_percent / 100.0 : fittedPixelsPerMm();
    const bool rescaled = !qFuzzyCompare(wanted, m_pixelsPerMm);
    QScrollBar* vertical = verticalScrollBar();
    QScrollBar* horizontal = horizontalScrollBar();
    // Keep the same spot of the same page at the top of the view.
    const qreal topPage = qreal(vertical->value()) / pitch();
    const qreal left = qreal(horizontal->value()) / (pageSizePixels().width() + 2 * kGap);
    // The relative positions above must be taken before this line, because pitch() and
    // pageSizePixels() depend on the scale. A scroll of 2500 at pitch 1000 is 2.5 pages, and
    // becomes 3750 at pitch 1500.
    m_pixelsPerMm = wanted;
    const QSize page = pageSizePixels();
    const int contentHeight = kGap + m_pageCount * pitch();
    const int contentWidth = page.width() + 2 * kGap;
    // The ranges come before the values, since a scroll bar cuts a value to its current range.
    vertical->setRange(0, std::max(0, contentHeight - viewport()->height()));
    vertical->setPageStep(viewport()->height());
    vertical->setSingleStep(std::max(1, viewport()->height() / 20));
    horizontal->setRange(0, std::max(0, contentWidth - viewport()->width()));
    horizontal->setPageStep(viewport()->width());
    horizontal->setSingleStep(std::max(1, viewport()->width() / 20));
    if (rescaled) {
        vertical->setValue(int(std::lround(topPage * pitch())));
        horizontal->setValue(int(std::lround(left * contentWidth)));
        dropPictures();
        emit zoomChanged(zoomPercent());
    }
    // Painting starts now, not when the window system asks for the first paint; a view not
    // shown yet has no size of its own to paint for.
    // The cache holds at least what is seen and looked ahead at, or those would push each other
    // out for ever.
    qsizetype wantedBytes = 0;
    // Has to follow the scrolling above: which tiles are wanted depends on the position as well as
    // the scale.
    for (const VisibleTile& tile : lookAheadTiles())
        wantedBytes += qsizetype(tile.deviceRect.width()) * tile.deviceRect.height() * 4;
    m_cache.setBudget(std::max(kCacheBudget, wantedBytes * 3 / 2));
    if (isVisible())
        scheduleRenders();
    noteCurrentPage();
    viewport()->update();
}

void PageView::dropPictures()
{
    // Images of earlier jobs may still be on their way; the new number makes tileReady() discard
    // them.
    ++m_generation;
    m_inFlight.clear();
    m_cache.clear();
    m_shown.clear();
}

// Called after every step that may move the view, but emits only on a change. m_lastCurrent starts
// at -1, so page 0 is announced too.
void PageView::noteCurrentPage()
{
    const int page = currentPage();
    if (page != m_lastCurrent) {
        m_lastCurrent = page;
        emit currentPageChanged(page);
    }
}

QList<PageView::VisibleTile> PageView::tilesIn(const QRect& area) const
{
    QList<VisibleTile> tiles;
    if (m_pageCount == 0)
        return tiles;
    const int scroll = verticalScrollBar()->value();
    // One page more is taken at each end, which spares exact arithmetic at the gaps; pages outside
    // the area are dropped by the empty test below.
    const int first = std::max(0, (scroll + area.top() - kGap) / pitch() - 1);
    const int last = std::min(m_pageCount - 1, (scroll + area.bottom()) / pitch() + 1);
    const qreal ratio = devicePixelRatioF();
    const QSize device = pageSizeDevicePixels();
    for (int page = first; page <= last; ++page) {
        const QRect onScreen = pageRect(page);
        // The visible part relative to the page's own corner, still in logical pixels; the tile
        // grid below is in device pixels.
        const QRect seen = onScreen.intersected(area).translated(-onScreen.topLeft());
        if (seen.isEmpty())
            continue;
        const int firstRow = int(seen.top() * ratio) / kTile;
        // QRect::bottom() is the last row inside, hence the + 1. The minimum stops at the page's
        // last tile: a page 2245 device pixels high has rows 0 to 2, the last one cut to 197
        // pixels.
        const int lastRow = std::min((device.height() - 1) / kTile, int((seen.bottom() + 1) * ratio) / kTile);
        const int firstColumn = int(seen.left() * ratio) / kTile;
        const int lastColumn =
            std::min((device.width() - 1) / kTile, int((seen.right() + 1) * ratio) / kTile);
        for (int row = firstRow; row <= lastRow; ++row) {
            for (int column = firstColumn; column <= lastColumn; ++column) {
                const QRect rect =
                    QRect(column * kTile, row * kTile, kTile, kTile).intersected(QRect(QPoint(), device));
                tiles.append(VisibleTile{TileKey{page, row, column}, rect});
            }
        }
    }
    return tiles;
}

QList<PageView::VisibleTile> PageView::lookAheadTiles() const
{
    // What is seen first, then what a scroll of a screen down (or half up) would show.
    const QRect view = viewport()->rect();
    QList<VisibleTile> tiles = tilesIn(view);
    const QList<VisibleTile> around = tilesIn(view.adjusted(0, -view.height() / 2, 0, view.height()));
    // Only new tiles are appended, so the visible ones stay in front, as scheduleRenders() relies
    // on.
    for (const VisibleTile& tile : around) {
        if (!std::any_of(tiles.cbegin(), tiles.cend(),
                         [&](const VisibleTile& t) { return t.key == tile.key; }))
            tiles.append(tile);
    }
    return tiles;
}

// Starts jobs until the painting thread has one in flight and leaves the rest to the next call.
// Nothing is queued far ahead, so after a scroll the next job is chosen for the new position.
void PageView::scheduleRenders()
{
    if (!m_report || m_pageCount == 0)
        return;
    const QList<VisibleTile> wanted = lookAheadTiles();
    const qreal ratio = devicePixelRatioF();
    // The first this many entries of wanted are the tiles on the screen.
    const int visible = int(tilesIn(viewport()->rect()).size());
    for (int i = 0; i < wanted.size(); ++i) {
        const VisibleTile& tile = wanted.at(i);
        // Until something is on the screen, the look-ahead leaves the processor to what is seen.
        if (m_inFlight.size() >= m_pool.maxThreadCount() ||
            (i >= visible && m_shown.isEmpty() && !m_inFlight.isEmpty()))
            return;
        if (m_cache.contains(tile.key) || m_inFlight.contains(tile.key) || tile.key.page >= m_laidOut)
            continue;
        PageTileJob::Request request;
        request.key = tile.key;
        request.origin = tile.deviceRect.topLeft();
        request.size = tile.deviceRect.size();
        request.pixelsPerMm = m_pixelsPerMm * ratio;
        request.devicePixelRatio = ratio;
        const quint64 generation = m_generation;
        m_inFlight.insert(tile.key);
        m_pool.start(
            new PageTileJob(*m_report, request, [this, generation, key = tile.key](const QImage& image) {
                // The callback runs on the painting thread, while the cache and widget belong to
                // the window's thread, so the image is passed on through the event queue.
                QMetaObject::invokeMethod(
                    this, [this, generation, key, image] { tileReady(generation, key, image); },
                    Qt::QueuedConnection);
            }));
    }
}

void PageView::tileReady(quint64 generation, const TileKey& key, const QImage& image)
{
    // An outdated image must not remove its key from m_inFlight: a newer job for the same tile may
    // have entered it again.
    if (generation != m_generation)
        return;
    m_inFlight.remove(key);
    m_cache.insert(key, image);
    viewport()->update();
    scheduleRenders();
}

void PageView::paintEvent(QPaintEvent* event)
{
    QPainter painter(viewport());
    painter.fillRect(event->rect(), palette().color(QPalette::Dark));
    const QRect view = viewport()->rect();
    const qreal ratio = devicePixelRatioF();
    // Takes the whole viewport, not just the event's area, since whether a page is completely
    // shown depends on all its visible tiles.
    QList<VisibleTile> tiles = tilesIn(view);
    QSet<int> incomplete;
    int lastPage = -1;
    for (const VisibleTile& tile : std::as_const(tiles)) {
        const QRect page = pageRect(tile.key.page);
        if (tile.key.page != lastPage) {
            lastPage = tile.key.page;
            painter.fillRect(page.translated(3, 3), palette().color(QPalette::Shadow));
            painter.fillRect(page, Qt::white);
            if (tile.key.page >= m_laidOut) {
                painter.setPen(palette().color(QPalette::PlaceholderText));
                painter.drawText(page, Qt::AlignCenter, QStringLiteral("排版中⋯"));
            }
        }
        if (const QImage* image = m_cache.find(tile.key))
            painter.drawImage(page.topLeft() + QPointF(tile.deviceRect.topLeft()) / ratio, *image);
        else
            incomplete.insert(tile.key.page);
    }
    // Painting ends before pageShown is emitted, because connected slots run at once.
    painter.end();
    for (const VisibleTile& tile : std::as_const(tiles)) {
        const int page = tile.key.page;
        if (!incomplete.contains(page) && !m_shown.contains(page)) {
            // Entered before the signal, so the page's other tiles do not announce it again.
            m_shown.insert(page);
            emit pageShown(page);
        }
    }
    // Scrolling only asks for a repaint, so this is where newly exposed tiles get their jobs. Once
    // a page is complete, it also lets the look-ahead begin.
    scheduleRenders();
}

void PageView::showEvent(QShowEvent* event)
{
    QAbstractScrollArea::showEvent(event);
    // relayout() starts no painting while the view is hidden.
    scheduleRenders();
}

void PageView::resizeEvent(QResizeEvent* event)
{
    QAbstractScrollArea::resizeEvent(event);
    relayout();
}

// Nothing is shifted on the screen; the viewport is repainted from the cached tiles at their new
// places.
void PageView::scrollContentsBy(int, int)
{
    noteCurrentPage();
    viewport()->update();
}

void PageView::wheelEvent(QWheelEvent* event)
{
    if (event->modifiers() & Qt::ControlModifier) {
        // Only the direction counts: each event moves one zoom step, however large its delta.
        const int delta = event->angleDelta().y();
        if (delta > 0)
            zoomIn();
        else if (delta < 0)
            zoomOut();
        event->accept();
        return;
    }
    QAbstractScrollArea::wheelEvent(event);
}

} // namespace quorrel
