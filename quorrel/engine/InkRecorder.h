#pragma once

#include <QList>
#include <QPaintDevice>
#include <QRectF>
#include <QSizeF>
#include <QString>

#include <memory>

namespace quorrel {

/// A paint device that prints nothing and keeps where ink would go: the bounding box of each
/// mark in millimetres on the paper, text by its glyphs' real outlines. Painted through the
/// engine's own paintPage(), it sees the page exactly as a printer or PDF gets it.
class InkRecorder : public QPaintDevice
{
public:
    struct Mark
    {
        QRectF mm;          ///< the ink's bounding box on the paper, clipped as painted
        QString text;       ///< a text item's characters; empty for shapes and pictures
        qreal baseline = 0; ///< a text item's baseline, mm from the paper's top
    };

    explicit InkRecorder(const QSizeF& paperMm);
    ~InkRecorder() override;

    QPaintEngine* paintEngine() const override;
    /// The marks painted since the last take(), in the order painted.
    QList<Mark> take();

protected:
    int metric(PaintDeviceMetric metric) const override;

private:
    class Engine;
    std::unique_ptr<Engine> m_engine;
    QSizeF m_paper;
};

} // namespace quorrel
