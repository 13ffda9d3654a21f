#pragma once
// The push client against the stand-in's push server, in-process: a pair of loopback addresses of
// their own (127.86.K.1 and 127.86.K.2, the first K whose message-list ports 8600 and 8630 and
// read port 9600 are free on both), fake settings, hand-fired timers, the device token "tok-" +
// 60 hex digits and the application id "0000000010". The facade's environment is put back when
// the kit goes.
#include "FakePushTimers.h"
#include "localservice/PushServer.h"
#include "platform/fake/FakePlatform.h"
#include "push/StaticManager.h"

#include <QCoreApplication>
#include <QMutex>
#include <QMutexLocker>

#include <memory>

class PushTestKit
{
public:
    static inline const QString kToken =
        QStringLiteral("tok-0123456789abcdef0123456789abcdef0123456789abcdef0123456789ab");
    static inline const QString kAppId = QStringLiteral("0000000010");

    PushTestKit()
    {
        using namespace hc::localservice;
        const int first = int(QCoreApplication::applicationPid() % 200) + 1;
        for (int i = 0; i < 50 && !server; ++i) {
            const int k = (first + i) % 250 + 1;
            const QHostAddress a(QStringLiteral("127.86.%1.1").arg(k));
            const QHostAddress b(QStringLiteral("127.86.%1.2").arg(k));
            auto candidate = std::make_unique<PushServer>(PushServerFixture());
            QString error;
            if (candidate->start({a, b}, {8600, 8630}, {9600}, &error)) {
                server = std::move(candidate);
                hostA = a;
                hostB = b;
            }
        }
        if (!server)
            qFatal("no free loopback address pair for the push server");
        server->setChunkInterval(std::chrono::milliseconds(1));
        hc::push::StaticManager::releaseExchange();
        hc::push::StaticManager::setTimers(timers);
        hc::push::StaticManager::setAllowedPushHosts(QStringList{a(), b()});
        hc::push::StaticManager::setLog(false);
        hc::push::StaticManager::setDeviceToken(kToken);
        hc::push::StaticManager::setAppId(kAppId);
        hc::push::StaticManager::setPushServerIP(a());
    }

    ~PushTestKit()
    {
        hc::push::StaticManager::releaseExchange();
        hc::push::StaticManager::setTimers(nullptr);
        hc::push::StaticManager::setAllowedPushHosts(std::nullopt);
        hc::push::StaticManager::setLog(false);
    }

    QString a() const { return hostA.toString(); }
    QString b() const { return hostB.toString(); }

    // A message as the fixture would hold it.
    static hc::localservice::PushMessage message(quint32 id, int replyType = 2)
    {
        hc::localservice::PushMessage m;
        m.id = id;
        m.time = QStringLiteral("20240305140709");
        m.replyType = replyType;
        m.pushId = QStringLiteral("P%1").arg(id);
        m.outputAddress = QStringLiteral("127.0.0.1");
        m.outputPort = 9600;
        m.message = QStringLiteral("[알림] 방문 일정 %1").arg(id);
        m.data =
            QStringLiteral("003^방문 일정^/vemona/page/notice^ENC^01012345678^1^19400101^AENC^A0001^행복 "
                           "재가센터^0900^01^B%1")
                .arg(id);
        return m;
    }

    hc::fake::ScopedFakePlatform platform;
    std::shared_ptr<FakePushTimers> timers = std::make_shared<FakePushTimers>();
    std::unique_ptr<hc::localservice::PushServer> server;
    QHostAddress hostA;
    QHostAddress hostB;
};

// What the blocks of one exchange or read check received. The report block runs on a pool thread.
struct PushOutcome
{
    int completed = 0;
    int failed = 0;
    hc::push::PushError error;
    int reports = 0;
    QList<hc::push::ReportDataPtr> messages;
    QStringList log;
    mutable QMutex mutex;

    auto complete()
    {
        return [this] { ++completed; };
    }
    auto fail()
    {
        return [this](const hc::push::PushError& e) {
            ++failed;
            error = e;
        };
    }
    auto report()
    {
        return [this](const QList<hc::push::ReportDataPtr>& list) {
            QMutexLocker lock(&mutex);
            ++reports;
            messages = list;
        };
    }
    auto logger()
    {
        return [this](const QString& line) {
            QMutexLocker lock(&mutex);
            log << line;
        };
    }
    int reportCount() const
    {
        QMutexLocker lock(&mutex);
        return reports;
    }
    QStringList lines() const
    {
        QMutexLocker lock(&mutex);
        return log;
    }
    bool ended() const { return completed + failed > 0; }
};
