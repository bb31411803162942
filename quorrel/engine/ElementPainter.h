#pragma once

#include "quorrel/engine/Template.h"

class QPainter;

namespace quorrel {

/// Paints template elements onto a painter whose unit is a twentieth of a millimetre.
class ElementPainter
{
public:
    /// Fonts get whole pixel sizes in this unit: fine enough for sizes (0.05 mm), and coarse
    /// enough that glyphs up to 36 pt stay under 256 pixels, which Qt's glyph cache keeps.
    static constexpr qreal UnitsPerMm = 20;

    /// The CJK family used where a template names none: the first installed of a short list.
    static QString defaultFamily();

    /// Makes the element's font once, before any page is painted.
    static void prepare(Element& element);

    /// Paints element at origin (mm), its values taken from context; guides says whether the
    /// guide layer is shown (the caller leaves out guide elements, this covers box frames).
    /// Nothing is drawn outside the element's box: returns what did not fit and was left out
    /// or cut, or why a barcode could not be made; empty when everything was drawn.
    static QString paint(QPainter& painter, const Element& element, const QPointF& origin,
                         const ValueContext& context, bool guides);

private:
    static QString paintText(QPainter& painter, const Element& element, const QRectF& box,
                             const ValueContext& context);
    static QString paintCutText(QPainter& painter, const Element& element, const QRectF& area,
                                const QFont& font, const QStringList& lines, const QList<int>& sources);
    static QString paintVerticalText(QPainter& painter, const Element& element, const QRectF& box,
                                     const ValueContext& context);
    static QString paintBoxes(QPainter& painter, const Element& element, const QRectF& box,
                              const ValueContext& context, bool guides);
    static QString paintBarcode(QPainter& painter, const Element& element, const QRectF& box,
                                const ValueContext& context);
};

} // namespace quorrel
