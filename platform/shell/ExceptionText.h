#pragma once

#include <QString>

#include <exception>

namespace kovrin {

/// The texts of the two failure boxes, composed apart from showing them.
class ExceptionText
{
public:
    /// The operator-facing message of any exception.
    static QString messageOf(const std::exception& e);

    /// The class name the start-up failure box reports: the program's own class name, or
    /// "Exception" for a failure that did not come from the program's exception classes.
    static QString classNameOf(const std::exception& e);

    /// The message as the running window's failure box shows it: "." is appended unless the
    /// message is empty or its last character has a code no greater than that of ".".
    static QString withFullStop(const QString& message);

    /// The two lines of the start-up failure box, each ended by CR LF.
    static QString lastChanceText(const QString& className, const QString& moduleName, quintptr address,
                                  const QString& message);
    static QString lastChanceText(const std::exception& e);
};

} // namespace kovrin
