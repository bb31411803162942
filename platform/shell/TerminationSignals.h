#pragma once

#include <QObject>

#include <csignal>

class QSocketNotifier;

namespace kovrin {

/// Turns SIGTERM, SIGINT and SIGHUP into a Qt signal on the user-interface thread, so that a
/// shutdown, a logout or Ctrl+C close the program through its normal closing path.
///
/// The C handler only writes the signal's number into a socket pair; a socket notifier reads
/// it in the event loop. Libraries loaded earlier may have installed handlers of their own
/// (Firebird's client library takes SIGTERM and SIGINT); the ones installed here replace them,
/// so make one only once those libraries are loaded. One instance at a time; its destruction
/// puts back the handlers it replaced.
class TerminationSignals : public QObject
{
    Q_OBJECT

public:
    explicit TerminationSignals(QObject* parent = nullptr);
    ~TerminationSignals() override;

    /// The signals handled, for messages: "SIGTERM" and so on.
    static QString nameOf(int signalNumber);

signals:
    /// One of the signals arrived.
    void received(int signalNumber);

private:
    void readSignal();

    int m_sockets[2] = {-1, -1};
    struct sigaction m_replaced[3] = {};
    QSocketNotifier* m_notifier = nullptr;
};

} // namespace kovrin
