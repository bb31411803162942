/*
 * Records where painting would leave ink instead of drawing it. QPainter hands each shape, image
 * or text to the engine, which reads the pen, brush, clip and transform from the active painter,
 * works out the bounding rectangle of the ink and stores it in millimetres as a mark. Text marks
 * also carry their characters and baseline. Marks pile up in painting order until they are taken,
 * which empties the list, while the glyph measurements stay cached for later painting.
 */
#include "quorrel/engine/InkRecorder.h"

#include "quorrel/engine/ElementPainter.h"

#include <QFontMetricsF>
#include <QHash>
#include <QPaintEngine>
#include <QPainter>
#include <QPainterPath>
#include <QPolygonF>

#include <map>

namespace quorrel {

namespace {

/// A device unit is a twentieth of a millimetre, the engine's own unit: pages paint unscaled.
constexpr int DotsPerInch = int(ElementPainter::UnitsPerMm * 25.4 + 0.5);

} // namespace

class InkRecorder::Engine : public QPaintEngine
{
public:
    // Claiming every feature keeps QPainter from emulating missing ones, so coordinates arrive
    // untransformed and are mapped here.
    Engine() : QPaintEngine(AllFeatures) {}

    bool begin(QPaintDevice*) override { return true; }
    bool end() override { return true; }
    void updateState(const QPaintEngineState&) override {}
    // drawColumn() in ElementPainter.cpp looks for this type and then paints each cell as text,
    // since a glyph run would arrive without its characters.
    Type type() const override { return User; }

    // An image needs neither pen nor brush to show, so it is passed as not fillable and mark()
    // does not drop it for lacking them.
    void drawPixmap(const QRectF& r, const QPixmap&, const QRectF&) override { mark(r, false); }
    void drawTiledPixmap(const QRectF& r, const QPixmap&, const QPointF&) override { mark(r, false); }
    void drawImage(const QRectF& r, const QImage&, const QRectF&, Qt::ImageConversionFlags) override
    {
        mark(r, false);
    }
    void drawPath(const QPainterPath& path) override { mark(path.boundingRect(), true); }
    void drawPolygon(const QPointF* points, int count, PolygonDrawMode mode) override
    {
        QPolygonF polygon;
        for (int i = 0; i < count; ++i)
            polygon << points[i];
        // A polyline is open and has no inside, so the brush must not count for it.
        mark(polygon.boundingRect(), mode != PolylineMode);
    }
    void drawRects(const QRectF* rects, int count) override
    {
        for (int i = 0; i < count; ++i)
            mark(rects[i].normalized(), true);
    }
    void drawLines(const QLineF* lines, int count) override
    {
        // A level or upright line has a rectangle without height or width until mark() widens it
        // by the pen.
        for (int i = 0; i < count; ++i)
            mark(QRectF(lines[i].p1(), lines[i].p2()).normalized(), false);
    }
    void drawEllipse(const QRectF& r) override { mark(r.normalized(), true); }
    void drawTextItem(const QPointF& p, const QTextItem& item) override
    {
        // The glyphs' outlines, as the PDF embeds them: their box is the printed ink. Each
        // character's outline is found once per font and set at its advance (text is painted
        // unshaped), so that a list of thousands costs little more than printing it.
        const QString text = item.text();
        Font& font = fontOf(item.font());
        QRectF ink;
        qreal x = p.x();
        for (qsizetype i = 0; i < text.size(); ++i) {
            // A surrogate pair is measured as one character, and i then skips its second half.
            const qsizetype length = text.at(i).isHighSurrogate() && i + 1 < text.size() ? 2 : 1;
            const QString character = text.mid(i, length);
            i += length - 1;
            auto glyph = font.glyphs.find(character);
            if (glyph == font.glyphs.end()) {
                QPainterPath path;
                // Outlined at the origin, so the cached ink is relative to the baseline start and
                // can be moved to any place.
                path.addText(QPointF(), font.font, character);
                glyph = font.glyphs.insert(character,
                                           {path.boundingRect(), font.metrics.horizontalAdvance(character)});
            }
            // A space has no outline: it adds no ink but still moves x on.
            if (!glyph->ink.isEmpty())
                ink |= glyph->ink.translated(x, p.y());
            x += glyph->advance;
        }
        ink = clipped(ink);
        if (ink.isEmpty())
            return;
        const QTransform toMm = transformToMm();
        // The baseline is mapped from p, because the ink's lower edge shifts with descenders.
        marks << Mark{toMm.mapRect(ink), text, toMm.map(p).y()};
    }

    QList<Mark> marks;

private:
    struct Glyph
    {
        QRectF ink;
        qreal advance = 0;
    };
    struct Font
    {
        QFont font;
        QFontMetricsF metrics;
        QHash<QString, Glyph> glyphs;
    };

    Font& fontOf(const QFont& font)
    {
        // Spacing belongs in the key because it changes the advances cached for each character.
        const QString key = font.key() + QLatin1Char('/') + QString::number(font.letterSpacing()) +
                            QLatin1Char('/') + QString::number(font.wordSpacing());
        auto found = m_fonts.find(key);
        if (found == m_fonts.end())
            found = m_fonts.emplace(key, Font{font, QFontMetricsF(font), {}}).first;
        return found->second;
    }

    // Map nodes stay where they are, so a reference from fontOf() outlasts later insertions.
    std::map<QString, Font> m_fonts;

    QTransform transformToMm() const
    {
        // The left factor applies first: logical to device units, then to millimetres, so a device
        // x of 200 becomes 10.
        return painter()->combinedTransform() *
               QTransform::fromScale(1 / ElementPainter::UnitsPerMm, 1 / ElementPainter::UnitsPerMm);
    }

    QRectF clipped(const QRectF& logical) const
    {
        // Without a clip, clipBoundingRect() is empty and would wipe out all ink. It is in logical
        // coordinates, so clipping comes before the mapping to millimetres.
        if (!painter()->hasClipping())
            return logical;
        return logical.intersected(painter()->clipBoundingRect());
    }

    /// A shape's ink: its outline widened by the pen, or its fill; nothing when neither shows.
    void mark(QRectF logical, bool fillable)
    {
        const QPen pen = painter()->pen();
        const bool stroked = pen.style() != Qt::NoPen && pen.color().alpha() > 0;
        const bool filled = fillable && painter()->brush().style() != Qt::NoBrush;
        if (!stroked && !filled && fillable)
            return;
        if (stroked) {
            // Pens thinner than 1, zero width included, count as 1 and add 0.5 on each side; a pen
            // of 4 adds 2.
            const qreal half = std::max(pen.widthF(), 1.0) / 2;
            logical.adjust(-half, -half, half, half);
        }
        const QRectF ink = clipped(logical);
        // Drops only what has neither width nor height, such as the remainder of a shape wholly
        // outside the clip.
        if (ink.width() <= 0 && ink.height() <= 0)
            return;
        marks << Mark{transformToMm().mapRect(ink), QString(), 0};
    }
};

InkRecorder::InkRecorder(const QSizeF& paperMm) : m_engine(std::make_unique<Engine>()), m_paper(paperMm) {}

// Defined here because Engine must be a complete type to be deleted.
InkRecorder::~InkRecorder() = default;

QPaintEngine* InkRecorder::paintEngine() const
{
    return m_engine.get();
}

QList<InkRecorder::Mark> InkRecorder::take()
{
    QList<Mark> taken;
    // The swap leaves the engine an empty list, so the next painting starts afresh.
    taken.swap(m_engine->marks);
    return taken;
}

int InkRecorder::metric(PaintDeviceMetric metric) const
{
    switch (metric) {
    case PdmWidth:
        // Rounded up so that a fraction of a unit still counts: 100.02 mm is 2000.4 units and
        // gives 2001.
        return qCeil(m_paper.width() * ElementPainter::UnitsPerMm);
    case PdmHeight:
        return qCeil(m_paper.height() * ElementPainter::UnitsPerMm);
    case PdmWidthMM:
        return qCeil(m_paper.width());
    case PdmHeightMM:
        return qCeil(m_paper.height());
    case PdmDpiX:
    case PdmDpiY:
    case PdmPhysicalDpiX:
    case PdmPhysicalDpiY:
        // 20 units a millimetre make 508 an inch. setFontFor() in ElementPainter.cpp reads this as
        // logicalDpiY() to undo Qt's widening of letter spacing.
        return DotsPerInch;
    case PdmDepth:
        return 32;
    case PdmNumColors:
        return INT_MAX;
    case PdmDevicePixelRatio:
        return 1;
    case PdmDevicePixelRatioScaled:
        return int(devicePixelRatioFScale());
    default:
        return QPaintDevice::metric(metric);
    }
}

} // namespace quorrel
