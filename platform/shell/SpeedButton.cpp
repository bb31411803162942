/*
 * Draws a button from a style-supplied bevel with a picture and caption on top, and measures
 * itself to match. sizeHint() and paintEvent() compute the content width by the same rule, so a
 * change to one has to be made in the other. Pressing and clicking come from QAbstractButton; only
 * the look is decided here.
 */
#include "shell/SpeedButton.h"

#include <QIcon>
#include <QPainter>
#include <QStyleOptionButton>

namespace kovrin {

SpeedButton::SpeedButton(QWidget* parent) : QAbstractButton(parent)
{
    setFocusPolicy(Qt::NoFocus);
    setAttribute(Qt::WA_Hover);
}

void SpeedButton::setGlyph(const QPixmap& glyph)
{
    m_glyph = glyph;
    // A new picture can change sizeHint(), so the layout is told as well as the painter.
    updateGeometry();
    update();
}

QSize SpeedButton::sizeHint() const
{
    const QFontMetrics metrics = fontMetrics();
    // Counted in logical pixels: a 32-pixel picture at ratio 2 takes 16.
    const QSize glyphSize = m_glyph.deviceIndependentSize().toSize();
    const int textWidth = text().isEmpty() ? 0 : metrics.horizontalAdvance(text());
    const int gap = (!m_glyph.isNull() && textWidth > 0) ? Spacing : 0;
    // With a 16 by 16 picture, a 30-pixel caption and a font 15 high this is 16 + 4 + 30 + 8 = 58
    // by 16 + 8 = 24.
    return QSize(glyphSize.width() + gap + textWidth + 8, qMax(glyphSize.height(), metrics.height()) + 8);
}

void SpeedButton::paintEvent(QPaintEvent*)
{
    QPainter painter(this);

    QStyleOptionButton option;
    option.initFrom(this);
    option.features = QStyleOptionButton::None;
    // initFrom() knows nothing of the pressed state, so it is added here.
    option.state |= isDown() ? QStyle::State_Sunken : QStyle::State_Raised;
    style()->drawControl(QStyle::CE_PushButtonBevel, &option, &painter, this);

    // Picture and caption are centred together; a pressed button shows them one pixel down-right.
    const QSize glyphSize = m_glyph.deviceIndependentSize().toSize();
    const QFontMetrics metrics = fontMetrics();
    const int textWidth = text().isEmpty() ? 0 : metrics.horizontalAdvance(text());
    const int gap = (!m_glyph.isNull() && textWidth > 0) ? Spacing : 0;
    const int contentWidth = glyphSize.width() + gap + textWidth;
    const int shift = isDown() ? 1 : 0;
    const int left = (width() - contentWidth) / 2 + shift;
    const int middle = height() / 2 + shift;

    if (!m_glyph.isNull()) {
        const QIcon::Mode mode = isEnabled() ? QIcon::Normal : QIcon::Disabled;
        const QPixmap shown =
            mode == QIcon::Normal ? m_glyph : QIcon(m_glyph).pixmap(glyphSize, QIcon::Disabled);
        painter.drawPixmap(left, middle - glyphSize.height() / 2, shown);
    }
    if (textWidth > 0) {
        const QRect textRect(left + glyphSize.width() + gap, 0, textWidth, height());
        // Only the vertical shift is applied, since left already includes the horizontal one.
        style()->drawItemText(&painter, textRect.translated(0, shift), Qt::AlignLeft | Qt::AlignVCenter,
                              palette(), isEnabled(), text(), QPalette::ButtonText);
    }
}

} // namespace kovrin
