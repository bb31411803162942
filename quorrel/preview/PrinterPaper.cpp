/*
 * Fits a wanted page layout onto a printer by comparing sheet measures first and names second. The
 * matching step looks through the printer's own sizes in both orientations, and its result is
 * applied with zero margins; without a match, a custom size is built from the layout's own
 * measures. The custom check then reads the paper back from the printer, so it tells about this
 * paper only once the layout has been applied.
 */
#include "quorrel/preview/PrinterPaper.h"

#include <QPrinter>
#include <QPrinterInfo>

#include <cmath>

namespace quorrel {
namespace {

// Each side is held to the tolerance on its own, the limit included: 210 × 297 and 211 × 296 are
// the same sheet, 210 × 297 and 211.5 × 297 are not.
bool sameSheet(const QSizeF& a, const QSizeF& b)
{
    return std::abs(a.width() - b.width()) <= PrinterPaper::kToleranceMm &&
           std::abs(a.height() - b.height()) <= PrinterPaper::kToleranceMm;
}

qreal distance(const QSizeF& a, const QSizeF& b)
{
    return std::abs(a.width() - b.width()) + std::abs(a.height() - b.height());
}

// Empty for file output or a printer without a name, which leaves nothing to match and sends the
// caller on to the custom size.
QList<QPageSize> printerSizes(const QPrinter& printer)
{
    if (printer.outputFormat() != QPrinter::NativeFormat || printer.printerName().isEmpty())
        return {};
    return QPrinterInfo::printerInfo(printer.printerName()).supportedPageSizes();
}

// Rounds to a tenth, and 'g' drops a trailing zero: 104.775 gives "104.8", 209.97 gives "210".
QString millimetres(qreal value)
{
    return QString::number(std::round(value * 10) / 10, 'g', 6);
}

} // namespace

std::optional<QPageLayout> PrinterPaper::match(const QPageLayout& wanted,
                                               const QList<QPageSize>& printerSizes)
{
    // The full rectangle follows the orientation, so landscape A4 is 297 × 210 here and meets a
    // printer's 210 × 297 only when that is transposed.
    const QSizeF sheet = wanted.fullRect(QPageLayout::Millimeter).size();
    const QPageSize& wantedSize = wanted.pageSize();
    std::optional<QPageLayout> best;
    int bestRank = 0;
    qreal bestDistance = 0;
    for (const QPageSize& size : printerSizes) {
        const QSizeF portrait = size.size(QPageSize::Millimeter);
        QPageLayout::Orientation orientation;
        if (sameSheet(portrait, sheet))
            orientation = QPageLayout::Portrait;
        else if (sameSheet(portrait.transposed(), sheet))
            orientation = QPageLayout::Landscape;
        else
            continue;
        // Printers list some sheets twice (C5 and Envelope C5): the layout's own name wins.
        const int rank = size.key() == wantedSize.key()                                   ? 2
                         : size.id() == wantedSize.id() && size.id() != QPageSize::Custom ? 1
                                                                                          : 0;
        const qreal off =
            distance(orientation == QPageLayout::Portrait ? portrait : portrait.transposed(), sheet);
        // Rank goes before closeness: a size with the same key that is 0.8 mm off beats an
        // unrelated one that fits exactly. On a full tie the earlier size stays.
        if (!best || rank > bestRank || (rank == bestRank && off < bestDistance)) {
            best = QPageLayout(size, orientation, QMarginsF(), QPageLayout::Millimeter);
            bestRank = rank;
            bestDistance = off;
        }
    }
    return best;
}

void PrinterPaper::apply(QPrinter& printer, const QPageLayout& wanted)
{
    const QList<QPageSize> sizes = printerSizes(printer);
    QPageLayout layout;
    if (const std::optional<QPageLayout> matched = match(wanted, sizes)) {
        layout = *matched;
    } else {
        // The exact measures in the units the size was made in (an inch envelope in inches),
        // never rounded to a standard size that the printer would then look for.
        const QSizeF portrait = wanted.pageSize().size(QPageSize::Millimeter);
        const QPageSize custom(
            wanted.pageSize().definitionSize(), wanted.pageSize().definitionUnits(),
            QStringLiteral("%1 × %2 mm").arg(millimetres(portrait.width()), millimetres(portrait.height())),
            QPageSize::ExactMatch);
        layout = QPageLayout(custom, wanted.orientation(), QMarginsF(), QPageLayout::Millimeter);
    }
    // Full page comes second because the new layout brings its own mode, which would replace one
    // set before.
    printer.setPageLayout(layout);
    printer.setFullPage(true);
}

bool PrinterPaper::isCustomOn(const QPrinter& printer)
{
    if (printer.outputFormat() != QPrinter::NativeFormat || printer.printerName().isEmpty())
        return false;
    // A matched layout carries the printer's own size object, so its key is found again in the
    // list.
    const QString key = printer.pageLayout().pageSize().key();
    for (const QPageSize& size : printerSizes(printer))
        if (size.key() == key)
            return false;
    return true;
}

QString PrinterPaper::customNotice(const QPrinter& printer)
{
    const QSizeF sheet = printer.pageLayout().fullRect(QPageLayout::Millimeter).size();
    return QStringLiteral("印表機 %1 沒有 %2 × %3 mm 的紙張，版面以自訂尺寸送出。")
        .arg(printer.printerName(), millimetres(sheet.width()), millimetres(sheet.height()));
}

} // namespace quorrel
