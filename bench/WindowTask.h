#pragma once

#include <QString>

class QRadioButton;
class QWidget;

/// What the benchmarks that run the program's window in-process share.
namespace WindowTask {

/// A message box would wait for a click for ever: its text ends the task instead.
void watchForMessageBoxes();

/// The item of the view filter with the given caption.
QRadioButton* viewItem(QWidget& window, const QString& caption);

} // namespace WindowTask
