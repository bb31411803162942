#pragma once

#include "exchange/ExchangeError.h"
#include "quorrel/engine/CheckFindings.h"

#include <QDate>
#include <QPageLayout>
#include <QPointF>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

class QPainter;

namespace quorrel {

/// Every failure of the previewer, with a message for the operator that names the file and
/// what is wrong: the data files' own error, so that theirs pass up as they are.
using Error = exchange::Error;

/// What a page goes without: a line of an element that did not fit its box and was left out or
/// cut, or a barcode that could not be made of its value.
struct Loss
{
    int page = 0;    ///< 0-based
    int seq = 0;     ///< the customer's number in this print; 0 for the page's own parts
    QString element; ///< e.g. "elements[1] (text)"
    QString what;    ///< what was lost and why, e.g. line 2 cut: "…"
    /// One line for the operator: customer 3 (page 1): elements[1] (text): line 2 cut: "…"
    QString message() const;
};

/// Told of each loss while pages are painted.
using LossSink = std::function<void(const Loss&)>;

/// Told after each page how many pages of how many are done; answers false to stop.
using PageProgress = std::function<bool(int done, int total)>;

struct Element;
struct ValueContext;
/// Told of each element (guides too) just before it is painted at origin (mm) with context.
using ElementSink = std::function<void(const Element&, const QPointF& origin, const ValueContext&)>;

/// How a page is painted: guides (label outlines, pre-printed boxes) for the screen only,
/// and a printer's calibration for printing only.
struct PaintOptions
{
    bool guides = true;
    QPointF offsetMm; ///< moves everything on the page
    qreal scale = 1.0;
    LossSink losses = {};      ///< told of every line left out or cut, when set
    ElementSink painting = {}; ///< told of every element before it is painted, when set
};

/// A template bound to its customer rows and store record: the page count comes from the
/// layout without painting, and paintPage() paints any one page.
///
/// Opening lays out only the first pages; completeLayout() lays out the rest, on a thread of
/// its own while the first pages are shown. Painting a page that is not laid out yet completes
/// the layout first, so a whole job (printing, PDF) needs nothing more.
class Report
{
public:
    struct Sources
    {
        QString templatePath;
        QString dataPath;  ///< a missing file means no customer rows (the list was closed)
        QString storePath; ///< empty: no store record; a named file must hold one
        QDate date;        ///< the print's date (date, date_roc); today when not valid
    };

    /// Reads the template and the data files; throws Error.
    static std::unique_ptr<Report> open(const Sources& sources);
    virtual ~Report() = default;

    /// The layout's name, for titles and a PDF's default file name.
    virtual QString title() const = 0;
    /// Paper size, orientation and margins, as the printer is told.
    virtual QPageLayout pageLayout() const = 0;
    virtual int recordCount() const = 0;
    virtual bool hasCustomerData() const = 0;
    virtual int pageCount() const = 0;
    /// How many pages, from the first on, are laid out: pageCount() once the layout is complete.
    virtual int pagesLaidOut() const { return pageCount(); }
    /// Lays out every page; progress (which may stop it by answering false) is told how far it
    /// is. Returns whether the layout is complete. Safe while other threads paint pages.
    virtual bool completeLayout(const PageProgress& progress = {})
    {
        (void)progress;
        return true;
    }

    /// Label sheets: how many labels a sheet holds (0 for other kinds) and which one is the
    /// first free label of a part-used sheet (1-based).
    virtual int labelsPerSheet() const = 0;
    virtual int firstLabel() const = 0;
    virtual void setFirstLabel(int label) = 0;

    /// Reads the template again; throws Error and keeps the current layout when it is broken.
    virtual void reloadTemplate() = 0;
    virtual QString templatePath() const = 0;

    /// Paints page (0-based) with the paper's top-left corner at the painter's origin; the
    /// scale comes from the paint device's resolution. Safe to call from several threads at
    /// once on one report, as long as nothing changes it meanwhile.
    virtual void paintPage(QPainter& painter, int page, const PaintOptions& options = {}) const = 0;

    /// Every line that the printed pages leave out or cut, found by laying out every page;
    /// a report whose pages always fit says none. progress is told after each page and may
    /// stop the search by answering false (nothing is returned then).
    virtual QList<Loss> losses(const PageProgress& progress = {}) const
    {
        (void)progress;
        return {};
    }
    /// What reading the data files had to mend, one warning a file (values that are not
    /// UTF-8, printed with U+FFFD), for the rows read so far: after the pages or losses() read
    /// every row, for all of them. None when they read cleanly.
    virtual QStringList dataWarnings() const { return {}; }

    /// The post's rules measured on every page as it prints (LayoutCheck), from the same
    /// laying out as losses(); a report without roles in its layout finds nothing. Every figure
    /// measured is listed only when allFigures asks for it.
    virtual CheckFindings checkLayout(bool allFigures = false) const
    {
        (void)allFigures;
        return {};
    }
};

} // namespace quorrel
