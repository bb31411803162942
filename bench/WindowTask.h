#pragma once

#include <QString>

#include <functional>

class QRadioButton;
class QWidget;

/// What the benchmarks that run the program's window in-process share.
namespace WindowTask {

/// A message box would wait for a click for ever: its text ends the task instead, unless
/// `expected` says the task itself answers that dialog (or, like a progress dialog, that it
/// needs no answer).
void watchForMessageBoxes(std::function<bool(QWidget*)> expected = {});

/// The item of the view filter with the given caption.
QRadioButton* viewItem(QWidget& window, const QString& caption);

} // namespace WindowTask
