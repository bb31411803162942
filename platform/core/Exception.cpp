#include "core/Exception.h"

namespace kovrin {

// Not inlined, so that the return address lies in the code that raised the exception.
[[gnu::noinline]] Exception::Exception(QString message)
    : m_message(std::move(message)), m_utf8(m_message.toUtf8()), m_raisedAt(__builtin_return_address(0))
{}

} // namespace kovrin
