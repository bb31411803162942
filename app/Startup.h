#pragma once

#include <QWidget>

#include <functional>
#include <memory>

/// Builds the main window, or throws when it cannot be built.
using MainWindowFactory = std::function<std::unique_ptr<QWidget>()>;

/// Runs the program on the application object that already exists: builds the main window,
/// shows it and processes messages until it is closed, then destroys it.
///
/// Returns the exit code: 0 after the window was closed; 1 after a failure while building it,
/// which the start-up failure box reports (the window is never shown).
int runMainWindow(const MainWindowFactory& createMainWindow);

/// The customer selection window as the program runs it: SIGTERM, SIGINT and SIGHUP close it
/// through its normal closing path.
std::unique_ptr<QWidget> createKovrinWindow();

/// The whole program: the application object, the customer selection window, the message loop.
int runKovrin(int argc, char** argv);
