/*
 * Holds the socket of one exchange attempt and its delayed end on the shared timers, plus helpers
 * that turn frame-writer results into log text and bytes. renew and drop silence a socket before
 * scheduling its deletion, so the old attempt sends no more callbacks even while the object waits
 * for the event loop to delete it.
 */
#include "push/ExchangeSocket.h"

#include "push/StaticManager.h"

namespace hc::push {

ExchangeSocket::ExchangeSocket(std::shared_ptr<PushTimers> timers, LogBlock log)
    : m_timers(std::move(timers)), m_log(std::move(log))
{
}

ExchangeSocket::~ExchangeSocket()
{
    cancelEnd();
    drop();
}

PushSocket* ExchangeSocket::renew(PushSocketDelegate* delegate, QObject* owner)
{
    drop();
    // Made on the shared timers and as a child of owner.
    m_socket = new PushSocket(delegate, *m_timers, owner);
    return m_socket;
}

void ExchangeSocket::drop()
{
    if (!m_socket)
        return;
    m_socket->silence();
    m_socket->deleteLater();
    m_socket = nullptr;
}

void ExchangeSocket::endAfter(std::chrono::milliseconds delay, const std::optional<PushError>& error,
                              std::function<void()> onError, std::function<void()> onComplete)
{
    // Assigning the new timer destroys the previous one, which is how a pending end is replaced;
    // error is read only when the timer fires, so it reflects the error stored by then.
    m_endTimer = m_timers->after(delay, "end",
                                 [&error, onError = std::move(onError), onComplete = std::move(onComplete)] {
                                     // A copy: the step may end the exchange, which destroys this timer and
                                     // its captures.
                                     const std::function<void()> end = error ? onError : onComplete;
                                     end();
                                 });
}

void ExchangeSocket::cancelEnd()
{
    m_endTimer.reset();
}

void ExchangeSocket::logWhenOn(const QString& line) const
{
    // Checked on every call, so switching logging takes effect at once.
    if (StaticManager::isLog() && m_log)
        m_log(line);
}

QString wireExceptionText(const QString& what, const wire::WireFailure& failure)
{
    // For example "write Name:<error name>, reason:<explanation>".
    return QStringLiteral("%1 Name:%2, reason:%3")
        .arg(what, QLatin1String(wire::wireErrorName(failure.error)), QString::fromStdString(failure.what()));
}

QByteArray frameBytes(const wire::Bytes& bytes)
{
    return QByteArray(reinterpret_cast<const char*>(bytes.data()), qsizetype(bytes.size()));
}

} // namespace hc::push
