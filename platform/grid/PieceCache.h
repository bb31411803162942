#pragma once

#include <QImage>
#include <QRect>

#include <array>
#include <functional>
#include <optional>
#include <vector>

class QPainter;

namespace grid {

/// Small pieces the grid paints again and again the same way (a cell's check box, a row's
/// mark), painted once per look and copied from then on.
///
/// A copy is only used where it gives the very pixels that painting would: it is made in the
/// target's pixel format and put down on whole device pixels, and a piece that lets what lies
/// under it show is made over the one colour its place already holds. Anywhere else (a
/// printer, a turned or scaled painter, a place of more than one colour) the piece is painted
/// as always.
class PieceCache
{
public:
    /// What a piece looks like besides its size, in the caller's terms (style, state, palette).
    using Look = std::array<qint64, 4>;
    /// Paints the piece into the given rect, setting the pen, brush and font it uses; the
    /// painter's render hints are the caller's.
    using Paint = std::function<void(QPainter*, const QRect&)>;

    enum class Background {
        Covered, ///< the piece paints every pixel of its rect opaquely
        Shows,   ///< what lies under the piece shows through it in places
    };

    void draw(QPainter* painter, const QRect& rect, const Look& look, Background background,
              const Paint& paint);

private:
    struct Key
    {
        Look look;
        QSize size;
        int devicePixelRatio;
        QImage::Format format;
        int renderHints;
        std::optional<QRgb> background;
        bool operator==(const Key&) const = default;
    };

    std::optional<Key> keyFor(QPainter* painter, const QRect& rect, const Look& look,
                              Background background) const;
    const QImage& copyFor(const Key& key, const Paint& paint);

    // A grid shows a handful of looks: ticked or not, in a selected row or not, and the like.
    static constexpr std::size_t kMaxCopies = 32;
    std::vector<std::pair<Key, QImage>> m_copies;
};

} // namespace grid
