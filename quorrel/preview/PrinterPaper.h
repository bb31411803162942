#pragma once

#include <QList>
#include <QPageLayout>
#include <QPageSize>
#include <QString>

#include <optional>

class QPrinter;

namespace quorrel {

/// Puts a layout's paper onto one printer: under the printer's own name for that size where it
/// has one, so that the queue feeds the right paper, else as a custom size of the layout's
/// measures.
class PrinterPaper
{
public:
    /// Sizes closer than this, side by side, are the same paper.
    static constexpr qreal kToleranceMm = 1.0;

    /// The page layout on one of printerSizes that gives the same sheet as wanted, in either
    /// orientation of the printer's size; none when the printer has no such paper. A size of
    /// the same name (then of the same kind) is preferred to another one as close.
    static std::optional<QPageLayout> match(const QPageLayout& wanted, const QList<QPageSize>& printerSizes);

    /// Gives printer the wanted paper (matched to its own sizes where it is a printer, as is
    /// where it writes a file), with no margins: the report places everything itself.
    static void apply(QPrinter& printer, const QPageLayout& wanted);

    /// True when printer is a printer whose own sizes do not hold its current paper, which is
    /// then sent as a custom size.
    static bool isCustomOn(const QPrinter& printer);
    /// What the operator is told, before printing, about such a print.
    static QString customNotice(const QPrinter& printer);
};

} // namespace quorrel
