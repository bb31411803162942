#pragma once

#include "dataset/ClientDataSet.h"
#include "dataset/DataSource.h"
#include "grid/FailureRelay.h"

#include <QLineEdit>
#include <QPointer>

#include <functional>

namespace ds {
class Field;
} // namespace ds

namespace grid {

/// A single-line edit bound to a field of a data source's current row.
///
/// It shows the field's text and follows the data set. The first change the operator makes
/// starts editing the row (when the data source may start editing); the grid that takes the
/// control over writes the text into the field, through its model as any cell's text, when
/// the operator changed it, at the latest when the data set posts or leaves the row. Esc puts
/// the field's text back. The text has no length limit: a memo of any size is shown and kept
/// whole.
class DBEdit : public QLineEdit
{
    Q_OBJECT

public:
    explicit DBEdit(QWidget* parent = nullptr);

    void setDataSource(ds::DataSource* source);
    ds::DataSource* dataSource() const { return m_source; }
    void setDataField(const QString& name);
    const QString& dataField() const { return m_fieldName; }
    /// The bound field while the data set is open, else nullptr.
    ds::Field* field() const;

    /// Where failures inside the control's handlers are shown.
    void setErrorSink(FailureRelay::ErrorSink sink) { m_relay.setErrorSink(std::move(sink)); }
    /// Refuses every change, whatever the field and the data set allow.
    void setDataReadOnly(bool readOnly);

    /// Hands the text to write, which puts it into the field of the current row, if the
    /// operator changed it; what write throws is thrown on, and the text then stays as typed.
    void updateRecord(const std::function<bool(const QString&)>& write);
    /// Shows the field's text again, dropping what was typed, with the whole text selected.
    void reset();

    /// Paints how this control shows text, into a cell of another row: plain text, left
    /// aligned, clipped to rect.
    void paintAsCell(QPainter* painter, const QRect& rect, const QString& text, const QColor& color) const;

protected:
    bool event(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void bind();
    void load();
    void updateReadOnly();
    void textEditedByOperator();

    QPointer<ds::DataSource> m_source;
    QString m_fieldName;
    // The field found by name in the open list, looked up once per opening: many signals of a
    // tick ask for it, and a list's fields stay while it is open.
    mutable QPointer<const ds::ClientDataSet> m_foundIn;
    mutable ds::Field* m_found = nullptr;
    bool m_dataReadOnly = false;
    bool m_writing = false;
    QString m_loadedText; ///< what the field held when it was last shown
    QList<QMetaObject::Connection> m_connections;
    FailureRelay m_relay{this};
};

} // namespace grid
