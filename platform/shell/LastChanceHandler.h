#pragma once

#include <exception>

namespace kovrin {

/// Reports a failure that ended the program's start-up, when no window is there to own a box.
class LastChanceHandler
{
public:
    /// Shows the "Application Error" box without an owner and returns when OK is pressed.
    static void show(const std::exception& e);
};

} // namespace kovrin
