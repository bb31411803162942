#pragma once

#include <QDialog>

class QPlainTextEdit;
class QPushButton;

namespace grid {

/// The window in which a memo cell is read and edited: a text box with the memo and the
/// buttons "&OK" (enabled once the text was changed) and "Cancel". Leaving it any other way
/// than "&OK" after a change asks first.
class MemoDialog : public QDialog
{
    Q_OBJECT

public:
    MemoDialog(const QString& title, const QString& text, QWidget* parent = nullptr);

    void setSizeable(bool sizeable);
    void setWordWrap(bool wrap);
    void setTextReadOnly(bool readOnly);

    QString text() const;
    bool isChanged() const { return m_changed; }

    void done(int result) override;

private:
    QPlainTextEdit* m_edit;
    QPushButton* m_ok;
    bool m_changed = false;
};

} // namespace grid
