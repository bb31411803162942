#pragma once

#include "grid/CellControlList.h"

#include <QPersistentModelIndex>
#include <QPointer>
#include <QString>

#include <exception>
#include <functional>
#include <map>

class QFont;
class QKeyEvent;
class QLineEdit;
class QWidget;

namespace ds {
class DataSource;
} // namespace ds

namespace grid {

class DBEdit;
class DBGrid;
class FailureRelay;

/// The editors of a grid's cells: the in-place editor of ordinary cells, the controls that
/// edit custom-edited columns, and the memo dialog. Opens, places, commits and closes them;
/// keys pressed in them remain the grid's business.
class CellEditors
{
public:
    CellEditors(DBGrid* grid, FailureRelay& relay);
    ~CellEditors();
    CellEditors(const CellEditors&) = delete;
    CellEditors& operator=(const CellEditors&) = delete;

    /// Takes over the controls named by the custom-edit lines, looked for among scope's children.
    void takeOver(const CellControlList& controls, QWidget* scope);
    void setDataSource(ds::DataSource* source);
    void setFont(const QFont& font);
    void setErrorSink(const std::function<void(const std::exception&)>& sink);
    /// The control that edits a field's cells, if it has one.
    DBEdit* customEditor(const QString& fieldName) const;

    /// The open in-place editor, if any.
    QLineEdit* inplaceEditor() const { return m_inplace; }
    /// The row of the open in-place editor, -1 without one.
    int inplaceRow() const { return m_inplace ? m_inplaceIndex.row() : -1; }
    /// Whether a commit failed while the current key was handled, so the editor keeps the focus.
    bool keepsFocus() const { return m_keepsFocus; }
    void clearKeepsFocus() { m_keepsFocus = false; }

    /// Writes text into a cell of the current row through the model, which starts editing the
    /// row first: every edit of a cell comes this way. Throws the data set's refusal; false
    /// when the cell is not the current row's.
    bool writeCell(const QModelIndex& index, const QString& text);
    /// Writes what the editors hold into the current row. A failure is reported, the editor
    /// keeps the focus, and whatever asked for the write does not happen.
    bool commit();
    /// Whether an editor holds text the operator typed that is not written yet.
    bool hasPendingText() const;
    /// Asked by the data set before it posts or leaves the row.
    void writePending();
    /// Gives the focus back to the editor whose text was refused, once a focus change is over.
    void refocusRefusedEditor();

    void openInplaceEditor();
    /// Called by the delegate for the editor it made.
    void inplaceEditorCreated(QLineEdit* editor, const QModelIndex& index);
    void closeInplaceEditor();
    void enterCustomEditor(DBEdit* editor, QKeyEvent* typed);
    /// Shows the custom editor over the current cell, when it has one and the grid the focus,
    /// and hides the others.
    void placeCustomEditors();
    void openMemoDialog();

private:
    void writeInplaceEditor();
    void writeCustomEditor(DBEdit& editor);

    DBGrid* m_grid;
    FailureRelay& m_relay;
    std::map<QString, QPointer<DBEdit>> m_customEditors; ///< by field name
    QPointer<QLineEdit> m_inplace;
    QPersistentModelIndex m_inplaceIndex;
    bool m_keepsFocus = false;
};

} // namespace grid
