/*
 * Binds a table view to a data set and keeps the view's current cell on the data set's current
 * row. Moves by key, mouse, wheel or scroll bar go through moveTo to the selection model, whose
 * gate writes editor text and moves the data set first; moves that begin in the data set arrive
 * through followDataSet. m_editors holds the cell editors, and keys pressed in them come back
 * through eventFilter. setDataSource builds the model, selection and connections; loaded looks up
 * the custom controls, so options and control lines must be set before it. Failures in handlers go
 * to m_relay.
 */
#include "grid/DBGrid.h"

#include "dataset/ClientDataSet.h"
#include "dataset/DataSource.h"
#include "grid/DBEdit.h"
#include "grid/DataSetModel.h"
#include "grid/GridDelegate.h"
#include "grid/GridError.h"
#include "grid/GridScrollBar.h"
#include "grid/GridSelectionModel.h"
#include "grid/IndicatorHeader.h"

#include <QApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMessageBox>
#include <QScopedValueRollback>

namespace grid {

using RowState = ds::ClientDataSet::State;

namespace {

// Whether the operator means to leave a single-line editor with an arrow key: only when the
// whole text is selected or the caret stands at the end the arrow points to.
bool arrowLeavesEditor(const QLineEdit* editor, int key)
{
    const QString text = editor->text();
    if (editor->hasSelectedText() && editor->selectedText() == text)
        return true;
    if (editor->hasSelectedText())
        return false;
    // Up counts as towards the start and Down as towards the end. In an empty editor the caret is
    // at both ends, so any of the four arrows leaves it.
    const bool towardsStart = key == Qt::Key_Left || key == Qt::Key_Up;
    return towardsStart ? editor->cursorPosition() == 0 : editor->cursorPosition() == text.size();
}

bool ask(QWidget* parent, const QString& question, QMessageBox::StandardButtons buttons,
         QMessageBox::StandardButton yes)
{
    QMessageBox box(QMessageBox::Question, QStringLiteral("Confirm"), question, buttons, parent);
    // Plain text keeps the question from being read as markup. The confirming button is the
    // default, so Enter agrees; any other way out of the box counts as no.
    box.setTextFormat(Qt::PlainText);
    box.setDefaultButton(yes);
    return box.exec() == yes;
}

// Repaints the indicator of one row, where its mark may have changed.
void updateIndicator(QHeaderView* header, int row)
{
    // Callers pass -1 when there was no current cell, so rows outside the header are simply
    // ignored.
    if (row < 0 || row >= header->count())
        return;
    header->viewport()->update(0, header->sectionViewportPosition(row), header->viewport()->width(),
                               header->sectionSize(row));
}

} // namespace

DBGrid::DBGrid(QWidget* parent) : QTableView(parent)
{
    // The mark is worked out from the data set's state each time the header asks and is stored
    // nowhere, so whatever changes the state or the current row must also repaint the indicator.
    // The blank row of an empty data set gets no mark.
    setVerticalHeader(new IndicatorHeader(
        [this](int row) {
            const ds::ClientDataSet* data = dataSet();
            if (!data || !data->isActive() || row != currentRow() || !m_model || m_model->hasBlankRow())
                return IndicatorHeader::Mark::None;
            switch (data->state()) {
            case RowState::Edit:
                return IndicatorHeader::Mark::Edit;
            case RowState::Insert:
                return IndicatorHeader::Mark::Insert;
            default:
                return IndicatorHeader::Mark::Browse;
            }
        },
        m_relay, this));
    setVerticalScrollBar(new GridScrollBar(Qt::Vertical, m_relay, this));
    setHorizontalScrollBar(new GridScrollBar(Qt::Horizontal, m_relay, this));
    connect(verticalScrollBar(), &QAbstractSlider::actionTriggered, this,
            [this](int action) { m_relay.shield([&] { verticalScrollAction(action); }); });
    // Pressing an indicator changes the row only; the column stays where it was.
    connect(static_cast<IndicatorHeader*>(verticalHeader()), &IndicatorHeader::rowPressed, this,
            [this](int row) { m_relay.shield([&] { moveTo(row, currentColumn()); }); });

    // The view's own reactions to its headers would select whole rows and columns and size
    // columns to their contents; here a title only starts a drag, and an indicator moves.
    for (QHeaderView* header : {horizontalHeader(), verticalHeader()}) {
        disconnect(header, &QHeaderView::sectionPressed, this, nullptr);
        disconnect(header, &QHeaderView::sectionEntered, this, nullptr);
        disconnect(header, &QHeaderView::sectionHandleDoubleClicked, this, nullptr);
    }
    connect(horizontalHeader(), &QHeaderView::sectionResized, this, &DBGrid::columnResized);
    connect(horizontalHeader(), &QHeaderView::sectionMoved, this, [this] { m_editors.placeCustomEditors(); });
    connect(horizontalHeader(), &QHeaderView::sectionClicked, this, [this](int column) {
        if (const ds::Field* f = fieldAt(column); f && m_titleButtons)
            emit titleButtonClicked(f->name());
    });
    // The signal covers the whole application, because the grid must also hear of focus moving
    // between its child editors and other widgets.
    connect(qApp, &QApplication::focusChanged, this, &DBGrid::focusChanged);

    setItemDelegate(new GridDelegate(this));
    setSelectionMode(QAbstractItemView::SingleSelection);
    setSelectionBehavior(QAbstractItemView::SelectItems);
    // The view itself never starts an editor: opening one is left to f2, typeInto and
    // mousePressEvent, which first look at the kind of cell.
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setTabKeyNavigation(true);
    setCornerButtonEnabled(false);
    setTextElideMode(Qt::ElideNone);
    setShowGrid(false); // the delegate draws the lines the options ask for
    setVerticalScrollMode(QAbstractItemView::ScrollPerItem);
    setHorizontalScrollMode(QAbstractItemView::ScrollPerItem);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    horizontalHeader()->setMinimumSectionSize(4);
    horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    horizontalHeader()->setHighlightSections(false);
    // The setters are run with the members' initial values so that headers and scroll bars agree
    // with them from the start.
    setOptions(m_options);
    setShowHorzScrollBar(m_showHorzScrollBar);
    applyRowHeight();
    applyTitleSettings();
}

DBGrid::~DBGrid()
{
    // Focus moves while the child widgets go; the grid no longer hears of it.
    disconnect(qApp, nullptr, this, nullptr);
    for (const auto& c : std::as_const(m_dataSetConnections))
        disconnect(c);
    // The data set holds a callback that captures this grid, so it has to be withdrawn before the
    // grid is gone.
    if (m_boundDataSet)
        m_boundDataSet->removePendingEditor(this);
}

// Settings --------------------------------------------------------------------------------

void DBGrid::setDataSource(ds::DataSource* source)
{
    for (const auto& c : std::as_const(m_dataSetConnections))
        disconnect(c);
    m_dataSetConnections.clear();
    if (m_boundDataSet)
        m_boundDataSet->removePendingEditor(this);
    m_source = source;
    ds::ClientDataSet* data = dataSet();
    // Remembered apart from the source, since dataSet() asks the source afresh each time, while
    // the callback must be removed from the very data set it was given to.
    m_boundDataSet = data;
    if (data)
        data->addPendingEditor(this, [this] { m_editors.writePending(); });
    // Neither setModel nor setSelectionModel deletes what it replaces. The old objects are kept
    // here and deleted only once the view has let go of them.
    QItemSelectionModel* oldSelection = selectionModel();
    DataSetModel* oldModel = m_model;
    // While these are null, methods that test them, such as followDataSet and fieldAt, do nothing
    // or return null, so calls made during the swap do not touch the old model.
    m_model = nullptr;
    m_selection = nullptr;
    if (!data) {
        setModel(nullptr);
        delete oldSelection;
        delete oldModel;
        return;
    }
    using ds::ClientDataSet;
    // Connected before the model is made, so the layout is in place before the model reads
    // the visible fields.
    // Connected before the model is made: the layout must be in place before the model reads
    // the visible fields, and the view must know rows are coming or going before it hears of
    // them, so that it follows instead of asking the data set to move.
    const auto changing = [this] { m_structureChanging = true; };
    const auto changed = [this] { m_structureChanging = false; };
    m_dataSetConnections << connect(data, &ClientDataSet::reset, this, &DBGrid::dataSetReset)
                         << connect(data, &ClientDataSet::rowsAboutToBeInserted, this, changing)
                         << connect(data, &ClientDataSet::rowsAboutToBeRemoved, this, changing)
                         << connect(data, &ClientDataSet::aboutToReset, this, changing);
    m_model = new DataSetModel(data, this);
    m_model->setBlankRowWhenEmpty(true);
    // Slots run in the order they were connected. These come after the model's own, so
    // m_structureChanging is still set while the view reacts to the model and is cleared
    // afterwards.
    m_dataSetConnections << connect(data, &ClientDataSet::rowsInserted, this, changed)
                         << connect(data, &ClientDataSet::rowsRemoved, this, changed)
                         << connect(data, &ClientDataSet::reset, this, changed)
                         << connect(data, &ClientDataSet::currentRowChanged, this, &DBGrid::followDataSet)
                         << connect(data, &ClientDataSet::stateChanged, this, [this](RowState state) {
                                // Editing and posting change the current row's mark only.
                                if (state == RowState::Inactive)
                                    verticalHeader()->viewport()->update();
                                else
                                    updateIndicator(verticalHeader(), currentRow());
                                m_editors.placeCustomEditors();
                            });
    // setModel gives the view a plain selection model. It is replaced below by one that asks gate
    // before the current cell changes, and then deleted.
    setModel(m_model);
    m_selection = new GridSelectionModel(
        m_model, [this](const QModelIndex& requested) { return gate(requested); }, this);
    QItemSelectionModel* viewSelection = selectionModel();
    setSelectionModel(m_selection);
    // The headers highlight no selected sections, yet would repaint the current column's title
    // on every move between rows; their current-cell handling repaints what a move changes.
    for (QHeaderView* header : {horizontalHeader(), verticalHeader()})
        disconnect(m_selection, &QItemSelectionModel::selectionChanged, header, nullptr);
    delete viewSelection;
    delete oldSelection;
    delete oldModel;
    // The editor's cell is about to lose its index, so the editor is closed while the index still
    // holds.
    connect(m_model, &QAbstractItemModel::modelAboutToBeReset, this,
            [this] { m_editors.closeInplaceEditor(); });
    connect(m_model, &QAbstractItemModel::modelReset, this, &DBGrid::modelReset);
    m_editors.setDataSource(source);
    if (data->isActive())
        m_layout.applyTo(*data);
    // Installing a model sends no reset signal, so the widths, the current cell and the custom
    // editors are set up by a direct call.
    modelReset();
}

void DBGrid::setErrorSink(FailureRelay::ErrorSink sink)
{
    m_relay.setErrorSink(std::move(sink));
    // The editors take the sink from the relay because the parameter has just been moved from.
    m_editors.setErrorSink(m_relay.errorSink());
}

void DBGrid::setOptions(Options options)
{
    m_options = options;
    horizontalHeader()->setVisible(options & dgTitles);
    verticalHeader()->setVisible(options & dgIndicator);
    // One option governs both dragging a column to another place and dragging its border.
    horizontalHeader()->setSectionsMovable(options & dgColumnResize);
    horizontalHeader()->setSectionResizeMode(options & dgColumnResize ? QHeaderView::Interactive
                                                                      : QHeaderView::Fixed);
    setWordWrap(options & dgWordWrap);
    viewport()->update();
}

void DBGrid::setKeyOptions(KeyOptions options)
{
    m_keyOptions = options;
}

void DBGrid::setEditControlOptions(EditControlOptions options)
{
    m_editControlOptions = options;
}

void DBGrid::setControlType(const QStringList& lines)
{
    // Parsing comes first, so an exception from it leaves the old controls and lines in place. The
    // editors are not told here; they receive m_controls in loaded.
    m_controls = CellControlList::parse(lines);
    m_controlTypeLines = lines;
    viewport()->update();
}

void DBGrid::setSelected(const QStringList& lines)
{
    // A bad line throws before anything is stored, so the old layout and its lines stay together.
    m_layout = ColumnLayout::parse(lines);
    m_selectedLines = lines;
    // With the data set closed, the layout is only kept; dataSetReset applies it when the data set
    // opens.
    if (dataSet() && dataSet()->isActive()) {
        m_layout.applyTo(*dataSet());
        dataSet()->notifyFieldsChanged();
    }
}

void DBGrid::setUseTFields(bool useTFields)
{
    if (!useTFields)
        throw EGridError(objectName() +
                         QStringLiteral(": columns of the grid's own are not offered; UseTFields "
                                        "must stay on"));
}

void DBGrid::setMemoAttributes(MemoAttributes attributes)
{
    m_memoAttributes = attributes;
    viewport()->update();
}

void DBGrid::setTitleLines(int lines)
{
    m_titleLines = std::max(1, lines);
    applyTitleSettings();
}

void DBGrid::setTitleAlignment(Qt::Alignment alignment)
{
    // Only the horizontal part is kept, as applyTitleSettings adds the vertical centring itself.
    m_titleAlignment = alignment & Qt::AlignHorizontal_Mask;
    applyTitleSettings();
}

void DBGrid::setTitleButtons(bool buttons)
{
    m_titleButtons = buttons;
    applyTitleSettings();
}

void DBGrid::setTitleColor(const QColor& color)
{
    // Both roles are set so that the header's sections and its empty background match; titleColor
    // reads Button back.
    QPalette p = horizontalHeader()->palette();
    p.setColor(QPalette::Button, color);
    p.setColor(QPalette::Window, color);
    horizontalHeader()->setPalette(p);
}

QColor DBGrid::titleColor() const
{
    return horizontalHeader()->palette().color(QPalette::Button);
}

void DBGrid::setTitleFont(const QFont& font)
{
    horizontalHeader()->setFont(font);
    // The title font decides the header's height and also the least width of each column, so both
    // are worked out again.
    applyTitleSettings();
    applyColumnWidths();
}

QFont DBGrid::titleFont() const
{
    return horizontalHeader()->font();
}

void DBGrid::setFixedCols(int columns)
{
    if (columns != 0)
        throw EGridError(objectName() +
                         QStringLiteral(": FixedCols %1 is not offered; only the indicator column "
                                        "stays put")
                             .arg(columns));
}

void DBGrid::setShowHorzScrollBar(bool show)
{
    m_showHorzScrollBar = show;
    setHorizontalScrollBarPolicy(show ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff);
}

void DBGrid::loaded()
{
    // Custom controls are looked for in the whole window with ecoSearchOwnerForm, otherwise only
    // under the grid's parent. The controls must therefore exist before loaded is called.
    QWidget* scope = m_editControlOptions & ecoSearchOwnerForm ? window() : parentWidget();
    m_editors.takeOver(m_controls, scope);
    m_editors.placeCustomEditors();
}

// What the grid shows -------------------------------------------------------------------

ds::ClientDataSet* DBGrid::dataSet() const
{
    return m_source ? m_source->dataSet() : nullptr;
}

ds::Field* DBGrid::fieldAt(int column) const
{
    return m_model ? m_model->fieldAt(column) : nullptr;
}

int DBGrid::columnOf(const QString& fieldName) const
{
    if (!m_model)
        return -1;
    // The result is a logical column, which stays the same when the operator drags columns about.
    for (int c = 0; c < m_model->columnCount(); ++c)
        if (m_model->fieldAt(c)->name().compare(fieldName, Qt::CaseInsensitive) == 0)
            return c;
    return -1;
}

const CellControlList::Control* DBGrid::controlAt(int column) const
{
    const ds::Field* f = fieldAt(column);
    return f ? m_controls.find(f->name()) : nullptr;
}

DBGrid::CellKind DBGrid::cellKind(int column) const
{
    const ds::Field* f = fieldAt(column);
    if (!f)
        return CellKind::Ordinary;
    // A control line comes before the field's own kind. A custom-edit line counts only once a
    // control has been taken over for it: a memo field whose control was not found is still a Memo
    // and opens the dialog.
    if (const auto* control = m_controls.find(f->name())) {
        if (control->type == CellControlList::Type::CheckBox)
            return CellKind::CheckBox;
        if (customEditor(column))
            return CellKind::CustomEdit;
    }
    return f->kind() == ds::FieldKind::Memo ? CellKind::Memo : CellKind::Ordinary;
}

bool DBGrid::isColumnReadOnly(int column) const
{
    const ds::Field* f = fieldAt(column);
    // A column without a field counts as read-only, so editing and tab stops pass it by.
    if (!f)
        return true;
    const ColumnLayout::Column* line = m_layout.find(f->name());
    return f->isReadOnly() || (line && line->readOnly);
}

DBEdit* DBGrid::customEditor(int column) const
{
    const ds::Field* f = fieldAt(column);
    if (!f)
        return nullptr;
    return m_editors.customEditor(f->name());
}

int DBGrid::columnWidthFor(const ds::Field& field) const
{
    const int digit = fontMetrics().horizontalAdvance(QLatin1Char('0'));
    // The title sets the lower limit. With digits 7 pixels wide, a display width of 10 needs 10 *
    // 7 + 4 = 74 pixels; a title of 90 pixels needs 94, and 94 wins.
    const int title = QFontMetrics(titleFont()).horizontalAdvance(field.displayName()) + 4;
    return std::max(field.displayWidth() * digit + 4, title);
}

QRect DBGrid::editorRect(const QRect& cell) const
{
    // The cell's own lines stay visible around an editor.
    return cell.adjusted(0, 0, m_options & dgColLines ? -1 : 0, m_options & dgRowLines ? -1 : 0);
}

int DBGrid::currentRow() const
{
    return currentIndex().isValid() ? currentIndex().row() : -1;
}

int DBGrid::currentColumn() const
{
    // With no current cell, the last column used is returned, so that the operator comes back to
    // it when rows appear again. A negative m_lastColumn becomes 0.
    return currentIndex().isValid() ? currentIndex().column() : std::max(0, m_lastColumn);
}

// The data set's current row as a row of the view; the blank row of an empty data set counts
// as current.
int DBGrid::dataSetRowInView() const
{
    const ds::ClientDataSet* data = dataSet();
    if (!data || !data->isActive() || !m_model)
        return -1;
    if (m_model->hasBlankRow())
        return 0;
    return data->currentRow();
}

int DBGrid::visibleRowCount() const
{
    // Only whole rows count: a viewport of 410 pixels with rows of 20 gives 20. The lower limits
    // of 1 avoid a division by zero and make a page move at least one row.
    const int height = std::max(1, verticalHeader()->defaultSectionSize());
    return std::max(1, viewport()->height() / height);
}

// Layout ----------------------------------------------------------------------------------

void DBGrid::dataSetReset()
{
    // Runs on every opening and closing; on closing the data set is no longer active and its
    // fields are left alone.
    if (dataSet() && dataSet()->isActive())
        m_layout.applyTo(*dataSet());
}

void DBGrid::modelReset()
{
    // Columns dragged elsewhere go back to the field order.
    QHeaderView* header = horizontalHeader();
    // Going up through the logical numbers leaves the columns already placed where they are. From
    // the order 2, 0, 1, column 0 moves to the front (0, 2, 1), then column 1 moves to second
    // place (0, 1, 2).
    if (header->sectionsMoved())
        for (int logical = 0; logical < header->count(); ++logical)
            if (header->visualIndex(logical) != logical)
                header->moveSection(header->visualIndex(logical), logical);
    // Widths come first, since followDataSet may scroll to the current cell and the editors are
    // then placed over it.
    applyColumnWidths();
    followDataSet();
    m_editors.placeCustomEditors();
}

void DBGrid::applyColumnWidths()
{
    if (!m_model)
        return;
    // resizeSection makes the header call columnResized, which would take these widths for the
    // operator's and write them into the fields. The guard stops that and restores the flag on any
    // way out.
    QScopedValueRollback guard(m_sizing, true);
    for (int c = 0; c < m_model->columnCount(); ++c)
        horizontalHeader()->resizeSection(c, columnWidthFor(*m_model->fieldAt(c)));
}

void DBGrid::applyTitleSettings()
{
    QHeaderView* header = horizontalHeader();
    header->setDefaultAlignment(m_titleAlignment | Qt::AlignVCenter);
    header->setSectionsClickable(m_titleButtons);
    const int lineHeight = QFontMetrics(header->font()).height();
    // With two title lines and a font 15 pixels high, this is 2 * 15 + 6 = 36 pixels.
    header->setFixedHeight(m_titleLines * lineHeight + 6);
}

void DBGrid::applyRowHeight()
{
    // One text line per row, whatever the cells hold.
    const int height = fontMetrics().height() + 4;
    // The minimum is lowered first so that it cannot hold the default row height above the one
    // wanted.
    verticalHeader()->setMinimumSectionSize(1);
    verticalHeader()->setDefaultSectionSize(height);
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
}

void DBGrid::columnResized(int column, int, int newSize)
{
    if (m_sizing)
        return;
    ds::Field* f = fieldAt(column);
    if (!f)
        return;
    // A dragged border snaps to whole characters and never cuts into the title.
    const int digit = std::max(1, fontMetrics().horizontalAdvance(QLatin1Char('0')));
    // With digits 7 pixels wide, a border dropped at 100 gives 96 / 7 = 13.7, rounded to 14
    // characters, and the column settles at 14 * 7 + 4 = 102 pixels, or wider if the title needs
    // it.
    const int characters = std::max(1, int(std::lround(double(newSize - 4) / digit)));
    f->setDisplayWidth(characters);
    const int width = columnWidthFor(*f);
    if (width != newSize) {
        // Keeps the correction from entering columnResized a second time.
        QScopedValueRollback guard(m_sizing, true);
        horizontalHeader()->resizeSection(column, width);
    }
    m_editors.placeCustomEditors();
}

void DBGrid::changeEvent(QEvent* event)
{
    QTableView::changeEvent(event);
    if (event->type() == QEvent::FontChange) {
        // Row height and column widths are both measured with the grid's font, so they must follow
        // it.
        applyRowHeight();
        applyColumnWidths();
        m_editors.setFont(font());
    }
}

// Keeping the view and the data set in step ----------------------------------------------

QModelIndex DBGrid::gate(const QModelIndex& requested)
{
    // Rows coming or going inside the data set: the view only follows.
    if (m_structureChanging)
        return requested;
    // Typed text belongs to the row being left, so it is written before the data set moves. If it
    // is refused, the empty index is returned in place of the requested one.
    if (!m_editors.commit())
        return {};
    ds::ClientDataSet* data = dataSet();
    // A change of column within the row does not concern the data set, so a row being edited stays
    // in editing.
    if (!data || !data->isActive() || requested.row() == dataSetRowInView())
        return requested;
    try {
        // Leaving the row may throw; the failure is reported here and the move is given up. The
        // row is read back afterwards: when an untouched new row 3 is left for row 5 and
        // disappears, the wanted record is at row 4.
        data->setCurrentRow(requested.row());
    } catch (...) {
        m_relay.report(std::current_exception());
        return {};
    }
    // Cancelling an unchanged new row may have moved the rows after it up by one.
    return m_model->index(dataSetRowInView(), requested.column());
}

bool DBGrid::moveTo(int row, int column)
{
    if (!m_model || row < 0 || row >= m_model->rowCount() || column < 0 || column >= m_model->columnCount())
        return false;
    const QModelIndex target = m_model->index(row, column);
    // Asking for the cell that is already current succeeds without passing through gate, so
    // nothing is written. Callers that need the row checked anyway use checkRowInPlace.
    if (target == currentIndex())
        return true;
    const QModelIndex before = currentIndex();
    m_selection->setCurrentIndex(target, QItemSelectionModel::ClearAndSelect);
    // The gate may land on another row than the one asked for, so any change counts as success.
    // False means that the move was refused or the target was outside the model.
    return currentIndex() != before || currentIndex() == target;
}

void DBGrid::moveBy(int rows)
{
    if (!m_model || m_model->rowCount() == 0)
        return;
    // A move past either end stops there: from row 8 of 10, a page of 5 aims at 13 and lands on 9.
    const int row = std::clamp(currentRow() + rows, 0, m_model->rowCount() - 1);
    if (row == currentRow())
        checkRowInPlace();
    else
        moveTo(row, currentColumn());
}

// A move that cannot move (Up on the first row): the row is still posted or cancelled.
void DBGrid::checkRowInPlace()
{
    if (!m_editors.commit())
        return;
    // What checkBrowseMode throws is not caught here; it goes up to the relay call around the key,
    // wheel or scroll bar handler.
    if (ds::ClientDataSet* data = dataSet(); data && data->isActive())
        data->checkBrowseMode();
}

void DBGrid::followDataSet()
{
    if (!m_model || !m_selection)
        return;
    const int row = dataSetRowInView();
    if (row < 0 || m_model->columnCount() == 0) {
        // m_lastColumn is left as it is, because currentChanged stores only valid cells.
        if (currentIndex().isValid())
            m_selection->followCurrentIndex({});
        return;
    }
    // The data set decides the row and the view its column, limited to the columns there are now.
    const QModelIndex target =
        m_model->index(row, std::clamp(currentColumn(), 0, m_model->columnCount() - 1));
    if (target == currentIndex())
        return;
    // An in-place editor belongs to one row and must not stay open over a row that is no longer
    // current.
    if (m_editors.inplaceEditor() && m_editors.inplaceRow() != row)
        m_editors.closeInplaceEditor();
    // The data set has already moved, so the view follows it instead of asking for a move with
    // setCurrentIndex, as moveTo does.
    m_selection->followCurrentIndex(target);
}

void DBGrid::rowsAboutToBeRemoved(const QModelIndex& parent, int start, int end)
{
    // Done before the base class handles the removal, while the editor's row number is still
    // right: an editor on row 4 closes when rows 3 to 5 go.
    if (m_editors.inplaceEditor() && m_editors.inplaceRow() >= start && m_editors.inplaceRow() <= end)
        m_editors.closeInplaceEditor();
    QTableView::rowsAboutToBeRemoved(parent, start, end);
}

void DBGrid::currentChanged(const QModelIndex& current, const QModelIndex& previous)
{
    QTableView::currentChanged(current, previous);
    if (current.isValid()) {
        m_lastColumn = current.column();
        scrollTo(current);
    }
    // Only the rows left and entered can change their mark, so the rest of the indicator column is
    // not repainted.
    updateIndicator(verticalHeader(), previous.row());
    updateIndicator(verticalHeader(), current.row());
    m_editors.placeCustomEditors();
}

// Editors ---------------------------------------------------------------------------------

bool DBGrid::canStartEdit() const
{
    const ds::ClientDataSet* data = dataSet();
    // The grid's option and the data set must both allow editing; a read-only column is a separate
    // check in canEditCell.
    return (m_options & dgEditing) && data && data->canModify();
}

bool DBGrid::canEditCell(int column) const
{
    return canStartEdit() && !isColumnReadOnly(column);
}

bool DBGrid::hasGridFocus() const
{
    // The window's own focus widget is asked, not the application's, so the grid still counts as
    // focused while a dialog is in front.
    const QWidget* focused = window()->focusWidget();
    return focused && (focused == this || isAncestorOf(focused));
}

void DBGrid::updateGeometries()
{
    QTableView::updateGeometries();
    // Custom editors lie over cells, so they are placed anew whenever the geometry changes or,
    // below, the contents scroll.
    m_editors.placeCustomEditors();
}

void DBGrid::scrollContentsBy(int dx, int dy)
{
    QTableView::scrollContentsBy(dx, dy);
    m_editors.placeCustomEditors();
}

// Focus moving to another control of the window is leaving the grid; a dialog coming up is not.
void DBGrid::focusChanged(QWidget*, QWidget* now)
{
    // With no focus widget or one in another window, m_focusInside is left untouched, and coming
    // back from a dialog does not look like a new entry.
    if (!now || now->window() != window())
        return;
    const bool inside = now == this || isAncestorOf(now);
    const bool left = m_focusInside && !inside;
    // Stored before gridExited runs, because a refused commit there may bring the focus back and
    // call this method again.
    m_focusInside = inside;
    m_editors.placeCustomEditors();
    if (left)
        m_relay.shield([this] { gridExited(); });
}

void DBGrid::gridExited()
{
    // The refused text stays in its editor, the focus returns to it, and the row is not cancelled.
    if (!m_editors.commit()) {
        m_editors.refocusRefusedEditor();
        return;
    }
    ds::ClientDataSet* data = dataSet();
    // The commit above comes first, so text still in an editor counts as a modification. Only a
    // new row in which nothing was entered is cancelled.
    if ((m_options & dgCancelOnExit) && data && data->state() == RowState::Insert && !data->isModified())
        data->cancel();
}

// Keys ------------------------------------------------------------------------------------

bool DBGrid::event(QEvent* event)
{
    if (event->type() == FailureRelay::FailureEvent::eventType()) {
        m_relay.deliver(event);
        return true;
    }
    // Qt's event loop is not made to carry exceptions, so event handling runs inside the relay's
    // boundary.
    return m_relay.boundary([&] { return QTableView::event(event); });
}

bool DBGrid::viewportEvent(QEvent* event)
{
    return m_relay.boundary([&] { return QTableView::viewportEvent(event); });
}

bool DBGrid::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() != QEvent::KeyPress)
        return QTableView::eventFilter(watched, event);
    auto* editor = qobject_cast<QLineEdit*>(watched);
    // Only the open in-place editor and DBEdit controls are of interest; key presses for other
    // widgets go to the base class.
    if (!editor || (editor != m_editors.inplaceEditor() && !qobject_cast<DBEdit*>(editor)))
        return QTableView::eventFilter(watched, event);
    // A true result keeps the key from the editor, while false lets the editor handle it as
    // ordinary typing.
    return m_relay.boundary([&] { return editorKeyPress(editor, static_cast<QKeyEvent*>(event)); });
}

// Keys pressed in an editor: those that leave it act as in the grid.
bool DBGrid::editorKeyPress(QLineEdit* editor, QKeyEvent* event)
{
    const int key = event->key();
    // Other modifier flags, such as the keypad's, are masked out so that the comparisons with
    // NoModifier below hold for those keys too.
    const Qt::KeyboardModifiers mods =
        event->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier);
    const bool custom = editor != m_editors.inplaceEditor();
    bool leaves = false;
    switch (key) {
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
    case Qt::Key_Return:
    case Qt::Key_Enter:
        leaves = !(mods & (Qt::ControlModifier | Qt::AltModifier));
        break;
    case Qt::Key_Up:
    case Qt::Key_Down:
        // In the in-place editor Up and Down always change the row. In a custom editor they do so
        // only from an end of the text or with all of it selected.
        leaves = mods == Qt::NoModifier && (!custom || arrowLeavesEditor(editor, key));
        break;
    case Qt::Key_Left:
    case Qt::Key_Right:
        leaves = mods == Qt::NoModifier && arrowLeavesEditor(editor, key);
        break;
    case Qt::Key_PageUp:
    case Qt::Key_PageDown:
        // Page keys move the grid from an in-place editor but stay with a custom one.
        leaves = !custom;
        break;
    case Qt::Key_Delete:
        leaves = !custom && mods == Qt::ControlModifier;
        break;
    case Qt::Key_Escape:
        if (custom) {
            // The memo goes back to what the field holds, and the operator is back in the grid.
            static_cast<DBEdit*>(editor)->reset();
            setFocus(Qt::OtherFocusReason);
            return true;
        }
        leaves = true;
        break;
    default:
        break;
    }
    if (!leaves)
        return false;
    // The flag is cleared before the key is handled, so that afterwards it tells whether this very
    // key led to a refused commit.
    m_editors.clearKeepsFocus();
    handleKey(event);
    // A custom editor gives up the focus once its key has acted, unless its text was refused or
    // the focus has already gone elsewhere.
    if (custom && !m_editors.keepsFocus() && editor->hasFocus())
        setFocus(Qt::OtherFocusReason);
    return true;
}

bool DBGrid::focusNextPrevChild(bool next)
{
    if (!(m_options & dgTabs))
        return QTableView::focusNextPrevChild(next);
    // Qt asks here before a Tab reaches keyPressEvent. Returning true keeps the focus in the grid
    // even when the cell could not move.
    m_relay.shield([&] { tab(next); });
    return true;
}

void DBGrid::keyPressEvent(QKeyEvent* event)
{
    m_relay.shield([&] { handleKey(event); });
}

void DBGrid::handleKey(QKeyEvent* event)
{
    const ds::ClientDataSet* data = dataSet();
    // Without a current cell there is nothing to act on, and the ignored key is offered to the
    // parent widget.
    if (!m_model || !data || !data->isActive() || !currentIndex().isValid()) {
        event->ignore();
        return;
    }
    const Qt::KeyboardModifiers mods =
        event->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier);
    const bool ctrl = mods & Qt::ControlModifier;
    const bool shift = mods & Qt::ShiftModifier;
    const int last = m_model->rowCount() - 1;
    // Keys are taken as handled from here on; the branches that have no use for one call ignore().
    event->accept();
    switch (event->key()) {
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
        if (!(m_options & dgTabs) || ctrl)
            event->ignore();
        else
            tab(event->key() == Qt::Key_Tab && !shift);
        return;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        // Without dgEnterToTab, Enter writes the editor's text into the row and does not move.
        if (m_keyOptions & dgEnterToTab)
            tab(!shift);
        else
            m_editors.commit();
        return;
    case Qt::Key_Up:
        // Ctrl+Up goes to the first row in view: with row 20 at the top and row 25 current, the
        // move is 20 - 25 = -5.
        if (ctrl)
            moveBy(rowAt(0) - currentRow());
        else
            up();
        return;
    case Qt::Key_Down:
        // rowAt gives -1 when the rows end above the bottom edge; the last row is then the target.
        if (ctrl)
            moveBy((rowAt(viewport()->height() - 1) < 0 ? last : rowAt(viewport()->height() - 1)) -
                   currentRow());
        else
            down();
        return;
    case Qt::Key_PageUp:
        moveBy(ctrl ? rowAt(0) - currentRow() : -visibleRowCount());
        return;
    case Qt::Key_PageDown:
        moveBy(ctrl ? (rowAt(viewport()->height() - 1) < 0 ? last : rowAt(viewport()->height() - 1)) -
                          currentRow()
                    : visibleRowCount());
        return;
    case Qt::Key_Left:
    case Qt::Key_Right: {
        const QHeaderView* header = horizontalHeader();
        // Left and Right follow the order on screen, which differs from the logical one after a
        // column was dragged. The step is made in visual positions and turned back into a logical
        // column for moveTo.
        const int visual = header->visualIndex(currentColumn());
        const int count = header->count();
        const bool left = event->key() == Qt::Key_Left;
        const int target = ctrl ? (left ? 0 : count - 1) : std::clamp(visual + (left ? -1 : 1), 0, count - 1);
        moveTo(currentRow(), header->logicalIndex(target));
        return;
    }
    case Qt::Key_Home:
    case Qt::Key_End: {
        const bool home = event->key() == Qt::Key_Home;
        if (ctrl)
            moveBy(home ? -currentRow() : last - currentRow());
        else
            moveTo(currentRow(),
                   horizontalHeader()->logicalIndex(home ? 0 : horizontalHeader()->count() - 1));
        return;
    }
    case Qt::Key_Insert:
        if (mods == Qt::NoModifier)
            insertRow();
        return;
    case Qt::Key_Delete:
        if (ctrl)
            deleteRow();
        else
            typeInto(event);
        return;
    case Qt::Key_Escape:
        escape();
        return;
    case Qt::Key_F2:
        f2();
        return;
    case Qt::Key_Space:
        // Space toggles a check box cell and is an ordinary typed character elsewhere.
        if (cellKind(currentColumn()) == CellKind::CheckBox)
            toggleCheckBox();
        else
            typeInto(event);
        return;
    case Qt::Key_Backspace:
        typeInto(event);
        return;
    default:
        // Any printable character opens the cell's editor. Combinations with Ctrl or Alt are
        // ignored here, so that they stay free for others.
        if (!(mods & (Qt::ControlModifier | Qt::AltModifier)) && !event->text().isEmpty() &&
            event->text()[0].isPrint())
            typeInto(event);
        else
            event->ignore();
        return;
    }
}

int DBGrid::nextTabStop(int column, bool forward) const
{
    const QHeaderView* header = horizontalHeader();
    // The walk follows the order on screen and skips hidden and read-only columns; -1 says that
    // the row has no further stop in this direction.
    for (int visual = header->visualIndex(column) + (forward ? 1 : -1);
         visual >= 0 && visual < header->count(); visual += forward ? 1 : -1) {
        const int logical = header->logicalIndex(visual);
        if (!header->isSectionHidden(logical) && !isColumnReadOnly(logical))
            return logical;
    }
    return -1;
}

int DBGrid::firstTabStop(bool forward) const
{
    const QHeaderView* header = horizontalHeader();
    const int edge = header->logicalIndex(forward ? 0 : header->count() - 1);
    if (!isColumnReadOnly(edge))
        return edge;
    const int next = nextTabStop(edge, forward);
    // When no column can be edited, the edge column itself is used, so tab still has somewhere to
    // land.
    return next >= 0 ? next : edge;
}

void DBGrid::tab(bool forward)
{
    const int next = nextTabStop(currentColumn(), forward);
    if (next >= 0) {
        moveTo(currentRow(), next);
        return;
    }
    // Past the last column: on to the next row as Down does (the previous row, as Up does),
    // and its first (last) column.
    const int column = firstTabStop(forward);
    const int rowBefore = currentRow();
    // False means that the step was refused; the cell then stays so that the operator can correct
    // it.
    if (!(forward ? down() : up()))
        return;
    // Going back from the first row changes no row, so the column is kept. Going forward always
    // returns to the first stop, even when an untouched new row at the end was not left.
    if (currentIndex().isValid() && (currentRow() != rowBefore || forward))
        moveTo(currentRow(), column);
}

bool DBGrid::up()
{
    if (currentRow() > 0)
        return moveTo(currentRow() - 1, currentColumn());
    // On the first row there is no move to make the data set post, so the row is checked where it
    // is, and the key still counts as done.
    checkRowInPlace();
    return true;
}

bool DBGrid::down()
{
    const ds::ClientDataSet* data = dataSet();
    const int last = m_model->rowCount() - 1;
    const bool atEnd = currentRow() >= last;
    // An untouched new row at the end stays as it is.
    if (atEnd && data->state() == RowState::Insert && !data->isModified() && !m_editors.hasPendingText())
        return true;
    if (!atEnd)
        return moveTo(currentRow() + 1, currentColumn());
    // Down on the last row adds a record only if the key option, the editing option and the data
    // set all agree; otherwise the row is just checked.
    if ((m_keyOptions & dgAllowInsert) && (m_options & dgEditing) && data->canModify())
        return appendRow();
    checkRowInPlace();
    return true;
}

void DBGrid::insertRow()
{
    ds::ClientDataSet* data = dataSet();
    if (!(m_keyOptions & dgAllowInsert) || !(m_options & dgEditing) || !data->canModify())
        return;
    // Text still in an editor belongs to the present row and must be in it before the insert makes
    // another row current.
    if (!m_editors.commit())
        return;
    data->insert();
}

bool DBGrid::appendRow()
{
    // As in insertRow, the text is written first; false tells tab and down that no row was added.
    if (!m_editors.commit())
        return false;
    dataSet()->append();
    return true;
}

void DBGrid::deleteRow()
{
    ds::ClientDataSet* data = dataSet();
    // The blank row of an empty data set only exists in the view, so there is no record to delete.
    if (!(m_keyOptions & dgAllowDelete) || !(m_options & dgEditing) || !data->canModify() ||
        m_model->hasBlankRow())
        return;
    if ((m_options & dgConfirmDelete) &&
        !ask(this, QStringLiteral("Delete record?"), QMessageBox::Ok | QMessageBox::Cancel, QMessageBox::Ok))
        return;
    // The editor's text belongs to the row that is going, so the editor is closed, not committed.
    m_editors.closeInplaceEditor();
    data->deleteRow();
}

void DBGrid::escape()
{
    if (QLineEdit* inplace = m_editors.inplaceEditor()) {
        // Pending text goes; with none, Esc is about the row.
        const bool pending = inplace->isModified();
        m_editors.closeInplaceEditor();
        setFocus(Qt::OtherFocusReason);
        // The first Esc drops only the typed text; a second one, with no editor open, reaches the
        // row itself.
        if (pending)
            return;
    }
    ds::ClientDataSet* data = dataSet();
    if (!data->isEditing())
        return;
    // The question comes only when the row was changed; an untouched edit or new row is cancelled
    // at once.
    if (data->isModified() && !ask(this, QStringLiteral("Discard changes to this record?"),
                                   QMessageBox::Yes | QMessageBox::No, QMessageBox::Yes))
        return;
    data->cancel();
}

void DBGrid::f2()
{
    switch (cellKind(currentColumn())) {
    case CellKind::Ordinary:
        m_editors.openInplaceEditor();
        if (QLineEdit* inplace = m_editors.inplaceEditor())
            inplace->selectAll();
        return;
    case CellKind::CustomEdit:
        // No key is passed on, since F2 only enters the control and types nothing.
        m_editors.enterCustomEditor(customEditor(currentColumn()), nullptr);
        return;
    case CellKind::Memo:
        m_editors.openMemoDialog();
        return;
    case CellKind::CheckBox:
        return;
    }
}

// A typed character (or Backspace, Delete) goes to the cell's editor with the whole text
// selected, so it replaces or clears the cell.
void DBGrid::typeInto(QKeyEvent* event)
{
    switch (cellKind(currentColumn())) {
    case CellKind::Ordinary:
        // Backspace does not open an in-place editor, though a custom editor below does receive
        // it.
        if (event->key() == Qt::Key_Backspace)
            return;
        m_editors.openInplaceEditor();
        if (QLineEdit* inplace = m_editors.inplaceEditor()) {
            inplace->selectAll();
            // sendEvent delivers the key before it returns, which suits an event object that still
            // belongs to the caller.
            QCoreApplication::sendEvent(inplace, event);
        }
        return;
    case CellKind::CustomEdit:
        m_editors.enterCustomEditor(customEditor(currentColumn()), event);
        return;
    // Typing does nothing in these cells: a memo opens by F2 or a double-click, and a check box
    // changes by Space or the mouse.
    case CellKind::Memo:
    case CellKind::CheckBox:
        return;
    }
}

void DBGrid::toggleCheckBox()
{
    const int column = currentColumn();
    const CellControlList::Control* control = controlAt(column);
    ds::Field* f = fieldAt(column);
    if (!control || !f || isColumnReadOnly(column) || !canStartEdit())
        return;
    // The row is taken from the data set because writeCell accepts only cells of the current row.
    const QModelIndex cell = m_model->index(dataSetRowInView(), column);
    const QString shown = cell.data(Qt::EditRole).toString();
    // Whatever differs from the checked value counts as unchecked. With the values T and F, a cell
    // showing "t" becomes F, and an empty one becomes T.
    m_editors.writeCell(cell, shown.compare(control->checkedValue, Qt::CaseInsensitive) == 0
                                  ? control->uncheckedValue
                                  : control->checkedValue);
}

// Mouse -----------------------------------------------------------------------------------

void DBGrid::mousePressEvent(QMouseEvent* event)
{
    m_relay.shield([&] {
        // If a child editor has the focus, it is not taken away here, so a refused commit can
        // leave the operator in the editor.
        if (!hasFocus() && !isAncestorOf(QApplication::focusWidget()))
            setFocus(Qt::MouseFocusReason);
        // A memo typed and left by clicking the grid goes into its field first.
        if (!m_editors.commit())
            return;
        const QModelIndex index = indexAt(event->position().toPoint());
        if (!index.isValid() || event->button() != Qt::LeftButton)
            return;
        // Read before moveTo, which makes the clicked cell current. The first click on an ordinary
        // cell therefore only selects it, and a further click opens the editor.
        const bool wasCurrent = index == currentIndex();
        if (!moveTo(index.row(), index.column()))
            return;
        switch (cellKind(currentColumn())) {
        case CellKind::CheckBox:
            if ((m_editControlOptions & ecoCheckboxSingleClick) || wasCurrent)
                toggleCheckBox();
            return;
        case CellKind::Ordinary:
            if (wasCurrent)
                m_editors.openInplaceEditor();
            return;
        // Nothing more is needed for a custom editor: currentChanged has already placed it over
        // the cell.
        case CellKind::CustomEdit:
        case CellKind::Memo:
            return;
        }
    });
}

// The press that completes a double-click: it toggles nothing, and opens a memo.
void DBGrid::mouseDoubleClickEvent(QMouseEvent* event)
{
    const QModelIndex index = indexAt(event->position().toPoint());
    // When the cell under the mouse is not the current one, the second press is treated as a plain
    // click on it.
    if (index.isValid() && index != currentIndex()) {
        mousePressEvent(event);
        return;
    }
    m_relay.shield([&] {
        if (index.isValid() && event->button() == Qt::LeftButton &&
            cellKind(index.column()) == CellKind::Memo)
            m_editors.openMemoDialog();
    });
}

// No drag selection: one cell is current and it is the selection.
void DBGrid::mouseMoveEvent(QMouseEvent*) {}
void DBGrid::mouseReleaseEvent(QMouseEvent*) {}

void DBGrid::wheelEvent(QWheelEvent* event)
{
    if (event->angleDelta().y() == 0) {
        QTableView::wheelEvent(event);
        return;
    }
    event->accept();
    m_relay.shield([&] {
        // Fine-grained wheels send parts of a notch, which are added up. Three steps of 50 make
        // 150: one row is moved and 30 is kept for the next event. Negative sums work the same
        // way.
        m_wheelRemainder += event->angleDelta().y();
        const int notches = m_wheelRemainder / 120;
        m_wheelRemainder -= notches * 120;
        if (notches != 0)
            moveBy(-notches);
    });
}

// The vertical scroll bar moves the current row; the rows shown follow it.
void DBGrid::verticalScrollAction(int action)
{
    QScrollBar* bar = verticalScrollBar();
    if (!m_model || m_model->rowCount() == 0 || !currentIndex().isValid())
        return;
    const int row = currentRow();
    const int last = m_model->rowCount() - 1;
    // Read before the move, since scrolling to the new row changes the slider. At this signal the
    // slider already has its new position, while the bar's value is still the old one.
    const int dragged = bar->sliderPosition();
    int target = row;
    switch (action) {
    case QAbstractSlider::SliderSingleStepAdd:
        target = row + 1;
        break;
    case QAbstractSlider::SliderSingleStepSub:
        target = row - 1;
        break;
    case QAbstractSlider::SliderPageStepAdd:
        target = row + visibleRowCount();
        break;
    case QAbstractSlider::SliderPageStepSub:
        target = row - visibleRowCount();
        break;
    case QAbstractSlider::SliderToMinimum:
        target = 0;
        break;
    case QAbstractSlider::SliderToMaximum:
        target = last;
        break;
    case QAbstractSlider::SliderMove:
        // The bar counts the top row in view, so its maximum lies below the last row. With 100
        // rows and 20 in view, dragging to 80 selects row 99, while dragging to 30 selects row 30.
        target = dragged >= bar->maximum() ? last : dragged;
        break;
    default:
        return;
    }
    moveBy(std::clamp(target, 0, last) - row);
    // Qt next takes the slider position as the bar's value, which would scroll away from the row
    // just chosen. The position is therefore set to the present value, except after a drag that
    // reached its row, where the handle stays under the mouse.
    bar->setSliderPosition(action == QAbstractSlider::SliderMove && currentRow() == target ? dragged
                                                                                           : bar->value());
}

} // namespace grid
