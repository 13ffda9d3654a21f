#pragma once
// What one push exchange (APNSManager, ReadChecker) holds around its TCP connection: the socket of
// the current attempt, the delayed end of the exchange, and the log block for the lines marked
// "when on" (written only while StaticManager::isLog() is on). Also the
// texts and bytes both exchanges make from the frame writers' results.
//
// Contract: renew() drops the current socket (silenced first, so no callback of the old attempt
// arrives) and makes a fresh one for the delegate, a child of the owner. drop() and the destructor
// silence the socket and delete it later. endAfter() replaces a pending end; cancelEnd() and the
// destructor cancel it. Main thread only, like the exchanges.
#include "push/PushError.h"
#include "push/PushSocket.h"
#include "push/PushTimers.h"
#include "push/wire/PushBytes.h"

#include <QByteArray>
#include <QString>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

class QObject;

namespace hc::push {

class ExchangeSocket
{
public:
    using LogBlock = std::function<void(const QString& line)>;

    ExchangeSocket(std::shared_ptr<PushTimers> timers, LogBlock log);
    ~ExchangeSocket();
    ExchangeSocket(const ExchangeSocket&) = delete;
    ExchangeSocket& operator=(const ExchangeSocket&) = delete;

    PushSocket* socket() const { return m_socket; }
    PushSocket* renew(PushSocketDelegate* delegate, QObject* owner);
    void drop();

    // The delayed end of an exchange, unless cancelled first: delay from now, onError when error
    // (the exchange's stored error, read then; it outlives the pending end) holds one, else
    // onComplete.
    void endAfter(std::chrono::milliseconds delay, const std::optional<PushError>& error,
                  std::function<void()> onError, std::function<void()> onComplete);
    void cancelEnd();

    const LogBlock& log() const { return m_log; }
    // Nothing is logged any more.
    void releaseLog() { m_log = nullptr; }
    // Calls the log block with line while StaticManager::isLog() is on and the block is set.
    void logWhenOn(const QString& line) const;

private:
    std::shared_ptr<PushTimers> m_timers;
    LogBlock m_log;
    PushSocket* m_socket = nullptr;
    std::unique_ptr<PushTimer> m_endTimer;
};

// "<what> Name:<wire error name>, reason:<failure's explanation>".
QString wireExceptionText(const QString& what, const wire::WireFailure& failure);

// The bytes of a frame writer's output.
QByteArray frameBytes(const wire::Bytes& bytes);

} // namespace hc::push
