#pragma once

#include <QString>

#include <stdexcept>

namespace exchange {

/// A data file that cannot be read or written, with a message for the operator that names the
/// file and what is wrong. The previewer raises it for its own files too (templates, settings).
class Error : public std::runtime_error
{
public:
    explicit Error(const QString& message) : std::runtime_error(message.toStdString()), m_message(message) {}
    const QString& message() const { return m_message; }

private:
    QString m_message;
};

} // namespace exchange
