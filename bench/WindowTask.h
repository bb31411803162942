#pragma once

#include <QString>

class QRadioButton;
class QWidget;

/// What the benchmarks that run the program's window in-process share.
namespace WindowTask {

/// Whether the command line asks for the in-process task `name` ("--task name").
bool isTask(int argc, char** argv, const char* name);

/// Ends the task at once with message, prefixed with the benchmark's name.
[[noreturn]] void giveUp(const QString& message);

/// A message box would wait for a click for ever: its text ends the task instead.
void watchForMessageBoxes();

/// The item of the view filter with the given caption.
QRadioButton* viewItem(QWidget& window, const QString& caption);

} // namespace WindowTask
