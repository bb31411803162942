/*
 * Draws a cell in layers: the style's item first, then any custom-edit content, then the grid
 * lines over both. Check box cells take their own path, where a finished look is cached and
 * copied. What to draw comes from the grid, which is asked for the cell kind, control and options
 * on each paint. For ordinary cells the delegate also creates a line editor and hands it to the
 * grid's editor keeper; from then on it fills and places the editor but does not write its text
 * back.
 */
#include "grid/GridDelegate.h"

#include "dataset/ClientDataSet.h"
#include "grid/DBEdit.h"
#include "grid/DBGrid.h"
#include "grid/DataSetModel.h"
#include "grid/FieldTextValidator.h"

#include <QApplication>
#include <QLineEdit>
#include <QPainter>

namespace grid {

GridDelegate::GridDelegate(DBGrid* grid) : QStyledItemDelegate(grid), m_grid(grid) {}

void GridDelegate::paint(QPainter* painter, const QStyleOptionViewItem& given, const QModelIndex& index) const
{
    QStyleOptionViewItem option = given;
    initStyleOption(&option, index);
    // Long text is cut at the cell's edge instead of ending in an ellipsis, and the style draws no
    // focus frame.
    option.textElideMode = Qt::ElideNone;
    option.state &= ~QStyle::State_HasFocus;
    const QWidget* widget = option.widget;
    QStyle* style = widget ? widget->style() : QApplication::style();
    const bool blank = m_grid->dataSetModel() && m_grid->dataSetModel()->hasBlankRow();
    const DBGrid::CellKind kind = m_grid->cellKind(index.column());
    const QString text = option.text;

    // Returns early because paintCheckBoxCell() draws the grid lines itself.
    if (!blank && kind == DBGrid::CellKind::CheckBox) {
        const CellControlList::Control* control = m_grid->controlAt(index.column());
        option.text.clear();
        // Case is ignored, so "y" ticks a box whose checked value is "Y"; a column without a
        // control shows an unticked box.
        paintCheckBoxCell(painter, option,
                          control && text.compare(control->checkedValue, Qt::CaseInsensitive) == 0, style);
        return;
    }
    // For a custom-edited cell this pass paints just the background; its text follows below and
    // would otherwise be drawn twice.
    if (blank || kind != DBGrid::CellKind::Ordinary)
        option.text.clear();
    // Only the part before the first line break is shown: "one\ntwo" appears as "one".
    if (!blank && kind == DBGrid::CellKind::Memo)
        option.text = (m_grid->memoAttributes() & mGridShow) ? text.section(QLatin1Char('\n'), 0, 0)
                                                             : QStringLiteral("(Memo)");
    style->drawControl(QStyle::CE_ItemViewItem, &option, painter, widget);

    if (!blank && kind == DBGrid::CellKind::CustomEdit) {
        const DBEdit* editor = m_grid->customEditor(index.column());
        const CellControlList::Control* control = m_grid->controlAt(index.column());
        // An editor painting itself as a cell does not go through the style's item drawing, so it
        // is given the matching text colour for a selected or disabled cell.
        const QColor color = option.palette.color(
            option.state & QStyle::State_Enabled ? QPalette::Active : QPalette::Disabled,
            option.state & QStyle::State_Selected ? QPalette::HighlightedText : QPalette::Text);
        // An always-drawing control draws every cell of its column; otherwise the cell shows
        // its text as any cell does.
        if (editor && control && control->alwaysDraw) {
            editor->paintAsCell(painter, option.rect, text, color);
        } else {
            QStyleOptionViewItem plain = option;
            plain.text = text;
            style->drawControl(QStyle::CE_ItemViewItem, &plain, painter, widget);
        }
    }
    paintLines(painter, option);
}

void GridDelegate::paintCheckBoxCell(QPainter* painter, const QStyleOptionViewItem& option, bool checked,
                                     const QStyle* style) const
{
    // Serves both direct painting and the cache, so everything must be placed by the rect passed
    // in, not by option.rect.
    const auto paintCell = [&](QPainter* target, const QRect& rect) {
        QStyleOptionViewItem cell = option;
        cell.rect = rect;
        style->drawControl(QStyle::CE_ItemViewItem, &cell, target, cell.widget);
        QStyleOptionViewItem box = cell;
        box.features |= QStyleOptionViewItem::HasCheckIndicator;
        // The three tick states exclude each other; all are cleared before one is set.
        box.state &= ~(QStyle::State_On | QStyle::State_Off | QStyle::State_NoChange);
        box.state |= checked ? QStyle::State_On : QStyle::State_Off;
        const QRect indicator =
            style->subElementRect(QStyle::SE_ItemViewItemCheckIndicator, &box, cell.widget);
        // Only the indicator's size is used, as the style would put it beside the text. A 16 by 16
        // box in a 100 by 20 cell lands 42 pixels in and 2 down.
        box.rect = QStyle::alignedRect(cell.direction, Qt::AlignCenter, indicator.size(), cell.rect);
        style->drawPrimitive(QStyle::PE_IndicatorItemViewItemCheck, &box, target, cell.widget);
        paintLines(target, cell);
    };
    // A cell of its own colour or with an icon is painted as it is: the look below does not
    // hold them.
    if (option.backgroundBrush.style() != Qt::NoBrush || !option.icon.isNull()) {
        paintCell(painter, option.rect);
        return;
    }
    // The style's check box and the cell around it are the dearest part of a tick's repaint:
    // each look is painted once and copied after.
    const PieceCache::Look look{
        qint64(reinterpret_cast<quintptr>(style)),
        qint64(option.state.toInt()) | qint64(checked) << 32,
        option.palette.cacheKey(),
        qint64(option.features.toInt()) | qint64(option.direction) << 16 |
            qint64(option.showDecorationSelected) << 20 | qint64(m_grid->options().toInt()) << 32,
    };
    // The look is the cache key: anything that alters the picture and is missing from it would let
    // one cell show another's piece. The tick sits at bit 32, above the state bits, so ticked and
    // unticked cells differ in key.
    m_pieces.draw(painter, option.rect, look, PieceCache::Background::Shows, paintCell);
}

void GridDelegate::paintLines(QPainter* painter, const QStyleOptionViewItem& option) const
{
    const Options options = m_grid->options();
    if (!(options & (dgColLines | dgRowLines)))
        return;
    // The pen alone changes: a whole save and restore of the painter costs more than the lines.
    const QPen pen = painter->pen();
    painter->setPen(option.palette.color(QPalette::Mid));
    // QRect's right and bottom are its last pixels, so the lines lie inside the cell: one 50 wide
    // starting at 0 has its column line at 49.
    const QRect r = option.rect;
    if (options & dgColLines)
        painter->drawLine(r.topRight(), r.bottomRight());
    if (options & dgRowLines)
        painter->drawLine(r.bottomLeft(), r.bottomRight());
    // The painter may go on to other drawing, so the caller's pen must be put back.
    painter->setPen(pen);
}

QWidget* GridDelegate::createEditor(QWidget* parent, const QStyleOptionViewItem&,
                                    const QModelIndex& index) const
{
    const ds::Field* field = m_grid->fieldAt(index.column());
    // A null editor tells the view to open none; the other cell kinds are not edited through this
    // delegate.
    if (!field || m_grid->cellKind(index.column()) != DBGrid::CellKind::Ordinary)
        return nullptr;
    auto* editor = new QLineEdit(parent);
    editor->setFrame(false);
    editor->setFont(m_grid->font());
    // The editor is the validator's parent, so both are destroyed together.
    editor->setValidator(new FieldTextValidator(*field, editor));
    m_grid->m_editors.inplaceEditorCreated(editor, index);
    return editor;
}

void GridDelegate::setEditorData(QWidget* editor, const QModelIndex& index) const
{
    auto* line = qobject_cast<QLineEdit*>(editor);
    // What the operator typed stays; only an untouched editor follows the field.
    if (!line || line->isModified())
        return;
    // setText() also clears the modified flag, so the editor still counts as untouched and keeps
    // following the field. With all text selected, the first key typed replaces it.
    line->setText(index.data(Qt::EditRole).toString());
    line->selectAll();
}

void GridDelegate::setModelData(QWidget*, QAbstractItemModel*, const QModelIndex&) const
{
    // The grid writes the editor's text itself, when the current cell changes.
}

void GridDelegate::updateEditorGeometry(QWidget* editor, const QStyleOptionViewItem& option,
                                        const QModelIndex&) const
{
    editor->setGeometry(m_grid->editorRect(option.rect));
}

// The base class would take Tab, Enter and Escape and close the editor on lost focus; returning
// false lets these events through.
bool GridDelegate::eventFilter(QObject*, QEvent*)
{
    return false;
}

} // namespace grid
