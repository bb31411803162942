/*
 * Checks that a piece drawn through PieceCache has the same pixels as the piece painted straight
 * onto the target, and counts how often the cache really paints it. The pixel tests paint once
 * directly, then draw several rounds through one cache onto equal canvases and compare the images.
 * The counts come from a counter that the piece raises on each call, which tells a copy from a
 * repaint even where the pixels are equal.
 */
#include "grid/PieceCache.h"

#include <QApplication>
#include <QPainter>
#include <QPicture>
#include <QStyle>
#include <QStyleFactory>
#include <QStyleOptionViewItem>
#include <QtTest>

#include <memory>

using grid::PieceCache;

namespace {

/// The style's check box as the grid paints it: anti-aliased corners over whatever lies under.
struct CheckBoxPiece
{
    QStyle* style;
    bool checked;
    // A pointer, because operator() is const and a test may pass a temporary piece: the count
    // lives in the test and must outlive the piece.
    int* painted;

    void operator()(QPainter* painter, const QRect& rect) const
    {
        ++*painted;
        QStyleOptionViewItem option;
        option.rect = rect;
        option.palette = style->standardPalette();
        option.state =
            QStyle::State_Enabled | QStyle::State_Active | (checked ? QStyle::State_On : QStyle::State_Off);
        option.features = QStyleOptionViewItem::HasCheckIndicator;
        style->drawPrimitive(QStyle::PE_IndicatorItemViewItemCheck, &option, painter, nullptr);
    }
};

// Builds a canvas of 60 by 40 logical units, so a ratio of 3 gives 180 by 120 pixels. The painter
// works in the same units, so with two colours they meet at y = 20 whatever the ratio.
QImage canvas(QImage::Format format, int ratio, const QColor& background, bool twoColours)
{
    QImage image(QSize(60, 40) * ratio, format);
    image.setDevicePixelRatio(ratio);
    image.fill(background);
    if (twoColours) {
        QPainter painter(&image);
        painter.fillRect(QRect(0, 0, 60, 20), QColor(250, 230, 120));
    }
    return image;
}

} // namespace

class TestPieceCache : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { m_style.reset(QStyleFactory::create(QStringLiteral("Fusion"))); }

    // Whatever the target, a piece through the cache has the pixels of the piece painted there.
    void aPieceLooksAsPaintedAnywhere_data()
    {
        QTest::addColumn<QImage::Format>("format");
        QTest::addColumn<int>("ratio");
        QTest::addColumn<QColor>("background");
        QTest::addColumn<bool>("twoColours");
        QTest::addColumn<QPointF>("moved");
        // Whether later rounds are expected to come from a copy. It decides the count alone, as
        // the pixels must match either way.
        QTest::addColumn<bool>("copied");

        const QColor white(Qt::white);
        const QColor highlight(48, 140, 198);
        QTest::newRow("window, on white")
            << QImage::Format_ARGB32_Premultiplied << 1 << white << false << QPointF(3, 2) << true;
        QTest::newRow("window, on a selected row")
            << QImage::Format_ARGB32_Premultiplied << 1 << highlight << false << QPointF(3, 2) << true;
        QTest::newRow("opaque window")
            << QImage::Format_RGB32 << 1 << highlight << false << QPointF(0, 0) << true;
        QTest::newRow("twice the pixels")
            << QImage::Format_ARGB32_Premultiplied << 2 << white << false << QPointF(3, 2) << true;
        QTest::newRow("three times the pixels")
            << QImage::Format_RGB32 << 3 << highlight << false << QPointF(1, 0) << true;
        // At ratio 1 this shift puts the box's edges between device pixels, where anti-aliasing
        // gives other pixels; the shift by (3, 2) above keeps to whole ones.
        QTest::newRow("half a pixel off")
            << QImage::Format_ARGB32_Premultiplied << 1 << white << false << QPointF(0.5, 0) << false;
        QTest::newRow("over two colours")
            << QImage::Format_ARGB32_Premultiplied << 1 << white << true << QPointF(0, 0) << false;
        QTest::newRow("another pixel format")
            << QImage::Format_RGB888 << 1 << white << false << QPointF(0, 0) << false;
    }

    void aPieceLooksAsPaintedAnywhere()
    {
        QFETCH(QImage::Format, format);
        QFETCH(int, ratio);
        QFETCH(QColor, background);
        QFETCH(bool, twoColours);
        QFETCH(QPointF, moved);
        QFETCH(bool, copied);

        // The box straddles the two colours' border where there are two.
        const QRect place(20, 12, 16, 16);
        for (const bool checked : {false, true}) {
            int painted = 0;
            const CheckBoxPiece piece{m_style.get(), checked, &painted};
            QImage direct = canvas(format, ratio, background, twoColours);
            {
                QPainter painter(&direct);
                painter.translate(moved);
                piece(&painter, place);
            }
            // Each check state gets a new cache, so the counts start alike: one direct painting
            // and one for the copy make 2, one direct painting and three uncopied rounds make 4.
            PieceCache cache;
            for (int round = 0; round < 3; ++round) {
                // Each round needs a fresh canvas: on the last one, the box already drawn would
                // change what lies under the next.
                QImage cached = canvas(format, ratio, background, twoColours);
                {
                    QPainter painter(&cached);
                    painter.translate(moved);
                    cache.draw(&painter, place, {checked}, PieceCache::Background::Shows, piece);
                }
                QCOMPARE(cached, direct);
            }
            // A copy is made once; where none can be used, the piece is painted every time.
            QCOMPARE(painted, copied ? 2 : 4);
        }
    }

    void eachLookIsPaintedOnce()
    {
        int painted = 0;
        PieceCache cache;
        QImage image = canvas(QImage::Format_ARGB32_Premultiplied, 1, Qt::white, false);
        QPainter painter(&image);
        const auto draw = [&](const QRect& place, bool checked) {
            cache.draw(&painter, place, {checked}, PieceCache::Background::Shows,
                       CheckBoxPiece{m_style.get(), checked, &painted});
        };
        draw({0, 0, 16, 16}, false);
        // Same size, state and colour under it as the first box, in another place, so the count
        // stays at 1.
        draw({20, 0, 16, 16}, false);
        QCOMPARE(painted, 1);
        draw({40, 0, 16, 16}, true); // another look
        QCOMPARE(painted, 2);
        draw({0, 20, 18, 18}, true); // another size
        QCOMPARE(painted, 3);
        // Covers y 20 to 39 and leaves the checked box at (40, 0), which ends at y = 15, for the
        // last draw to land on.
        painter.fillRect(QRect(0, 20, 60, 20), QColor(48, 140, 198));
        draw({20, 20, 16, 16}, true); // another colour under it
        QCOMPARE(painted, 4);
        draw({40, 0, 16, 16}, true); // over a box already there: two colours under it
        QCOMPARE(painted, 5);
    }

    // A piece that covers its place is copied whatever lies under it; a printer or a recording
    // gets the piece painted.
    void aCoveringPieceIsCopiedOverAnything()
    {
        int painted = 0;
        // Fills its whole rect before the ellipse, so nothing of the target shows through, not
        // even at the anti-aliased edge. Covered relies on this.
        const auto piece = [&](QPainter* painter, const QRect& rect) {
            ++painted;
            painter->fillRect(rect, QColor(224, 224, 224));
            painter->setRenderHint(QPainter::Antialiasing);
            painter->setBrush(Qt::black);
            painter->drawEllipse(QRectF(rect).adjusted(2.5, 2.5, -2.5, -2.5));
        };
        // Spans y 12 to 28 and so crosses the colours' border at 20, the ground that kept the
        // check box from being copied.
        const QRect place(20, 12, 12, 17);
        QImage direct = canvas(QImage::Format_RGB32, 2, Qt::white, true);
        {
            QPainter painter(&direct);
            piece(&painter, place);
        }
        PieceCache cache;
        for (int round = 0; round < 2; ++round) {
            QImage cached = canvas(QImage::Format_RGB32, 2, Qt::white, true);
            QPainter painter(&cached);
            cache.draw(&painter, place, {}, PieceCache::Background::Covered, piece);
            // This painter shares its scope with the comparison, so it has to be ended by hand
            // first.
            painter.end();
            QCOMPARE(cached, direct);
        }
        QCOMPARE(painted, 2);

        QPicture recording;
        // A QPicture records painter commands, not pixels, so the piece is called again although
        // the cache has drawn this look before.
        QPainter painter(&recording);
        cache.draw(&painter, place, {}, PieceCache::Background::Covered, piece);
        QCOMPARE(painted, 3);
    }

private:
    std::unique_ptr<QStyle> m_style;
};

QTEST_MAIN(TestPieceCache)
#include "tst_piececache.moc"
