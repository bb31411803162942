#pragma once

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QList>
#include <QMessageBox>
#include <QPointer>
#include <QTimer>

#include <functional>

/// Answers the modal dialogs that come up while it lives, as an operator would, and keeps what
/// each showed, so a test can see it.
///
/// By default it answers every dialog, in order with the answers it was given; a dialog without
/// an answer left is closed with its Escape button (or rejected). Made to acknowledge message
/// boxes, it answers only those, each with its OK button (or its first), and leaves other
/// dialogs to whoever else answers them.
class ModalAnswerer : public QObject
{
public:
    struct Seen
    {
        QString caption;
        QString text; ///< a message box's text; empty for other dialogs
        QMessageBox::Icon icon = QMessageBox::NoIcon;
        QMessageBox::StandardButtons buttons;
        Qt::WindowModality modality = Qt::NonModal;
        bool hasParent = false;
    };
    using Answer = std::function<void(QWidget* modal)>;
    enum Mode { AcknowledgeMessageBoxes };

    explicit ModalAnswerer(QList<Answer> answers = {}) : m_answers(std::move(answers)) { start(); }
    explicit ModalAnswerer(Mode) : m_messageBoxesOnly(true) { start(); }

    void add(Answer answer) { m_answers.append(std::move(answer)); }
    const QList<Seen>& seen() const { return m_seen; }
    /// The texts of the dialogs seen, in order.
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
    void start()
    {
        connect(&m_timer, &QTimer::timeout, this, &ModalAnswerer::poll);
        m_timer.start(10);
    }

    void poll()
    {
        QWidget* modal = QApplication::activeModalWidget();
        if (!modal || !modal->isVisible() || modal == m_last)
            return;
        const auto* box = qobject_cast<QMessageBox*>(modal);
        if (m_messageBoxesOnly && !box)
            return;
        m_last = modal;
        m_seen.append(Seen{modal->windowTitle(), box ? box->text() : QString(),
                           box ? box->icon() : QMessageBox::NoIcon,
                           box ? box->standardButtons() : QMessageBox::StandardButtons(),
                           modal->windowModality(), modal->parentWidget() != nullptr});
        Answer answer = m_messageBoxesOnly    ? Answer(&ModalAnswerer::acknowledge)
                        : m_answers.isEmpty() ? Answer(&ModalAnswerer::dismiss)
                                              : m_answers.takeFirst();
        // Answered from a fresh call, not from this timer: an answer may bring up a dialog of
        // its own, which this timer must be free to see.
        QTimer::singleShot(0, modal, [answer, modal] { answer(modal); });
    }

    static void acknowledge(QWidget* modal)
    {
        auto* box = static_cast<QMessageBox*>(modal);
        QAbstractButton* button = box->button(QMessageBox::Ok);
        if (!button && !box->buttons().isEmpty())
            button = box->buttons().constFirst();
        if (button)
            button->click();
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
    bool m_messageBoxesOnly = false;
    QList<Seen> m_seen;
    QPointer<QWidget> m_last;
};
