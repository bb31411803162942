#pragma once

#include "dataset/ClientDataSet.h"
#include "dataset/DataSource.h"
#include "grid/FailureRelay.h"

#include <QLineEdit>
#include <QPointer>

namespace ds {
class Field;
} // namespace ds

namespace grid {

/// A single-line edit bound to a field of a data source's current row.
///
/// It shows the field's text and follows the data set. The first change the operator makes
/// starts editing the row (when the data source may start editing); the text goes into the
/// field when updateRecord() is called, and only if the operator changed it, at the latest
/// when the data set posts or leaves the row. Esc puts the field's text back. The text has no
/// length limit: a memo of any size is shown and kept whole.
class DBEdit : public QLineEdit
{
    Q_OBJECT

public:
    explicit DBEdit(QWidget* parent = nullptr);
    ~DBEdit() override;

    void setDataSource(ds::DataSource* source);
    ds::DataSource* dataSource() const { return m_source; }
    void setDataField(const QString& name);
    const QString& dataField() const { return m_fieldName; }
    /// The bound field while the data set is open, else nullptr.
    ds::Field* field() const;

    /// Refuses every change, whatever the field and the data set allow.
    void setDataReadOnly(bool readOnly);

    /// Writes the text into the field of the current row if the operator changed it; throws
    /// what the field throws, and the text then stays as typed.
    void updateRecord();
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
    // Asked by the data set before it posts or leaves the row.
    void writePending();

    QPointer<ds::DataSource> m_source;
    QPointer<ds::ClientDataSet> m_boundDataSet; ///< the data set that asks for pending text
    QString m_fieldName;
    bool m_dataReadOnly = false;
    bool m_writing = false;
    QString m_loadedText; ///< what the field held when it was last shown
    QList<QMetaObject::Connection> m_connections;
    FailureRelay m_relay{this};
};

} // namespace grid
