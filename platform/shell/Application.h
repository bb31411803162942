#pragma once

#include <QApplication>

#include <exception>

namespace kovrin {

/// The application object: carries the application title and is the default handler for
/// every failure that leaves an event handler while the program runs.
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

    bool notify(QObject* receiver, QEvent* event) override;

private:
    QString m_title;
};

} // namespace kovrin
