#pragma once

#include <QCoreApplication>
#include <QEvent>
#include <QObject>

#include <exception>
#include <functional>
#include <utility>

namespace grid {

/// Carries a failure from deep inside the grid's handlers to its error sink (in the program,
/// the application's default handler).
///
/// The toolkit's own frames (an item view's key handling calling the selection model, say)
/// must not be unwound through. So nested handlers catch and keep the failure, and the
/// outermost handler, called straight from the event dispatch, hands it to the error sink once
/// the toolkit's frames have returned. A failure raised outside any handler (a signal from
/// elsewhere) is posted to the owner and shown from its event handler.
class FailureRelay
{
public:
    /// The event that carries a posted failure; the owner's event() calls deliver() for it.
    class FailureEvent : public QEvent
    {
    public:
        static QEvent::Type eventType()
        {
            static const auto type = QEvent::Type(QEvent::registerEventType());
            return type;
        }
        explicit FailureEvent(std::exception_ptr failure) : QEvent(eventType()), failure(std::move(failure))
        {}
        std::exception_ptr failure;
    };

    /// Shows a failure to the operator.
    using ErrorSink = std::function<void(const std::exception&)>;

    explicit FailureRelay(QObject* owner) : m_owner(owner) {}

    /// Where failures go; without one they are shown in a plain message box.
    void setErrorSink(ErrorSink sink) { m_sink = std::move(sink); }
    const ErrorSink& errorSink() const { return m_sink; }

    /// Runs an outermost handler; a failure kept while it ran is shown when it returns.
    template <typename Handler> bool boundary(Handler&& handler)
    {
        bool result = true;
        ++m_depth;
        try {
            result = handler();
        } catch (...) {
            keep(std::current_exception());
        }
        --m_depth;
        if (m_depth == 0 && m_pending)
            show(std::exchange(m_pending, nullptr));
        return result;
    }

    /// Runs a nested handler, keeping its failure for the outermost one.
    template <typename Handler> void shield(Handler&& handler)
    {
        try {
            handler();
        } catch (...) {
            report(std::current_exception());
        }
    }

    /// Keeps a failure for the outermost handler, or posts it to the owner outside any.
    void report(std::exception_ptr failure)
    {
        if (m_depth > 0)
            keep(std::move(failure));
        else
            QCoreApplication::postEvent(m_owner, new FailureEvent(std::move(failure)));
    }

    /// Shows a posted failure; for the owner's event().
    void deliver(QEvent* event) { show(static_cast<FailureEvent*>(event)->failure); }

    /// Hands a failure to the error sink.
    void show(const std::exception_ptr& failure);

private:
    // The first failure is the one the operator is told about; later ones follow from it.
    void keep(std::exception_ptr failure)
    {
        if (!m_pending)
            m_pending = std::move(failure);
    }

    QObject* m_owner;
    ErrorSink m_sink;
    int m_depth = 0;
    std::exception_ptr m_pending;
};

} // namespace grid
