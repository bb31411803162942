/*
 * Lays radio items out in a grid inside a hand-drawn frame and keeps one of them chosen.
 * m_itemIndex holds the choice, and showChosenItem() carries it over to the buttons' checked
 * state, Tab stop and focus. Mouse clicks and arrow keys both arrive through the button group at
 * onItemClicked(), which raises clicked(); setItemIndex() changes the same state silently.
 * arrangeItems() runs again whenever items, columns, size, font or style change.
 */
#include "shell/RadioGroup.h"

#include <QApplication>
#include <QButtonGroup>
#include <QEvent>
#include <QKeyEvent>
#include <QPainter>
#include <QRadioButton>
#include <QStyle>
#include <QStyleOptionButton>
#include <QStyleOptionFocusRect>

namespace kovrin {

namespace {

// One item: a small circle with its caption 4 pixels to the right, so that long captions fit
// their columns; it answers a click anywhere in its column, not only on the circle and caption.
class RadioGroupItem : public QRadioButton
{
public:
    using QRadioButton::QRadioButton;

    static constexpr int IndicatorSize = 13;
    static constexpr int Spacing = 4;

    // A caption 60 pixels wide in a font 15 high asks for 13 + 4 + 60 + 2 = 79 by 15 + 2 = 17
    // pixels.
    QSize sizeHint() const override
    {
        const QFontMetrics metrics = fontMetrics();
        return QSize(IndicatorSize + Spacing + metrics.horizontalAdvance(text()) + 2,
                     qMax(IndicatorSize, metrics.height()) + 2);
    }
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    bool hitButton(const QPoint& pos) const override { return rect().contains(pos); }

    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        QStyleOptionButton option;
        initStyleOption(&option);
        option.rect = QRect(0, (height() - IndicatorSize) / 2, IndicatorSize, IndicatorSize);
        style()->drawPrimitive(QStyle::PE_IndicatorRadioButton, &option, &painter, this);

        const QFontMetrics metrics = fontMetrics();
        // The width is capped at the room right of the circle, so an overlong caption does not
        // stretch the focus rectangle drawn from it.
        const QRect textRect(IndicatorSize + Spacing, (height() - metrics.height()) / 2,
                             qMin(metrics.horizontalAdvance(text()), width() - IndicatorSize - Spacing),
                             metrics.height());
        style()->drawItemText(&painter, textRect, Qt::AlignLeft | Qt::AlignVCenter, palette(), isEnabled(),
                              text(), QPalette::WindowText);
        if (hasFocus()) {
            QStyleOptionFocusRect focus;
            focus.initFrom(this);
            focus.rect = textRect.adjusted(-1, 0, 1, 0);
            style()->drawPrimitive(QStyle::PE_FrameFocusRect, &focus, &painter, this);
        }
    }
};

} // namespace

RadioGroup::RadioGroup(QWidget* parent) : QGroupBox(parent), m_group(new QButtonGroup(this))
{
    m_group->setExclusive(true);
    connect(m_group, &QButtonGroup::idClicked, this, &RadioGroup::onItemClicked);
}

void RadioGroup::setItems(const QStringList& items)
{
    // Deleting a button also takes it out of the button group, which frees its id for the new
    // items.
    qDeleteAll(m_buttons);
    m_buttons.clear();
    m_items = items;
    for (qsizetype i = 0; i < items.size(); ++i) {
        auto* button = new RadioGroupItem(items.at(i), this);
        // The id is the position in m_buttons, so the index that idClicked delivers can be used as
        // m_itemIndex directly.
        m_group->addButton(button, int(i));
        // Key presses go to the focused item, not to the group, so the group has to filter them at
        // each item.
        button->installEventFilter(this);
        m_buttons.append(button);
        // A child added to a parent that is already visible stays hidden until shown.
        button->show();
    }
    m_itemIndex = items.isEmpty() ? -1 : 0;
    showChosenItem();
    arrangeItems();
}

void RadioGroup::setColumns(int columns)
{
    // At least 1, because arrangeItems() divides by it.
    m_columns = qMax(1, columns);
    arrangeItems();
}

void RadioGroup::setItemIndex(int index)
{
    // An index out of range is ignored, -1 included, so code cannot clear the choice while there
    // are items.
    if (index < 0 || index >= m_buttons.size() || index == m_itemIndex)
        return;
    m_itemIndex = index;
    showChosenItem();
}

void RadioGroup::onItemClicked(int index)
{
    if (index == m_itemIndex)
        return;
    // Stored before the signal goes out, so a listener that reads itemIndex() gets the new choice.
    m_itemIndex = index;
    showChosenItem();
    emit clicked();
}

bool RadioGroup::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() != QEvent::KeyPress)
        return QGroupBox::eventFilter(watched, event);
    const auto* key = static_cast<QKeyEvent*>(event);
    // Arrows on the numeric keypad carry KeypadModifier and still count; with Shift, Ctrl or Alt
    // the key is left to the item.
    if (key->modifiers() & ~Qt::KeypadModifier)
        return false;
    int step = 0;
    switch (key->key()) {
    case Qt::Key_Left:
    case Qt::Key_Up:
        step = -1;
        break;
    case Qt::Key_Right:
    case Qt::Key_Down:
        step = 1;
        break;
    default:
        return false;
    }
    // Adding count keeps the remainder from going negative: with 3 items, Up on item 0 gives (0 -
    // 1 + 3) % 3 = 2, and Down on item 2 gives 0.
    const auto count = int(m_buttons.size());
    const int from = int(m_buttons.indexOf(static_cast<QRadioButton*>(watched)));
    if (from < 0 || count == 0)
        return false;
    // The arrows go round the items in their order, as in a dialog's radio group.
    QRadioButton* next = m_buttons.at((from + step + count) % count);
    next->setFocus(Qt::TabFocusReason);
    // Takes the same path as a mouse click. A lone item wraps round to itself, which
    // onItemClicked() ignores.
    next->click();
    // Consumes the key, so the radio button's own arrow handling does not move the choice a second
    // time.
    return true;
}

void RadioGroup::showChosenItem()
{
    // Noted before the policies change. Focus follows the choice only if it was inside the group
    // already, so setting an item from code does not pull it away from another control.
    QWidget* focused = QApplication::focusWidget();
    const bool hadFocus = focused && isAncestorOf(focused);
    for (qsizetype i = 0; i < m_buttons.size(); ++i) {
        QRadioButton* button = m_buttons.at(i);
        const bool chosen = i == m_itemIndex;
        if (chosen)
            button->setChecked(true);
        // Only the chosen item is a Tab stop, so Tab enters and leaves the group in one step.
        button->setFocusPolicy(chosen ? Qt::StrongFocus : Qt::ClickFocus);
    }
    QRadioButton* chosenButton = m_itemIndex >= 0 ? m_buttons.at(m_itemIndex) : nullptr;
    // Focus given to the group lands on the chosen item; without items the proxy is cleared.
    setFocusProxy(chosenButton);
    if (hadFocus && chosenButton)
        chosenButton->setFocus(Qt::OtherFocusReason);
}

void RadioGroup::arrangeItems()
{
    if (m_buttons.isEmpty())
        return;
    const QRect area = itemArea();
    // Rounded up, and filled row by row: 5 items in 2 columns need (5 + 2 - 1) / 2 = 3 rows. In an
    // area of 200 by 90, item 3 goes to column 1, row 1, so 100 pixels right and 30 down; being 17
    // high, it is centred by a further (30 - 17) / 2 = 6.
    const int rows = int((m_buttons.size() + m_columns - 1) / m_columns);
    const int columnWidth = area.width() / m_columns;
    const int rowHeight = qMax(1, area.height() / rows);
    for (qsizetype i = 0; i < m_buttons.size(); ++i) {
        const int column = int(i) % m_columns;
        const int row = int(i) / m_columns;
        QRadioButton* button = m_buttons.at(i);
        const int height = qMin(rowHeight, button->sizeHint().height());
        const int top = area.top() + row * rowHeight + (rowHeight - height) / 2;
        button->setGeometry(area.left() + column * columnWidth, top, columnWidth, height);
    }
}

QRect RadioGroup::itemArea() const
{
    const int top = fontMetrics().height();
    return QRect(FrameInset, top, width() - 2 * FrameInset, height() - top - FrameInset);
}

void RadioGroup::paintEvent(QPaintEvent*)
{
    // An etched frame whose top line runs through the middle of the caption.
    QPainter painter(this);
    const QFontMetrics metrics = fontMetrics();
    const QString caption = title();
    const QRect captionRect(CaptionIndent, 0, caption.isEmpty() ? 0 : metrics.horizontalAdvance(caption) + 4,
                            metrics.height());
    // The caption's place is cut out of the clip, so the frame's top line stops on either side of
    // it and the background stays untouched. An empty caption has zero width and cuts out nothing.
    painter.setClipRegion(QRegion(rect()).subtracted(captionRect));
    // drawRect() covers one pixel more than the width it is given. In a box 200 wide the dark
    // outline spans 0 to 198 and the light one, moved by a pixel, 1 to 199, which still fits.
    const QRect frame = rect().adjusted(0, metrics.height() / 2, -1, -1);
    painter.setPen(palette().color(QPalette::Mid));
    painter.drawRect(frame.adjusted(0, 0, -1, -1));
    painter.setPen(palette().color(QPalette::Light));
    painter.drawRect(frame.adjusted(1, 1, 0, 0));
    painter.setClipping(false);
    if (!caption.isEmpty())
        style()->drawItemText(&painter, captionRect, Qt::AlignCenter, palette(), isEnabled(), caption,
                              QPalette::WindowText);
}

void RadioGroup::resizeEvent(QResizeEvent* event)
{
    QGroupBox::resizeEvent(event);
    arrangeItems();
}

void RadioGroup::changeEvent(QEvent* event)
{
    QGroupBox::changeEvent(event);
    // Item heights and the top of the item area come from font metrics, so the old positions no
    // longer hold.
    if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange)
        arrangeItems();
}

} // namespace kovrin
