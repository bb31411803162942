/*
 * Ties a line edit to one field of a data source's current row. Setting the source or the field
 * name runs bind, which connects to the data set's signals and loads the field's text. Typing
 * starts an edit of the row through textEditedByOperator, and updateRecord later hands the text to
 * the caller's write function. m_writing is set during both, so that the signals they cause do not
 * reload the old text over what was typed.
 */
#include "grid/DBEdit.h"

#include "dataset/ClientDataSet.h"
#include "dataset/DataSource.h"

#include <QKeyEvent>

#include <QPainter>
#include <QStyle>
#include <QStyleOptionFrame>
#include <limits>

namespace grid {

DBEdit::DBEdit(QWidget* parent) : QLineEdit(parent)
{
    connect(this, &QLineEdit::textEdited, this,
            [this] { m_relay.shield([this] { textEditedByOperator(); }); });
    // A line edit stops at 32,767 characters unless told otherwise; a memo has no limit.
    setMaxLength(std::numeric_limits<int>::max());
    // No source is set yet, so field() is null and the control starts read-only.
    updateReadOnly();
}

void DBEdit::setDataSource(ds::DataSource* source)
{
    m_source = source;
    bind();
}

void DBEdit::setDataField(const QString& name)
{
    m_fieldName = name;
    bind();
}

ds::Field* DBEdit::field() const
{
    const ds::ClientDataSet* data = m_source ? m_source->dataSet() : nullptr;
    if (!data || !data->isActive() || m_fieldName.isEmpty())
        return nullptr;
    // A null result is not kept: a name that was not found is looked up again on the next call.
    if (data != m_foundIn || !m_found) {
        m_found = data->findField(m_fieldName);
        m_foundIn = data;
    }
    return m_found;
}

void DBEdit::setDataReadOnly(bool readOnly)
{
    m_dataReadOnly = readOnly;
    updateReadOnly();
}

void DBEdit::bind()
{
    // Without this, a second bind would leave the control following the earlier data set as well.
    for (const auto& c : std::as_const(m_connections))
        disconnect(c);
    m_connections.clear();
    m_foundIn = nullptr;
    ds::ClientDataSet* data = m_source ? m_source->dataSet() : nullptr;
    if (data) {
        using ds::ClientDataSet;
        const auto reload = [this] {
            if (!m_writing)
                load();
        };
        m_connections << connect(data, &ClientDataSet::reset, this,
                                 [this, reload] {
                                     // Opened or closed: its fields may be others now.
                                     m_foundIn = nullptr;
                                     reload();
                                 })
                      << connect(data, &ClientDataSet::currentRowChanged, this, reload)
                      << connect(data, &ClientDataSet::rowChanged, this,
                                 [this, data, reload](int row) {
                                     if (row == data->currentRow())
                                         reload();
                                 })
                      << connect(data, &ClientDataSet::rowPosted, this,
                                 [this, data, reload](int row) {
                                     if (row == data->currentRow())
                                         reload();
                                 })
                      << connect(data, &ClientDataSet::fieldChanged, this,
                                 [this, data, reload](int row, const ds::Field* changed) {
                                     // The signal comes for any field of the row, and a change to
                                     // a neighbouring field must not throw away text being typed
                                     // here.
                                     if (row == data->currentRow() && changed == field())
                                         reload();
                                 })
                      << connect(data, &ClientDataSet::stateChanged, this, [this] { updateReadOnly(); });
    }
    load();
}

void DBEdit::load()
{
    const ds::Field* f = field();
    m_loadedText = f ? f->dataSet().text(f->dataSet().currentRow(), *f) : QString();
    // setText does not emit textEdited, so loading never starts an edit of the row.
    setText(m_loadedText); // also clears the modified flag
    updateReadOnly();
}

void DBEdit::updateReadOnly()
{
    const ds::Field* f = field();
    setReadOnly(m_dataReadOnly || !f || f->isReadOnly() || !f->dataSet().canModify());
}

void DBEdit::textEditedByOperator()
{
    ds::Field* f = field();
    if (!f)
        return;
    ds::ClientDataSet& data = f->dataSet();
    // Only the first change has to start the edit; later keystrokes find the row already in
    // editing and stop here.
    if (data.isEditing())
        return;
    try {
        m_writing = true; // starting the edit re-announces the row; keep what was typed
        data.edit();
        m_writing = false;
    } catch (...) {
        m_writing = false;
        // The row refused to be edited, so the typed character is taken back before the failure
        // goes on to the relay.
        setText(m_loadedText);
        throw;
    }
}

void DBEdit::updateRecord(const std::function<bool(const QString&)>& write)
{
    if (!field() || !isModified())
        return;
    bool written = false;
    m_writing = true; // the field announces the change; keep what was typed as it stands
    try {
        written = write(text());
    } catch (...) {
        m_writing = false;
        throw;
    }
    m_writing = false;
    // When write declines with false, the modified flag stays set and the next updateRecord offers
    // the same text again.
    if (!written)
        return;
    m_loadedText = text();
    setModified(false);
}

void DBEdit::reset()
{
    load();
    selectAll();
}

void DBEdit::paintAsCell(QPainter* painter, const QRect& rect, const QString& text, const QColor& color) const
{
    QStyleOptionFrame option;
    initStyleOption(&option);
    option.rect = rect;
    const QRect textArea = style()->subElementRect(QStyle::SE_LineEditContents, &option, this);
    const QMargins margins = textMargins();
    QString line = text;
    // A cell is one line high, so line feeds become spaces and carriage returns go: "a", CR, LF,
    // "b" is drawn as "a b".
    line.replace(QLatin1Char('\n'), QLatin1Char(' ')).remove(QLatin1Char('\r'));
    painter->save();
    painter->setClipRect(rect);
    painter->setFont(font());
    painter->setPen(color);
    // The same left margin as the editor's own text, so a cell looks like the editor over it.
    painter->drawText(textArea.marginsRemoved(margins).adjusted(2, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter,
                      line);
    painter->restore();
}

bool DBEdit::event(QEvent* event)
{
    // Reported failures come back as events of this type and are delivered here, ahead of the
    // normal handling.
    if (event->type() == FailureRelay::FailureEvent::eventType()) {
        m_relay.deliver(event);
        return true;
    }
    return m_relay.boundary([&] { return QLineEdit::event(event); });
}

void DBEdit::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        reset();
        // Accepting the key keeps Esc from travelling on to the parent widget, where it could act
        // a second time.
        event->accept();
        return;
    }
    QLineEdit::keyPressEvent(event);
}

} // namespace grid
