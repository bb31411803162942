#pragma once

#include "dataset/DataSource.h"
#include "grid/CellControlList.h"
#include "grid/CellEditors.h"
#include "grid/ColumnLayout.h"
#include "grid/FailureRelay.h"
#include "grid/GridOptions.h"

#include <QLineEdit>
#include <QPointer>
#include <QTableView>

namespace ds {
class ClientDataSet;
class Field;
} // namespace ds

namespace grid {

class DBEdit;
class DataSetModel;
class GridSelectionModel;

/// A data grid over a data source: one row per row of the data set, one column per visible
/// field, edited in place, with check-box and custom-edited columns.
///
/// The grid never posts a row by itself: every change of the current row goes to the data set
/// first, which posts a changed row or cancels an unchanged one, and a move whose post fails
/// does not happen. Failures inside its handlers go to its error sink.
class DBGrid : public QTableView
{
    Q_OBJECT

public:
    enum class CellKind { Ordinary, CheckBox, CustomEdit, Memo };

    explicit DBGrid(QWidget* parent = nullptr);
    ~DBGrid() override;

    // Settings ----------------------------------------------------------------------------
    void setDataSource(ds::DataSource* source);
    ds::DataSource* dataSource() const { return m_source; }
    /// Where failures inside the grid's handlers (and those of the controls it takes over) are
    /// shown: the application's default handler, in the program.
    void setErrorSink(FailureRelay::ErrorSink sink);
    void setOptions(Options options);
    Options options() const { return m_options; }
    void setKeyOptions(KeyOptions options);
    KeyOptions keyOptions() const { return m_keyOptions; }
    void setEditControlOptions(EditControlOptions options);
    EditControlOptions editControlOptions() const { return m_editControlOptions; }
    /// The cell control lines ("field;type;parameters").
    void setControlType(const QStringList& lines);
    const QStringList& controlType() const { return m_controlTypeLines; }
    /// The column layout lines ("field<Tab>width<Tab>title<Tab>read-only", more parts ignored); applied
    /// to the data set's fields every time it opens.
    void setSelected(const QStringList& lines);
    const QStringList& selected() const { return m_selectedLines; }
    /// The columns are the data set's own fields; only this mode is offered.
    void setUseTFields(bool useTFields);
    bool useTFields() const { return true; }
    void setMemoAttributes(MemoAttributes attributes);
    MemoAttributes memoAttributes() const { return m_memoAttributes; }
    void setTitleLines(int lines);
    int titleLines() const { return m_titleLines; }
    void setTitleAlignment(Qt::Alignment alignment);
    Qt::Alignment titleAlignment() const { return m_titleAlignment; }
    /// Whether titles act as buttons (titleButtonClicked()); off, a click on a title only
    /// starts a column drag.
    void setTitleButtons(bool buttons);
    bool titleButtons() const { return m_titleButtons; }
    void setTitleColor(const QColor& color);
    QColor titleColor() const;
    void setTitleFont(const QFont& font);
    QFont titleFont() const;
    /// Data columns that stay put when scrolling sideways; only 0 is offered (the indicator
    /// column always stays).
    void setFixedCols(int columns);
    int fixedCols() const { return 0; }
    void setShowHorzScrollBar(bool show);
    bool showHorzScrollBar() const { return m_showHorzScrollBar; }

    /// Completes loading once the window has made all its components: takes over the controls
    /// named by the cell control lines.
    void loaded();

    // What the grid shows -----------------------------------------------------------------
    DataSetModel* dataSetModel() const { return m_model; }
    ds::Field* fieldAt(int column) const;
    /// The column of a field (by name, without regard to case), -1 if it is not shown.
    int columnOf(const QString& fieldName) const;
    CellKind cellKind(int column) const;
    bool isColumnReadOnly(int column) const;
    /// A field's column width in pixels: its display width in widths of "0" in the grid's
    /// font, plus 4, but never narrower than its title plus 4.
    int columnWidthFor(const ds::Field& field) const;
    /// The control that edits a column's cells, if it has one.
    DBEdit* customEditor(int column) const;
    /// The open in-place editor, if any.
    QLineEdit* inplaceEditor() const { return m_editors.inplaceEditor(); }

signals:
    /// A title was clicked while titles act as buttons.
    void titleButtonClicked(const QString& fieldName);

protected:
    bool event(QEvent* event) override;
    bool viewportEvent(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void changeEvent(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    bool focusNextPrevChild(bool next) override;
    void currentChanged(const QModelIndex& current, const QModelIndex& previous) override;
    void rowsAboutToBeRemoved(const QModelIndex& parent, int start, int end) override;
    void updateGeometries() override;
    void scrollContentsBy(int dx, int dy) override;

private:
    friend class CellEditors;
    friend class GridDelegate;

    ds::ClientDataSet* dataSet() const;
    const CellControlList::Control* controlAt(int column) const;
    QRect editorRect(const QRect& cell) const;
    int currentRow() const;
    int currentColumn() const;
    int dataSetRowInView() const;
    int visibleRowCount() const;

    // Keeping the view and the data set in step.
    QModelIndex gate(const QModelIndex& requested);
    bool moveTo(int row, int column);
    void moveBy(int rows);
    void checkRowInPlace();
    void followDataSet();
    void dataSetReset();
    void modelReset();
    void applyColumnWidths();
    void applyTitleSettings();
    void applyRowHeight();
    void columnResized(int column, int oldSize, int newSize);

    // Editing.
    bool canEditCell(int column) const;
    bool canStartEdit() const;
    bool hasGridFocus() const;
    void focusChanged(QWidget* old, QWidget* now);
    void gridExited();
    bool editorKeyPress(QLineEdit* editor, QKeyEvent* event);
    void handleKey(QKeyEvent* event);

    // Actions.
    void tab(bool forward);
    bool up();
    bool down();
    void insertRow();
    bool appendRow();
    void deleteRow();
    void escape();
    void f2();
    void typeInto(QKeyEvent* event);
    void toggleCheckBox();
    void verticalScrollAction(int action);
    int nextTabStop(int column, bool forward) const;
    int firstTabStop(bool forward) const;

    FailureRelay m_relay{this};
    QPointer<ds::DataSource> m_source;
    QPointer<ds::ClientDataSet> m_boundDataSet; ///< the data set that asks for pending text
    DataSetModel* m_model = nullptr;
    GridSelectionModel* m_selection = nullptr;
    QList<QMetaObject::Connection> m_dataSetConnections;

    Options m_options = kDefaultOptions;
    KeyOptions m_keyOptions;
    EditControlOptions m_editControlOptions;
    QStringList m_controlTypeLines;
    CellControlList m_controls;
    QStringList m_selectedLines;
    ColumnLayout m_layout;
    MemoAttributes m_memoAttributes = kDefaultMemoAttributes;
    int m_titleLines = 1;
    Qt::Alignment m_titleAlignment = Qt::AlignLeft;
    bool m_titleButtons = false;
    bool m_showHorzScrollBar = true;

    CellEditors m_editors{this, m_relay};
    bool m_focusInside = false;
    bool m_structureChanging = false;
    bool m_sizing = false;
    int m_lastColumn = 0;
    int m_wheelRemainder = 0;
};

} // namespace grid
