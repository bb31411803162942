/*
 * Turns termination signals into the Qt signal received(). The C handler merely writes the signal
 * number as one byte into a socket pair; the notifier on the other end wakes the event loop, and
 * readSignal() emits from ordinary code, where Qt may be used. The handler knows a single
 * writeEnd, so it serves one object at a time.
 */
#include "shell/TerminationSignals.h"

#include "core/Exception.h"

#include <QSocketNotifier>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <iterator>
#include <sys/socket.h>
#include <unistd.h>

namespace kovrin {
namespace {

constexpr int kHandled[] = {SIGTERM, SIGINT, SIGHUP};

// The writing end of the socket pair, for the C handler.
volatile sig_atomic_t writeEnd = -1;

extern "C" void onTerminationSignal(int signalNumber)
{
    // write() may be called in a signal handler but can change errno, which the interrupted code
    // may be about to read.
    const int savedErrno = errno;
    const auto byte = static_cast<unsigned char>(signalNumber);
    if (writeEnd >= 0) {
        [[maybe_unused]] const ssize_t written = ::write(writeEnd, &byte, 1);
    }
    errno = savedErrno;
}

} // namespace

TerminationSignals::TerminationSignals(QObject* parent) : QObject(parent)
{
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0, m_sockets) != 0)
        throw Exception(QStringLiteral("Cannot watch for termination signals: %1")
                            .arg(QString::fromLocal8Bit(std::strerror(errno))));
    // Set before the handlers are installed, so the first signal already finds its socket.
    writeEnd = m_sockets[0];
    m_notifier = new QSocketNotifier(qintptr(m_sockets[1]), QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &TerminationSignals::readSignal);

    struct sigaction action = {};
    action.sa_handler = onTerminationSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (std::size_t i = 0; i < std::size(kHandled); ++i)
        ::sigaction(kHandled[i], &action, &m_replaced[i]);
}

TerminationSignals::~TerminationSignals()
{
    // Undone in reverse: the former handlers return before the sockets close, so no later signal
    // writes to a closed descriptor.
    for (std::size_t i = 0; i < std::size(kHandled); ++i)
        ::sigaction(kHandled[i], &m_replaced[i], nullptr);
    writeEnd = -1;
    ::close(m_sockets[0]);
    ::close(m_sockets[1]);
}

QString TerminationSignals::nameOf(int signalNumber)
{
    switch (signalNumber) {
    case SIGTERM:
        return QStringLiteral("SIGTERM");
    case SIGINT:
        return QStringLiteral("SIGINT");
    case SIGHUP:
        return QStringLiteral("SIGHUP");
    default:
        return QStringLiteral("signal %1").arg(signalNumber);
    }
}

void TerminationSignals::readSignal()
{
    unsigned char byte = 0;
    // Drains all waiting bytes; the non-blocking socket ends the loop once it is empty.
    while (::read(m_sockets[1], &byte, 1) == 1)
        emit received(int(byte));
}

} // namespace kovrin
