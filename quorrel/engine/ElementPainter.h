#pragma once

#include "quorrel/engine/Template.h"

class QPainter;

namespace quorrel {

/// Paints template elements onto a painter whose unit is a hundredth of a millimetre.
class ElementPainter
{
public:
    static constexpr qreal UnitsPerMm = 100;

    /// The CJK family used where a template names none: the first installed of a short list.
    static QString defaultFamily();

    /// Paints element at origin (mm), its values taken from context; guides says whether the
    /// guide layer is shown (the caller leaves out guide elements, this covers box frames).
    static void paint(QPainter& painter, const Element& element, const QPointF& origin, const ValueContext& context,
                      bool guides);

private:
    static void paintText(QPainter& painter, const Element& element, const QRectF& box, const ValueContext& context);
    static void paintVerticalText(QPainter& painter, const Element& element, const QRectF& box,
                                  const ValueContext& context);
    static void paintBoxes(QPainter& painter, const Element& element, const QRectF& box, const ValueContext& context,
                           bool guides);
    static void paintBarcode(QPainter& painter, const Element& element, const QRectF& box, const ValueContext& context);
};

} // namespace quorrel
