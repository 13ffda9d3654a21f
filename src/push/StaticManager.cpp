/*
 * Implements the push facade: guard checks before each exchange or check, one process-wide
 * APNSManager slot, pass-through settings accessors, and a mutex-guarded environment holding the
 * timers and the allowed redirect hosts. requestForBlock() checks the settings and refuses while
 * the slot's exchange is processing. Otherwise it releases the old exchange and fills the slot
 * before connecting. Read and delete checks are not stored and delete themselves once started. The
 * logging switch is atomic so it can be read and set from any thread.
 */
#include "push/StaticManager.h"

#include "model/PushClientSettings.h"
#include "platform/HiddenConfig.h"
#include "platform/Log.h"

#include <QMutex>
#include <QMutexLocker>

#include <atomic>

namespace hc::push {
namespace {

// Atomic, so isLog() may be read off the main thread without taking the environment mutex.
std::atomic<bool> g_log{false};

struct Environment
{
    QMutex mutex;
    std::shared_ptr<PushTimers> timers;
    std::optional<QStringList> allowedHosts;
};

Environment& environment()
{
    // As a function-local static, the first call creates it in a thread-safe way.
    static Environment* e = new Environment; // never released: exchanges may end during exit
    return *e;
}

// The process-wide exchange; released with deleteLater, as a release may come from inside one of
// its own blocks.
QPointer<APNSManager>& exchangeSlot()
{
    // A QPointer, so the slot reads as null once the exchange is deleted by any route.
    static QPointer<APNSManager> exchange;
    return exchange;
}

void say(const APNSManager::LogBlock& log, const QString& line)
{
    // Calls the block whenever one is set; unlike the exchanges' own log lines, the facade's lines
    // do not depend on isLog().
    if (log)
        log(line);
}

bool hasText(const std::optional<QString>& value)
{
    // Both nullopt and an empty string count as unset.
    return value && !value->isEmpty();
}

QPointer<ReadChecker> startCheck(ReportDataPtr message, ReadChecker::CompleteBlock complete,
                                 ReadChecker::LogBlock log, ReadChecker::ErrorBlock error, int type)
{
    auto* checker =
        new ReadChecker(std::move(complete), std::move(log), std::move(error), type, StaticManager::timers());
    checker->setReportData(std::move(message));
    // On success this QPointer is returned, and it becomes null by itself when the checker later
    // deletes itself.
    QPointer<ReadChecker> guard(checker);
    if (!checker->createSocket())
        return nullptr; // it has reported its error and destroys itself
    return guard;
}

} // namespace

QPointer<APNSManager> StaticManager::requestForBlock(APNSManager::CompleteBlock complete,
                                                     APNSManager::ReportBlock report,
                                                     APNSManager::LogBlock log, APNSManager::ErrorBlock error)
{
    say(log, QStringLiteral("ZOR Push SDK Ver. %1").arg(kVersion));
    if (!hasText(getDeviceToken())) {
        say(log, QStringLiteral("devicetoken value not setting."));
        return nullptr;
    }
    if (!hasText(getAppId())) {
        say(log, QStringLiteral("appid value not setting."));
        return nullptr;
    }
    QPointer<APNSManager>& slot = exchangeSlot();
    // Only a running exchange blocks a new request; a finished one still in the slot is released
    // just below.
    if (slot && slot->isProcess()) {
        say(log, QStringLiteral("APNSManager is Process..."));
        return nullptr;
    }
    releaseExchange();

    // Copied before log is moved into the exchange, so the facade can still log if createSocket()
    // fails.
    const APNSManager::LogBlock facadeLog = log;
    APNSManager::RedirectPolicy policy;
    // The host list is read when the request is made, so a later setAllowedPushHosts() affects
    // only later exchanges.
    policy.allowedHosts = allowedPushHosts();
    auto* exchange = new APNSManager(std::move(complete), std::move(report), std::move(log), std::move(error),
                                     timers(), std::move(policy));
    // The slot is filled before connecting, so the new exchange is already the current one while
    // createSocket() runs and if it fails.
    slot = exchange;
    if (!exchange->createSocket()) {
        say(facadeLog, QStringLiteral("소켓 생성 실패..."));
        releaseExchange();
        return nullptr;
    }
    return exchange;
}

QPointer<ReadChecker> StaticManager::readCheckForBlock(ReportDataPtr message,
                                                       ReadChecker::CompleteBlock complete,
                                                       ReadChecker::LogBlock log,
                                                       ReadChecker::ErrorBlock error)
{
    if (!hasText(getDeviceToken())) {
        say(log, QStringLiteral("devicetoken value not setting."));
        return nullptr;
    }
    // A null message, one already marked read, or a reply type other than 2 or 3 starts nothing;
    // e.g. a message with replyType 1 is refused here.
    if (!message || message->isRead || !message->takesReadCheck()) {
        say(log, QStringLiteral("already read message or not support read check."));
        return nullptr;
    }
    return startCheck(std::move(message), std::move(complete), std::move(log), std::move(error),
                      ReadChecker::ReadConfirmation);
}

QPointer<ReadChecker> StaticManager::deleteCheckForBlock(ReportDataPtr message,
                                                         ReadChecker::CompleteBlock complete,
                                                         ReadChecker::LogBlock log,
                                                         ReadChecker::ErrorBlock error)
{
    if (!hasText(getDeviceToken())) {
        say(log, QStringLiteral("devicetoken value not setting."));
        return nullptr;
    }
    // Delete skips the read and reply-type tests, so an already read message can still be deleted;
    // it reuses the same log line.
    if (!message) {
        say(log, QStringLiteral("already read message or not support read check."));
        return nullptr;
    }
    return startCheck(std::move(message), std::move(complete), std::move(log), std::move(error),
                      ReadChecker::Delete);
}

QPointer<APNSManager> StaticManager::currentExchange()
{
    return exchangeSlot();
}

void StaticManager::releaseExchange()
{
    QPointer<APNSManager>& slot = exchangeSlot();
    if (!slot)
        return;
    // release() comes first so nothing of the exchange runs again before the deferred deletion;
    // the slot is cleared at once, so currentExchange() reports none straight away.
    slot->release();
    slot->deleteLater();
    slot = nullptr;
}

QString StaticManager::getPushServerIP()
{
    return PushClientSettings::pushServerIP();
}

void StaticManager::setPushServerIP(const QString& host)
{
    // A failure to store is only logged as a warning; the caller is not told, and the same holds
    // for each setter below.
    if (!PushClientSettings::setPushServerIP(host))
        qCWarning(lcPush).noquote() << "push server address not stored";
}

int StaticManager::getAPRPort()
{
    return PushClientSettings::aprPort();
}

void StaticManager::setAPRPort(int port)
{
    if (!PushClientSettings::setAPRPort(port))
        qCWarning(lcPush).noquote() << "push message-list port not stored";
}

int StaticManager::getMessageReadPort()
{
    return PushClientSettings::messageReadPort();
}

void StaticManager::setMessageReadPort(int port)
{
    if (!PushClientSettings::setMessageReadPort(port))
        qCWarning(lcPush).noquote() << "push message read port not stored";
}

std::optional<QString> StaticManager::getDeviceToken()
{
    return PushClientSettings::deviceToken();
}

void StaticManager::setDeviceToken(const QString& token)
{
    if (!PushClientSettings::setDeviceToken(token))
        qCWarning(lcPush).noquote() << "push device token not stored";
}

std::optional<QString> StaticManager::getAppId()
{
    return PushClientSettings::appId();
}

void StaticManager::setAppId(const QString& appId)
{
    if (!PushClientSettings::setAppId(appId))
        qCWarning(lcPush).noquote() << "push application id not stored";
}

QString StaticManager::defaultPushServerIP()
{
    return PushClientSettings::defaultPushServerIP();
}

void StaticManager::setLog(bool on)
{
    g_log = on;
}

bool StaticManager::isLog()
{
    return g_log;
}

void StaticManager::setTimers(std::shared_ptr<PushTimers> timers)
{
    Environment& e = environment();
    QMutexLocker lock(&e.mutex);
    e.timers = std::move(timers);
}

std::shared_ptr<PushTimers> StaticManager::timers()
{
    Environment& e = environment();
    QMutexLocker lock(&e.mutex);
    // Created lazily under the lock, so concurrent first calls share one QtPushTimers; after
    // setTimers(nullptr) the next call creates a fresh one.
    if (!e.timers)
        e.timers = std::make_shared<QtPushTimers>();
    return e.timers;
}

void StaticManager::setAllowedPushHosts(std::optional<QStringList> hosts)
{
    Environment& e = environment();
    QMutexLocker lock(&e.mutex);
    e.allowedHosts = std::move(hosts);
}

QStringList StaticManager::allowedPushHosts()
{
    {
        Environment& e = environment();
        QMutexLocker lock(&e.mutex);
        // An explicit list wins over the configuration, even an empty one, which allows no
        // redirect host; only nullopt falls through.
        if (e.allowedHosts)
            return *e.allowedHosts;
    }
    // The configuration is read outside the lock and on every call.
    const auto hidden = HiddenConfig::current();
    QStringList hosts;
    for (const HiddenKey key :
         {HiddenKey::HostK, HiddenKey::HostS, HiddenKey::HostL, HiddenKey::FallbackHost}) {
        // Values are trimmed, blanks are skipped and duplicates are dropped regardless of case, in
        // first-seen order; e.g. " h1 " then "H1" give the single entry "h1".
        const QString host = hidden->value(key).trimmed();
        if (!host.isEmpty() && !hosts.contains(host, Qt::CaseInsensitive))
            hosts << host;
    }
    return hosts;
}

} // namespace hc::push
