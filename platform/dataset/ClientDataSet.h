#pragma once

#include "dataset/Field.h"
#include "dataset/FieldKind.h"
#include "dataset/RowStore.h"
#include "dbx/SqlConnection.h"

#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>
#include <memory>
#include <vector>

namespace ds {

class DataSetProvider;

/// An in-memory table loaded whole from a provider (or made empty from its fields), with a
/// current row and the edit state of that row.
///
/// Rows carry every column the provider's command returned; fields show some of them. Only
/// the current row is ever edited: edit(), insert() or append() start, post() keeps the
/// changes (after the before-post hook), cancel() drops them. Moving the current row posts a
/// changed row and cancels an unchanged one first; a failing post stops the move. Before any
/// of that, the controls bound to the data set write the text they still hold.
class ClientDataSet : public QObject
{
    Q_OBJECT

public:
    enum class State { Inactive, Browse, Edit, Insert };

    /// The data set is a component of owner: its provider is looked up among owner's children.
    explicit ClientDataSet(const QString& name, QObject* owner = nullptr);
    ~ClientDataSet() override;

    // Fields ------------------------------------------------------------------------------
    /// Declares a field; fields are bound to the columns of the same name when the data set
    /// opens. Without declared fields, opening makes one field per column.
    Field& addField(Field::Definition definition);
    /// Drops every field; only while closed.
    void clearFields();
    int fieldCount() const { return int(m_fields.size()); }
    /// The fields in position order.
    Field& field(int position) const { return *m_fields.at(std::size_t(position)); }
    Field* findField(const QString& name) const;
    /// Throws EDatabaseError "<name>: Field '<name>' not found".
    Field& fieldByName(const QString& name) const;
    /// Tells views that field positions, labels, widths or visibility changed.
    void notifyFieldsChanged() { emit fieldsChanged(); }

    // Opening -----------------------------------------------------------------------------
    void setProviderName(const QString& name) { m_providerName = name; }
    const QString& providerName() const { return m_providerName; }
    /// The provider handed over directly; it wins over the one named by providerName().
    void setProvider(DataSetProvider* provider);
    /// A command that replaces the provider's own when the data set opens; empty: the provider's.
    void setCommandText(const QString& sql) { m_commandText = sql; }
    const QString& commandText() const { return m_commandText; }

    /// Loads every row of the provider's command and binds the fields; a failure leaves the
    /// data set closed.
    void open();
    /// Makes the data set open and empty, with one column per declared field.
    void createDataSet();
    /// Drops the rows and every unsaved change; no post, no before-post hook.
    void close();
    bool isActive() const { return m_state != State::Inactive; }

    // State and rows ----------------------------------------------------------------------
    State state() const { return m_state; }
    bool isEditing() const { return m_state == State::Edit || m_state == State::Insert; }
    /// Whether a value has been written into the row being edited.
    bool isModified() const { return m_modified; }
    void setReadOnly(bool readOnly) { m_readOnly = readOnly; }
    bool canModify() const { return isActive() && !m_readOnly; }
    int rowCount() const { return int(m_rows.size()); }
    bool isEmpty() const { return m_rows.empty(); }
    /// The current row, -1 when the data set is closed or empty.
    int currentRow() const { return m_current; }

    bool isNull(int row, const Field& field) const;
    /// A field's value in any row as text ("" for null); the row being edited shows its edits.
    QString text(int row, const Field& field) const;

    // Moving ------------------------------------------------------------------------------
    /// Makes row current, posting a changed row or cancelling an unchanged one first.
    void setCurrentRow(int row);
    void first() { setCurrentRow(0); }
    void last() { setCurrentRow(rowCount() - 1); }
    void next() { setCurrentRow(m_current + 1); }
    void prior() { setCurrentRow(m_current - 1); }
    /// Has the bound controls write their pending text, then posts a changed row being edited
    /// and cancels an unchanged one.
    void checkBrowseMode();

    // Editing -----------------------------------------------------------------------------
    /// Starts editing the current row; inserts a row when the data set is empty.
    void edit();
    /// A new empty row before the current one.
    void insert();
    /// A new empty row after the last one.
    void append();
    /// Keeps the edited row: the before-post hook runs first, then the required fields are
    /// checked (a required field without a value is refused before the hook). On failure
    /// the row stays in edit.
    void post();
    /// Drops the edits; a row being inserted disappears.
    void cancel();
    /// Removes the current row from the data set (a row being inserted is cancelled).
    void deleteRow();
    void setBeforePost(std::function<void()> hook) { m_beforePost = std::move(hook); }
    /// Whether the row being edited had a value written into the field since its edit began,
    /// even one equal to the value it had.
    bool isFieldChanged(const Field& field) const;

    // Editors bound to the data set -------------------------------------------------------
    /// Registers a control that may hold text not yet written into the current row. Before
    /// the data set posts or leaves the row for any reason, updateRecord() has every such
    /// control write its text; a control whose text is refused throws, and that stops the
    /// post. A control is forgotten when it is destroyed.
    void addPendingEditor(QObject* editor, std::function<void()> writePending);
    void removePendingEditor(const QObject* editor);
    /// Has every registered control write its pending text into the current row.
    void updateRecord();

    // Whole rows, for saving ----------------------------------------------------------------
    /// Every column the rows carry, in the command's order (or the fields' for createDataSet()).
    const std::vector<ColumnDefinition>& columns() const { return m_columns; }
    CellValue cell(int row, int column) const;
    /// The cell's bytes without a copy; valid until the data set next changes.
    std::optional<std::string_view> cellBytes(int row, int column) const;
    /// Every cell of a row without a copy (out holds one per column); valid as cellBytes().
    void rowBytes(int row, std::vector<std::optional<std::string_view>>& out) const;
    /// The cell as loaded; nothing for a row inserted in the list.
    std::optional<CellValue> originalCell(int row, int column) const;
    dbx::TextEncoding textEncoding() const { return m_encoding; }
    std::size_t storedBytes() const { return m_store.bytesUsed(); }

    // Used by Field.
    void setFieldText(Field& field, const QString& text);
    void clearField(Field& field);
    void moveField(Field& field, int position);
    int positionOf(const Field& field) const;
    QString decode(const CellValue& cell, FieldKind kind) const;

signals:
    void aboutToReset();
    void reset();
    void fieldsChanged();
    void rowsAboutToBeInserted(int first, int last);
    void rowsInserted(int first, int last);
    void rowsAboutToBeRemoved(int first, int last);
    void rowsRemoved(int first, int last);
    /// One field of one row changed.
    void fieldChanged(int row, const ds::Field* field);
    /// Any field of the row may have changed (a cancel, a new row).
    void rowChanged(int row);
    /// The row's edit was stored: its values are those of the edit, each change of which was
    /// announced by fieldChanged, so nothing shown of the row changes.
    void rowPosted(int row);
    void currentRowChanged(int current, int previous);
    void stateChanged(ds::ClientDataSet::State state);

private:
    struct Row
    {
        const char* current = nullptr;
        const char* original = nullptr; ///< as loaded; null for rows inserted in the list
    };
    class Loader;

    [[noreturn]] void fail(const QString& message) const;
    void requireActive() const;
    void requireEditing() const;
    DataSetProvider& provider() const;
    void bindFields();
    void setState(State state);
    void setCurrent(int row);
    void beginEdit(State state);
    void startNewRow(int at);
    void storeCell(Field& field, CellValue value);
    CellValue currentCell(int column) const;

    QString m_providerName;
    QPointer<DataSetProvider> m_provider;
    QString m_commandText;
    std::vector<std::unique_ptr<Field>> m_fields;
    std::vector<ColumnDefinition> m_columns;
    dbx::TextEncoding m_encoding = dbx::TextEncoding::Big5;
    RowStore m_store;
    std::vector<Row> m_rows;
    int m_current = -1;
    State m_state = State::Inactive;
    bool m_modified = false;
    bool m_readOnly = false;
    /// The row being edited, all columns; read only while editing. Between edits it keeps the
    /// last row's arrays, which the next edit copies into instead of allocating every cell.
    std::vector<CellValue> m_buffer;
    std::vector<std::optional<std::string_view>> m_storedCells; ///< scratch for starting an edit
    std::vector<bool> m_changed; ///< per column of the row being edited: written since the edit began
    std::function<void()> m_beforePost;
    struct PendingEditor
    {
        const QObject* editor;
        std::function<void()> writePending;
        QMetaObject::Connection destroyed;
    };
    std::vector<PendingEditor> m_pendingEditors;
    bool m_updatingRecord = false;
};

} // namespace ds
