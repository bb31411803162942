/*
 * Builds a modal memo editor and guards the way out of it. The first edit sets m_changed and
 * enables the OK button. Both accept() and reject(), the latter also serving Escape and the
 * window's close button, end in done(), so the question about lost changes sits there alone.
 * text() gives the box's present content however the window was left.
 */
#include "grid/MemoDialog.h"

#include <QDialogButtonBox>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace grid {

MemoDialog::MemoDialog(const QString& title, const QString& text, QWidget* parent)
    : QDialog(parent), m_edit(new QPlainTextEdit(this))
{
    setWindowTitle(title);
    setModal(true);
    // Loaded before textChanged is connected, so the initial text does not count as a change.
    m_edit->setPlainText(text);
    m_edit->setTabChangesFocus(true);

    auto* buttons = new QDialogButtonBox(this);
    m_ok = buttons->addButton(QStringLiteral("&OK"), QDialogButtonBox::AcceptRole);
    buttons->addButton(QStringLiteral("Cancel"), QDialogButtonBox::RejectRole);
    m_ok->setEnabled(false);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(m_edit, &QPlainTextEdit::textChanged, this, [this] {
        m_changed = true;
        m_ok->setEnabled(true);
    });

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_edit);
    layout->addWidget(buttons);
    resize(420, 260);
    setWordWrap(true);
}

void MemoDialog::setSizeable(bool sizeable)
{
    if (sizeable) {
        setMinimumSize(0, 0);
        setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
        setSizeGripEnabled(true);
    } else {
        // Freezes the size the window has now, 420 by 260 if nothing resized it since
        // construction. setFixedSize() sets minimum and maximum alike, which is why the other
        // branch lifts both.
        setFixedSize(size());
        setSizeGripEnabled(false);
    }
}

void MemoDialog::setWordWrap(bool wrap)
{
    m_edit->setLineWrapMode(wrap ? QPlainTextEdit::WidgetWidth : QPlainTextEdit::NoWrap);
}

void MemoDialog::setTextReadOnly(bool readOnly)
{
    m_edit->setReadOnly(readOnly);
}

QString MemoDialog::text() const
{
    return m_edit->toPlainText();
}

void MemoDialog::done(int result)
{
    // Returning early keeps the window open. An edit that was undone by hand still asks, as
    // m_changed is not reset.
    if (result != Accepted && m_changed &&
        QMessageBox::question(this, QStringLiteral("Confirm"),
                              QStringLiteral("Changes have been made!  Are you sure you wish to cancel?"),
                              QMessageBox::Yes | QMessageBox::No, QMessageBox::No) != QMessageBox::Yes)
        return;
    QDialog::done(result);
}

} // namespace grid
