#pragma once

#include <QGroupBox>
#include <QStringList>

class QButtonGroup;
class QRadioButton;

namespace kovrin {

/// A framed box with its caption in the top border and a set of radio items laid out in a row
/// of equal columns, exactly one of them chosen.
///
/// clicked() is raised only when the operator changes the chosen item, by mouse or by the arrow
/// keys (which go round the items in order); choosing the item already chosen, or setting the item in code,
/// raises nothing. The keyboard focus enters the group on the chosen item.
class RadioGroup : public QGroupBox
{
    Q_OBJECT

public:
    explicit RadioGroup(QWidget* parent = nullptr);

    QStringList items() const { return m_items; }
    /// Replaces the items; the first one becomes the chosen item.
    void setItems(const QStringList& items);

    int columns() const { return m_columns; }
    void setColumns(int columns);

    /// The chosen item, or -1 when there are no items.
    int itemIndex() const { return m_itemIndex; }
    void setItemIndex(int index);

signals:
    void clicked();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void onItemClicked(int index);
    void showChosenItem();
    void arrangeItems();
    // Below the caption and inside the frame.
    QRect itemArea() const;

    static constexpr int FrameInset = 5;
    static constexpr int CaptionIndent = 7;

    QStringList m_items;
    int m_columns = 1;
    int m_itemIndex = -1;
    QButtonGroup* m_group;
    QList<QRadioButton*> m_buttons;
};

} // namespace kovrin
