#pragma once
// The push client's facade: class operations only. It keeps the client's settings (through
// PushClientSettings), starts message-list exchanges (APNSManager) and read checks (ReadChecker),
// and holds the process-wide logging switch.
//
// requestForBlock(): logs the banner "ZOR Push SDK Ver. 1.1.13"; without a device token
// ("devicetoken value not setting.") or an application id ("appid value not setting."), or while
// the process-wide exchange is still running ("APNSManager is Process..."), it logs and starts
// nothing. Otherwise it releases a finished exchange, makes the new one the process-wide exchange
// and connects; when the connection cannot start it logs "소켓 생성 실패...", releases it and
// returns none (its error block has run already).
//
// readCheckForBlock(): without a device token, logs "devicetoken value not setting."; for a message
// that is not yet read and takes a read confirmation (reply type 2 or 3) it starts a read check of
// type 1 and returns it (none when its connection cannot start); otherwise (no message, already
// read, another reply type) it logs "already read message or not support read check." and returns
// none. deleteCheckForBlock() does the same without the read and reply-type tests, with type 2.
//
// Redirects are obeyed only to an allowed push host: by default the app's configured hosts (the
// carrier hosts and the fallback host of HiddenConfig); setAllowedPushHosts() replaces the list.
// Timers are QtPushTimers unless setTimers() installed others (tests).
//
// Main thread only, except isLog()/setLog() and the settings accessors (any thread).
#include "push/APNSManager.h"
#include "push/ReadChecker.h"

#include <QPointer>
#include <QStringList>

#include <memory>
#include <optional>

namespace hc::push {

class StaticManager
{
public:
    StaticManager() = delete;

    static inline const QString kVersion = QStringLiteral("1.1.13");

    static QPointer<APNSManager> requestForBlock(APNSManager::CompleteBlock complete,
                                                 APNSManager::ReportBlock report, APNSManager::LogBlock log,
                                                 APNSManager::ErrorBlock error);
    static QPointer<ReadChecker> readCheckForBlock(ReportDataPtr message, ReadChecker::CompleteBlock complete,
                                                   ReadChecker::LogBlock log, ReadChecker::ErrorBlock error);
    static QPointer<ReadChecker> deleteCheckForBlock(ReportDataPtr message,
                                                     ReadChecker::CompleteBlock complete,
                                                     ReadChecker::LogBlock log,
                                                     ReadChecker::ErrorBlock error);

    // The process-wide exchange (none before the first request or after release).
    static QPointer<APNSManager> currentExchange();
    // Releases the process-wide exchange (running or not): nothing of it is called any more.
    static void releaseExchange();

    // Settings (persisted at once).
    static QString getPushServerIP();
    static void setPushServerIP(const QString& host);
    static int getAPRPort();
    static void setAPRPort(int port);
    static int getMessageReadPort();
    static void setMessageReadPort(int port);
    static std::optional<QString> getDeviceToken();
    static void setDeviceToken(const QString& token);
    static std::optional<QString> getAppId();
    static void setAppId(const QString& appId);
    static QString defaultPushServerIP();

    // The logging switch, off at start.
    static void setLog(bool on);
    static bool isLog();

    // Environment.
    static void setTimers(std::shared_ptr<PushTimers> timers); // null: QtPushTimers
    static std::shared_ptr<PushTimers> timers();
    static void setAllowedPushHosts(std::optional<QStringList> hosts); // nullopt: the configured hosts
    static QStringList allowedPushHosts();
};

} // namespace hc::push
