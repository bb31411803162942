#pragma once

#include <QAbstractButton>
#include <QPixmap>

namespace kovrin {

/// A raised tool-bar button with a picture left of its caption. It never takes the keyboard
/// focus, so pressing it leaves the focused control (and its pending edit) where it is; it
/// clicks on a press and release inside the button.
class SpeedButton : public QAbstractButton
{
    Q_OBJECT

public:
    explicit SpeedButton(QWidget* parent = nullptr);

    QPixmap glyph() const { return m_glyph; }
    void setGlyph(const QPixmap& glyph);

    /// Pixels between the picture and the caption.
    static constexpr int Spacing = 4;

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QPixmap m_glyph;
};

} // namespace kovrin
