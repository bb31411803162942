#pragma once

#include "core/Exception.h"

#include <QString>

#include <functional>

/// The message of the program's exception that action throws, or "<no failure>".
inline QString failureOf(const std::function<void()>& action)
{
    try {
        action();
    } catch (const kovrin::Exception& e) {
        return e.message();
    }
    return QStringLiteral("<no failure>");
}
