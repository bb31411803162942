#pragma once

#include <QApplication>

#include <exception>
#include <utility>

namespace kovrin {

/// The application object: carries the application title and is the default handler for
/// every failure that leaves an event handler while the program runs.
///
/// The toolkit's own code is not built to be unwound through, so the program's handlers are run
/// under runHandler() (or connected with connectHandler()), which shows a failure before it can
/// reach the toolkit. notify() still catches whatever else escapes an event, as a last resort.
class Application : public QApplication
{
    Q_OBJECT

public:
    Application(int& argc, char** argv);

    /// The running program's title (see titleFromProgramFile).
    static QString title();

    /// The program file's name without folder, cut at its first ".", every character after
    /// the first in lower case.
    static QString titleFromProgramFile(const QString& programFile);

    /// Shows the failure in the application-modal error box captioned with the title, and
    /// returns when the operator has pressed OK.
    static void showException(const std::exception& e);

    /// Runs one of the program's handlers; a failure leaving it is shown by showException().
    template <typename Handler> static void runHandler(Handler&& handler)
    {
        try {
            std::forward<Handler>(handler)();
        } catch (const std::exception& e) {
            showException(e);
        }
    }

    /// Connects signal to a handler of receiver that runs under runHandler().
    template <typename Sender, typename Signal, typename Receiver>
    static QMetaObject::Connection connectHandler(const Sender* sender, Signal signal, Receiver* receiver,
                                                  void (Receiver::*handler)())
    {
        return QObject::connect(sender, signal, receiver,
                                [receiver, handler] { runHandler([&] { (receiver->*handler)(); }); });
    }

    bool notify(QObject* receiver, QEvent* event) override;

private:
    QString m_title;
};

} // namespace kovrin
