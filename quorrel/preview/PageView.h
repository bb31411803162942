#pragma once

#include "quorrel/engine/Report.h"
#include "quorrel/preview/TileCache.h"

#include <QAbstractScrollArea>
#include <QSet>
#include <QThreadPool>

#include <array>
#include <functional>

namespace quorrel {

/// The pages of a report one below the other, painted only where they are seen: the visible
/// pieces of the visible pages first, then those just below and above, on a painting thread,
/// kept in a small cache of pictures.
class PageView : public QAbstractScrollArea
{
    Q_OBJECT

public:
    enum class ZoomMode { FitWidth, WholePage, Percent };
    /// The scales of zooming in and out, which the window's zoom box offers too.
    static constexpr std::array kZoomSteps = {50, 75, 100, 125, 150, 200, 300, 400};
    static constexpr int kMinZoomPercent = kZoomSteps.front();
    static constexpr int kMaxZoomPercent = kZoomSteps.back();

    explicit PageView(QWidget* parent = nullptr);
    ~PageView() override;

    /// The report whose pages are shown; it must outlive the view or be replaced first.
    void setReport(const Report* report);
    /// Runs change (which may alter the report) while no page is being painted, then shows the
    /// report anew.
    void changeReport(const std::function<void()>& change);

    int pageCount() const;
    int currentPage() const; ///< 0-based; the page in the middle of the view
    /// Goes to page; one not laid out yet shows that it is being laid out until it is.
    void goToPage(int page);
    /// The pages from the first on that the report has laid out: only those are painted.
    void setPagesLaidOut(int pages);
    int pagesLaidOut() const { return m_laidOut; }

    ZoomMode zoomMode() const { return m_mode; }
    int zoomPercent() const; ///< the scale at which pages are shown, 100 = their paper size
    void setZoomMode(ZoomMode mode);
    void setZoomPercent(int percent);
    void zoomIn();
    void zoomOut();

    /// Whether every visible piece of page has been on the screen since the last change.
    bool isPageShown(int page) const { return m_shown.contains(page); }

    /// Where a page lies in the viewport, in its coordinates.
    QRect pageRect(int page) const;

signals:
    void currentPageChanged(int page);
    void zoomChanged(int percent);
    /// Every visible piece of page is on the screen (once per page after each change).
    void pageShown(int page);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;
    void wheelEvent(QWheelEvent* event) override;

private:
    struct VisibleTile
    {
        TileKey key;
        QRect deviceRect; ///< on the page, in device pixels
    };

    qreal screenPixelsPerMm() const;
    qreal fittedPixelsPerMm() const;
    QSize pageSizePixels() const; ///< logical pixels at the current zoom
    QSize pageSizeDevicePixels() const;
    int pitch() const;
    void relayout();
    void dropPictures();
    void noteCurrentPage();
    /// The tiles of every page that meets the area (viewport coordinates), in reading order.
    QList<VisibleTile> tilesIn(const QRect& area) const;
    /// What is seen, then what lies just below and above it.
    QList<VisibleTile> lookAheadTiles() const;
    void scheduleRenders();
    void tileReady(quint64 generation, const TileKey& key, const QImage& image);

    const Report* m_report = nullptr;
    QSizeF m_pageMm;
    int m_pageCount = 0;
    int m_laidOut = 0;
    ZoomMode m_mode = ZoomMode::FitWidth;
    int m_percent = 100;
    qreal m_pixelsPerMm = 1;
    TileCache m_cache;
    QThreadPool m_pool;
    QSet<TileKey> m_inFlight;
    quint64 m_generation = 0;
    QSet<int> m_shown;
    int m_lastCurrent = -1;
};

} // namespace quorrel
