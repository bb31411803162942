/*
 * Manages the editors that lie over a grid's cells: a line edit opened in place for one cell, and
 * the DBEdit controls that takeOver adopts by field name and that show only while the current cell
 * is in their column. Their text goes through writeCell to the grid's model. When a write is
 * refused, commit reports the error and returns false, while writePending passes the exception on;
 * both leave the refused text in its editor.
 */
#include "grid/CellEditors.h"

#include "dataset/ClientDataSet.h"
#include "dataset/DataSource.h"
#include "grid/DBEdit.h"
#include "grid/DBGrid.h"
#include "grid/DataSetModel.h"
#include "grid/FailureRelay.h"
#include "grid/GridError.h"
#include "grid/MemoDialog.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QTimer>

namespace grid {

CellEditors::CellEditors(DBGrid* grid, FailureRelay& relay) : m_grid(grid), m_relay(relay) {}

CellEditors::~CellEditors()
{
    for (auto& [name, editor] : m_customEditors)
        if (editor)
            editor->removeEventFilter(m_grid);
}

// Throws at the first control it cannot find, and the controls before it stay taken over. Without
// a scope, every custom control counts as not found.
void CellEditors::takeOver(const CellControlList& controls, QWidget* scope)
{
    for (const CellControlList::Control& control : controls.controls()) {
        if (control.type != CellControlList::Type::CustomEdit)
            continue;
        auto* editor = scope ? scope->findChild<DBEdit*>(control.controlName) : nullptr;
        if (!editor)
            throw EGridError(m_grid->objectName() +
                             QStringLiteral(": the cell control '%1' of field '%2' is not there")
                                 .arg(control.controlName, control.fieldName));
        editor->hide();
        // As a child of the viewport the editor shares the coordinates of visualRect, which
        // placeCustomEditors relies on. The viewport also becomes its owner.
        editor->setParent(m_grid->viewport());
        editor->setDataSource(m_grid->dataSource());
        editor->setDataField(control.fieldName);
        editor->setFont(m_grid->font());
        editor->setFrame(false);
        QPalette p = editor->palette();
        // The active highlight colours are set for all colour groups, so the editor looks the same
        // when its window is inactive.
        p.setColor(QPalette::Base, m_grid->palette().color(QPalette::Active, QPalette::Highlight));
        p.setColor(QPalette::Text, m_grid->palette().color(QPalette::Active, QPalette::HighlightedText));
        editor->setPalette(p);
        editor->setErrorSink(m_relay.errorSink());
        editor->installEventFilter(m_grid);
        // A later line for the same field replaces the earlier editor in the map.
        m_customEditors[control.fieldName] = editor;
    }
}

void CellEditors::setDataSource(ds::DataSource* source)
{
    for (auto& [name, editor] : m_customEditors)
        if (editor)
            editor->setDataSource(source);
}

void CellEditors::setErrorSink(const std::function<void(const std::exception&)>& sink)
{
    for (auto& [name, editor] : m_customEditors)
        if (editor)
            editor->setErrorSink(sink);
}

void CellEditors::setFont(const QFont& font)
{
    for (auto& [name, editor] : m_customEditors)
        if (editor)
            editor->setFont(font);
}

DBEdit* CellEditors::customEditor(const QString& fieldName) const
{
    const auto it = m_customEditors.find(fieldName);
    return it == m_customEditors.end() ? nullptr : it->second.data();
}

// Has three outcomes: true when the model took the text, the model's stored exception when it gave
// a reason, and false when there is no model or no reason. setData itself can only answer yes or
// no, so the reason is fetched afterwards.
bool CellEditors::writeCell(const QModelIndex& index, const QString& text)
{
    DataSetModel* model = m_grid->dataSetModel();
    if (!model)
        return false;
    if (model->setData(index, text))
        return true;
    if (const std::exception_ptr refusal = model->lastError())
        std::rethrow_exception(refusal);
    return false;
}

// Writes what the editors hold into the current row. A failure is reported, the editor keeps
// the focus, and whatever asked for the write does not happen.
bool CellEditors::commit()
{
    if (m_inplace) {
        try {
            writeInplaceEditor();
        } catch (...) {
            m_relay.report(std::current_exception());
            m_keepsFocus = true;
            m_inplace->setFocus();
            return false;
        }
        // Reached only when the write did not throw, so refused text is never closed away.
        closeInplaceEditor();
    }
    for (auto& [name, editor] : m_customEditors) {
        if (!editor || !editor->isModified())
            continue;
        try {
            writeCustomEditor(*editor);
        } catch (...) {
            m_relay.report(std::current_exception());
            m_keepsFocus = true;
            editor->setFocus();
            // The first refusal ends the commit: editors already written stay written, and later
            // ones are not tried.
            return false;
        }
    }
    return true;
}

void CellEditors::writeInplaceEditor()
{
    if (!m_inplace || !m_inplace->isModified())
        return;
    // The text goes to the cell the editor was opened on, even if the current cell has moved
    // since. The modified flag is cleared only after success, so hasPendingText still sees text
    // that was not written.
    if (writeCell(m_inplaceIndex, m_inplace->text()))
        m_inplace->setModified(false);
}

void CellEditors::writeCustomEditor(DBEdit& editor)
{
    editor.updateRecord([&](const QString& text) {
        const DataSetModel* model = m_grid->dataSetModel();
        // The column is looked up at the time of writing, so the text follows its field when
        // columns change. A field without a column makes the callback return false.
        const int column = m_grid->columnOf(editor.dataField());
        return model && column >= 0 && writeCell(model->index(m_grid->dataSetRowInView(), column), text);
    });
}

// Unlike commit, this reports nothing and leaves the in-place editor open; the caller has to deal
// with the exception.
void CellEditors::writePending()
{
    try {
        writeInplaceEditor();
    } catch (...) {
        // The refused text stays, and so does the operator, in the editor.
        m_keepsFocus = true;
        if (m_inplace)
            m_inplace->setFocus();
        throw;
    }
    for (auto& [name, editor] : m_customEditors) {
        if (!editor)
            continue;
        try {
            writeCustomEditor(*editor);
        } catch (...) {
            // The refused text stays, and so does the operator, in this control.
            if (editor->isVisible())
                editor->setFocus(Qt::OtherFocusReason);
            throw;
        }
    }
}

void CellEditors::refocusRefusedEditor()
{
    // The editor keeps the focus; give it back once the focus change is over.
    QWidget* editor = QApplication::focusWidget();
    // A modified custom editor takes precedence over the in-place editor, and that over whatever
    // has the focus now. With several modified ones, the last in map order is chosen.
    if (m_inplace)
        editor = m_inplace;
    for (auto& [name, custom] : m_customEditors)
        if (custom && custom->isModified())
            editor = custom;
    // The zero timer fires only after control returns to the event loop, when the running focus
    // change can no longer override it. With the editor as context, the call is dropped if the
    // editor is destroyed first.
    if (editor)
        QTimer::singleShot(0, editor, [editor] { editor->setFocus(); });
}

bool CellEditors::hasPendingText() const
{
    if (m_inplace && m_inplace->isModified())
        return true;
    for (const auto& [name, editor] : m_customEditors)
        if (editor && editor->isModified())
            return true;
    return false;
}

void CellEditors::closeInplaceEditor()
{
    if (!m_inplace)
        return;
    QLineEdit* editor = m_inplace;
    // The members are cleared before closeEditor, which may move the focus; a nested call then
    // finds no editor and returns at once.
    m_inplace = nullptr;
    m_inplaceIndex = QPersistentModelIndex();
    editor->removeEventFilter(m_grid);
    m_grid->closeEditor(editor, QAbstractItemDelegate::NoHint);
}

void CellEditors::openInplaceEditor()
{
    const QModelIndex index = m_grid->currentIndex();
    if (!index.isValid() || m_inplace || m_grid->cellKind(index.column()) != DBGrid::CellKind::Ordinary ||
        !m_grid->canEditCell(index.column()))
        return;
    // AllEditTriggers forces the edit, whatever edit triggers are set on the view.
    m_grid->edit(index, QAbstractItemView::AllEditTriggers, nullptr);
}

void CellEditors::inplaceEditorCreated(QLineEdit* editor, const QModelIndex& index)
{
    m_inplace = editor;
    m_inplaceIndex = index;
    editor->installEventFilter(m_grid);
    // The first change starts editing the row; a row that cannot be edited takes no change.
    QObject::connect(editor, &QLineEdit::textEdited, m_grid, [this, editor] {
        m_relay.shield([&] {
            ds::ClientDataSet* data = m_grid->dataSet();
            if (!data || data->isEditing())
                return;
            try {
                data->edit();
            } catch (...) {
                editor->undo();
                throw;
            }
        });
    });
}

void CellEditors::enterCustomEditor(DBEdit* editor, QKeyEvent* typed)
{
    // Placing comes first, because it decides whether the editor is shown at all; one that stays
    // hidden gets neither focus nor key.
    placeCustomEditors();
    if (!editor->isVisible())
        return;
    editor->setFocus(Qt::OtherFocusReason);
    // Everything is selected before the key is passed on, so the typed character replaces the old
    // text: typing 5 over "12" leaves "5".
    editor->selectAll();
    if (typed)
        QCoreApplication::sendEvent(editor, typed);
}

void CellEditors::placeCustomEditors()
{
    const QModelIndex current = m_grid->currentIndex();
    for (auto& [name, editor] : m_customEditors) {
        if (!editor)
            continue;
        // The editor shows only when its field is the one in the current column and the grid has
        // the focus; with no valid current cell, all of them are hidden.
        const bool show = m_grid->dataSetModel() && current.isValid() && m_grid->fieldAt(current.column()) &&
                          m_grid->fieldAt(current.column())->name() == name && m_grid->hasGridFocus();
        if (show) {
            editor->setDataReadOnly(!m_grid->canEditCell(current.column()));
            editor->setGeometry(m_grid->editorRect(m_grid->visualRect(current)));
            editor->show();
            editor->raise();
        } else if (editor->isVisible()) {
            // The grid takes the focus before the editor is hidden; otherwise Qt would move it to
            // the next widget in the tab order.
            if (editor->hasFocus())
                m_grid->setFocus(Qt::OtherFocusReason);
            editor->hide();
        }
    }
}

void CellEditors::openMemoDialog()
{
    const int column = m_grid->currentColumn();
    ds::Field* f = m_grid->fieldAt(column);
    ds::ClientDataSet* data = m_grid->dataSet();
    if (!f || !data)
        return;
    MemoDialog dialog(f->displayName(), data->text(data->currentRow(), *f), m_grid);
    dialog.setSizeable(m_grid->memoAttributes() & mSizeable);
    dialog.setWordWrap(m_grid->memoAttributes() & mWordWrap);
    dialog.setTextReadOnly(!m_grid->canEditCell(column));
    // Whether the cell can be edited is asked again, since the dialog runs its own event loop and
    // the state may have changed meanwhile. Cancelled or unchanged text is not written.
    if (dialog.exec() != QDialog::Accepted || !dialog.isChanged() || !m_grid->canEditCell(column))
        return;
    writeCell(m_grid->model()->index(m_grid->dataSetRowInView(), column), dialog.text());
}

} // namespace grid
