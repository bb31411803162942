#pragma once

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QList>
#include <QMessageBox>
#include <QPointer>
#include <QTimer>

#include <functional>

/// Answers the modal dialogs that come up while it lives, in order, with the answers it was
/// given, and keeps the caption and text of each. A dialog without an answer left is closed
/// with its Escape button (or rejected) and recorded all the same, so a test can see it.
class ModalAnswerer : public QObject
{
public:
    struct Seen
    {
        QString caption;
        QString text; ///< a message box's text; empty for other dialogs
    };
    using Answer = std::function<void(QWidget* modal)>;

    explicit ModalAnswerer(QList<Answer> answers = {}) : m_answers(std::move(answers))
    {
        connect(&m_timer, &QTimer::timeout, this, &ModalAnswerer::poll);
        m_timer.start(10);
    }

    void add(Answer answer) { m_answers.append(std::move(answer)); }
    const QList<Seen>& seen() const { return m_seen; }
    /// The texts of the message boxes seen, in order.
    QStringList texts() const
    {
        QStringList out;
        for (const Seen& s : m_seen)
            out << s.text;
        return out;
    }

    /// Presses a message box's standard button.
    static Answer press(QMessageBox::StandardButton which)
    {
        return [which](QWidget* modal) {
            if (auto* box = qobject_cast<QMessageBox*>(modal); box && box->button(which))
                box->button(which)->click();
        };
    }

private:
    void poll()
    {
        QWidget* modal = QApplication::activeModalWidget();
        if (!modal || !modal->isVisible() || modal == m_last)
            return;
        m_last = modal;
        const auto* box = qobject_cast<QMessageBox*>(modal);
        m_seen.append(Seen{modal->windowTitle(), box ? box->text() : QString()});
        Answer answer = m_answers.isEmpty() ? Answer(&ModalAnswerer::dismiss) : m_answers.takeFirst();
        // Answered from a fresh call, not from this timer: an answer may bring up a dialog of
        // its own, which this timer must be free to see.
        QTimer::singleShot(0, modal, [answer, modal] { answer(modal); });
    }

    static void dismiss(QWidget* modal)
    {
        if (auto* box = qobject_cast<QMessageBox*>(modal); box && box->escapeButton())
            box->escapeButton()->click();
        else if (auto* dialog = qobject_cast<QDialog*>(modal))
            dialog->reject();
    }

    QTimer m_timer;
    QList<Answer> m_answers;
    QList<Seen> m_seen;
    QPointer<QWidget> m_last;
};
