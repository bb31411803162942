/*
 * Decides for each piece whether a stored image can stand in for painting it. draw() has keyFor()
 * describe the look, size and target; without a key it calls the paint function straight on the
 * target, with one it draws the image that copyFor() finds or renders. Keys are compared whole, so
 * another size, pixel ratio, format, set of hints or background colour gets its own copy.
 */
#include "grid/PieceCache.h"

#include <QPaintEngine>
#include <QPainter>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace grid {

namespace {

bool isWhole(qreal value)
{
    return value == std::floor(value);
}

/// The one opaque colour all pixels of `pixels` hold, if they hold one.
std::optional<QRgb> singleColour(const QImage& image, const QRect& pixels)
{
    // Reads raw scan lines, so the rect must be non-empty and inside the image; keyFor() checks
    // both before calling.
    const auto* top = reinterpret_cast<const QRgb*>(image.constScanLine(pixels.top())) + pixels.left();
    const QRgb first = top[0];
    // RGB32 ignores the alpha byte, so only the premultiplied format has to prove the colour
    // opaque.
    if (image.format() != QImage::Format_RGB32 && qAlpha(first) != 255)
        return {};
    if (!std::all_of(top, top + pixels.width(), [first](QRgb pixel) { return pixel == first; }))
        return {};
    // The other lines only need to match the first, which a byte compare does fastest.
    const std::size_t bytes = std::size_t(pixels.width()) * sizeof(QRgb);
    for (int y = pixels.top() + 1; y <= pixels.bottom(); ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(image.constScanLine(y)) + pixels.left();
        if (std::memcmp(line, top, bytes) != 0)
            return {};
    }
    return first;
}

} // namespace

void PieceCache::draw(QPainter* painter, const QRect& rect, const Look& look, Background background,
                      const Paint& paint)
{
    const std::optional<Key> key = keyFor(painter, rect, look, background);
    if (!key) {
        paint(painter, rect);
        return;
    }
    painter->drawImage(rect.topLeft(), copyFor(*key, paint));
}

std::optional<PieceCache::Key> PieceCache::keyFor(QPainter* painter, const QRect& rect, const Look& look,
                                                  Background background) const
{
    if (rect.isEmpty())
        return {};
    // The image being painted on: a window's backing store, a pixmap or an image.
    QPaintEngine* engine = painter->paintEngine();
    const QPaintDevice* target = engine ? engine->paintDevice() : nullptr;
    if (!target || target->devType() != QInternal::Image)
        return {};
    const auto& image = *static_cast<const QImage*>(target);
    if (image.format() != QImage::Format_RGB32 && image.format() != QImage::Format_ARGB32_Premultiplied)
        return {};
    if (painter->compositionMode() != QPainter::CompositionMode_SourceOver || painter->opacity() != 1.0)
        return {};
    // Logical pixels onto whole device pixels, by a whole ratio.
    const QTransform t = painter->deviceTransform();
    // At ratio 2 a 13 by 13 rect at (5, 3) covers 26 by 26 device pixels at (10, 6) and passes; a
    // ratio of 1.5 or an offset of half a pixel does not.
    if (t.type() > QTransform::TxScale || t.m11() != t.m22() || t.m11() < 1 || !isWhole(t.m11()) ||
        !isWhole(t.dx()) || !isWhole(t.dy()))
        return {};
    const QRect pixels = t.mapRect(rect);
    if (!image.rect().contains(pixels))
        return {};
    Key key{look,        rect.size(), int(t.m11()), image.format(), int(painter->renderHints().toInt()),
            std::nullopt};
    if (background == Background::Shows) {
        key.background = singleColour(image, pixels);
        if (!key.background)
            return {};
    }
    return key;
}

const QImage& PieceCache::copyFor(const Key& key, const Paint& paint)
{
    for (const auto& [known, copy] : m_copies)
        if (known == key)
            return copy;
    // A full cache is emptied as a whole before the next look is added. This, like the growth of
    // the vector, ends the life of references returned earlier, so draw() uses its reference at
    // once.
    if (m_copies.size() >= kMaxCopies)
        m_copies.clear();
    QImage copy(key.size * key.devicePixelRatio, key.format);
    copy.setDevicePixelRatio(key.devicePixelRatio);
    // A covering piece has no background in its key; the 0 filled in here is painted over
    // entirely.
    copy.fill(key.background.value_or(0));
    {
        // The inner scope ends the painter before the image is moved into the cache.
        QPainter painter(&copy);
        painter.setRenderHints(QPainter::RenderHints::fromInt(key.renderHints));
        paint(&painter, QRect(QPoint(0, 0), key.size));
    }
    return m_copies.emplace_back(key, std::move(copy)).second;
}

} // namespace grid
