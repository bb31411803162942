/*
 * Polls for the active modal widget every 10 ms, so it works while a message box blocks its caller
 * in a nested event loop. Each box found is copied into a list before its button is clicked, and
 * the copies remain readable after the box is gone.
 */
#pragma once

#include <QAbstractButton>
#include <QApplication>
#include <QList>
#include <QMessageBox>
#include <QPointer>
#include <QTimer>

/// Reads every modal message box that comes up while it lives and answers it with its OK button
/// (or its first button), as an operator would.
class MessageBoxReader : public QObject
{
public:
    struct Box
    {
        QString caption;
        QString text;
        QMessageBox::Icon icon = QMessageBox::NoIcon;
        QMessageBox::StandardButtons buttons;
        Qt::WindowModality modality = Qt::NonModal;
        bool hasParent = false;
    };

    MessageBoxReader()
    {
        // Connecting through a member pointer needs no Q_OBJECT macro, so the class can stay in a
        // header without moc.
        connect(&m_timer, &QTimer::timeout, this, &MessageBoxReader::poll);
        m_timer.start(10);
    }

    const QList<Box>& boxes() const { return m_boxes; }

private:
    void poll()
    {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box || !box->isVisible() || box == m_answered)
            return;
        // Marked before the click, so a box still visible at the next poll is not recorded twice.
        m_answered = box;
        m_boxes.append(Box{box->windowTitle(), box->text(), box->icon(), box->standardButtons(),
                           box->windowModality(), box->parentWidget() != nullptr});
        QAbstractButton* button = box->button(QMessageBox::Ok);
        if (!button && !box->buttons().isEmpty())
            button = box->buttons().constFirst();
        if (button)
            button->click();
    }

    QTimer m_timer;
    QList<Box> m_boxes;
    // A QPointer clears itself when the box is destroyed, so a new box at the same address is not
    // taken for the old one.
    QPointer<QMessageBox> m_answered;
};
