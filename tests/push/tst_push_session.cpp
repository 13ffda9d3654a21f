// The message-list exchange, the read check and the facade against the stand-in's push server on
// loopback: fetch and acknowledge, every scripted server behaviour, redirects obeyed only to the
// allowed hosts and ports, the retries after connect timeouts and redirects, the read check and
// delete, and logs that never carry a message's alert text or data record.
#include "localservice/LocalService.h"
#include "platform/HiddenConfig.h"
#include "platform/HiddenString.h"
#include "runner/LogCapture.h"
#include "support/PushTestKit.h"

#include <QtTest>

using namespace hc::push;
using hc::localservice::ListScript;
using hc::localservice::PushEvent;
using hc::localservice::ReadCheckScript;

// Lets both script types be used as QTest data columns and read back with QFETCH.
Q_DECLARE_METATYPE(hc::localservice::ListScript)
Q_DECLARE_METATYPE(hc::localservice::ReadCheckScript)

namespace {

// Matched as the start of the error domain, so any suffix the client appends still passes.
const QString kLengthWrong = QStringLiteral("APNSManager: recieve data length wrong error...");
const QString kNotAllowed = QStringLiteral("APNSManager: redirect target not allowed");

ListScript list(ListScript::Kind kind)
{
    ListScript s;
    s.kind = kind;
    return s;
}

ListScript redirectTo(const QByteArray& target)
{
    ListScript s;
    s.kind = ListScript::Kind::Redirect;
    s.redirectTarget = target;
    return s;
}

// The received message for a read check, as the client makes it from a list entry.
ReportDataPtr received(quint32 id, const QString& pushId, int replyType = 2)
{
    auto r = std::make_shared<ReportData>();
    r->msgID = QString::number(id);
    // Pads the id with NUL characters to 32 characters, e.g. "P1001" (5) gets 27 NULs, the length
    // the fetch test expects for pushID in a list entry.
    r->pushID = pushId + QString(32 - pushId.size(), QChar(0));
    r->subMissionTime = QStringLiteral("20240305140709");
    r->outputIP = QStringLiteral("127.0.0.1");
    // 9600 is also the read port the facade falls back to, as facadeRefusals shows.
    r->outputPort = 9600;
    r->replyType = replyType;
    return r;
}

// Waits until the exchange has scheduled its end, checks that no block has run before that second
// has passed, then lets it pass.
bool finish(PushTestKit& kit, const PushOutcome& outcome)
{
    // Returns false both when no end was ever scheduled and when a block already ran before the
    // end delay passed.
    if (!kit.timers->waitForPending(QStringLiteral("end")))
        return false;
    if (outcome.ended())
        return false;
    return kit.timers->fire(QStringLiteral("end"));
}

// Waits up to 5000 ms for at least count events and then returns whatever is there, so a shortfall
// shows up in the caller's size comparison instead of here.
QList<PushEvent> waitForEvents(const PushTestKit& kit, int count)
{
    [[maybe_unused]] const bool enough =
        QTest::qWaitFor([&] { return kit.server->events().size() >= count; }, 5000);
    return kit.server->events();
}

} // namespace

class TestPushSession : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void fetch_data()
    {
        QTest::addColumn<ListScript>("script");
        QTest::addColumn<bool>("fireRead");
        // A row can report messages and still fail, e.g. when the connection closes before the
        // acknowledgement.
        QTest::addColumn<int>("reported");  // messages given to the report block; -1: not called
        QTest::addColumn<QString>("error"); // start of the error text; empty: completed
        QTest::addColumn<int>("code");
        QTest::addColumn<bool>("acked");
        QTest::addColumn<int>("heldAfter");
        using Kind = ListScript::Kind;
        ListScript chunked = list(Kind::Messages);
        // chunkBytes makes the server send the reply in pieces of that size, so the client has to
        // assemble a frame across several reads.
        chunked.chunkBytes = 3;
        ListScript chunked40 = list(Kind::Messages);
        chunked40.chunkBytes = 40;
        ListScript shorter = list(Kind::WrongTotalLength);
        // lengthDelta moves the announced total length by one byte: one short is detected as a
        // wrong length at once, one long leaves the client waiting, so that row fires the read
        // timer and fails with a read timeout.
        shorter.lengthDelta = -1;
        ListScript longer = list(Kind::WrongTotalLength);
        longer.lengthDelta = 1;
        ListScript badCode = list(Kind::BadRedirectCode);
        // The target is never followed; the client rejects the redirect on its code and reports
        // 0x7002 as the error code.
        badCode.redirectTarget = "x";
        const int lost = int(QAbstractSocket::RemoteHostClosedError);
        const int timeout = int(QAbstractSocket::SocketTimeoutError);

        // heldAfter 0: both messages were acknowledged and removed from the server.
        QTest::newRow("two messages") << list(Kind::Messages) << false << 2 << "" << 0 << true << 0;
        // An empty list is still acknowledged, but with nothing sent nothing is removed, so both
        // messages stay held.
        QTest::newRow("empty list") << list(Kind::EmptyList) << false << 0 << "" << 0 << true << 2;
        QTest::newRow("chunks of 3 bytes") << chunked << false << 2 << "" << 0 << true << 0;
        QTest::newRow("chunks of 40 bytes") << chunked40 << false << 2 << "" << 0 << true << 0;
        QTest::newRow("announced one byte short")
            << shorter << false << -1 << kLengthWrong << 0 << false << 2;
        QTest::newRow("announced one byte long")
            << longer << true << -1 << "PushSocket: read timeout" << timeout << false << 2;
        QTest::newRow("unknown frame type")
            << list(Kind::UnknownFrameType) << false << -1 << "APNSManager: unknow tag" << 0 << false << 2;
        QTest::newRow("redirect code 0x7002")
            << badCode << false << -1 << "APNSManager: redirect code error" << 0x7002 << false << 2;
        QTest::newRow("last entry cut")
            << list(Kind::TruncatedEntry) << false << -1
            << "APNSManager: exception Name:Truncated, reason:" << 0 << false << 2;
        // The report block already had both messages, yet the exchange fails and nothing was
        // acknowledged, so both stay held on the server.
        QTest::newRow("closed before the ack") << list(Kind::CloseBeforeAck) << false << 2
                                               << "PushSocket: connection lost" << lost << false << 2;
        QTest::newRow("closed without an answer")
            << list(Kind::CloseAtOnce) << false << -1 << "PushSocket: connection lost" << lost << false << 2;
        QTest::newRow("silence") << list(Kind::Silence) << true << -1 << "PushSocket: read timeout" << timeout
                                 << false << 2;
    }

    void fetch()
    {
        QFETCH(ListScript, script);
        QFETCH(bool, fireRead);
        QFETCH(int, reported);
        QFETCH(QString, error);
        QFETCH(int, code);
        QFETCH(bool, acked);
        QFETCH(int, heldAfter);
        PushTestKit kit;
        QVERIFY(kit.server->addMessage(PushTestKit::kToken, PushTestKit::message(1001)));
        QVERIFY(kit.server->addMessage(PushTestKit::kToken, PushTestKit::message(1002, 0)));
        kit.server->queueListScript(script);

        PushOutcome out;
        QVERIFY(StaticManager::requestForBlock(out.complete(), out.report(), out.logger(), out.fail()));
        // The message-list exchange arms a 5000 ms connect timeout; the read check below uses 3000
        // ms.
        QCOMPARE(kit.timers->lastDelay(QStringLiteral("connect")), std::chrono::milliseconds(5000));
        if (fireRead) {
            // QTRY_ because the read timer is armed only after the connection is up and the
            // request sent; it is then armed for 30000 ms.
            QTRY_COMPARE(kit.timers->pending(QStringLiteral("read")), 1);
            QCOMPARE(kit.timers->lastDelay(QStringLiteral("read")), std::chrono::milliseconds(30000));
            QVERIFY(kit.timers->fire(QStringLiteral("read")));
        }
        QVERIFY(finish(kit, out));
        QCOMPARE(out.completed, error.isEmpty() ? 1 : 0);
        QCOMPARE(out.failed, error.isEmpty() ? 0 : 1);
        QVERIFY2(error.isEmpty() ? out.error.domain.isEmpty() : out.error.domain.startsWith(error),
                 qPrintable(out.error.text()));
        QCOMPARE(out.error.code, code);
        // The report block runs at most once, with the whole list.
        QCOMPARE(out.reportCount(), reported < 0 ? 0 : 1);
        QCOMPARE(int(out.messages.size()), std::max(reported, 0));
        // After the end, the current exchange is no longer in process, so a new request could
        // start.
        QVERIFY(!StaticManager::currentExchange()->isProcess());

        if (reported > 0) {
            const ReportData& first = *out.messages.first();
            QCOMPARE(first.msgID, QStringLiteral("1001"));
            // ip is the server address the client connected to, the kit's first address.
            QCOMPARE(first.ip, kit.a());
            QCOMPARE(first.pushID.size(), 32);
            QVERIFY(first.pushID.startsWith(QStringLiteral("P1001")));
            QCOMPARE(first.subMissionTime, QStringLiteral("20240305140709"));
            QCOMPARE(first.replyType, 2);
            QCOMPARE(*first.messageWithUTF8String(), PushTestKit::message(1001).message);
            QCOMPARE(*first.dataWithUTF8String(), PushTestKit::message(1001).data);
            QCOMPARE(out.messages.at(1)->replyType, 0);
        }
        const QList<PushEvent> events = waitForEvents(kit, 1);
        // Each row, successful or not, makes exactly one connection to the server.
        QCOMPARE(events.size(), 1);
        QCOMPARE(events.first().token, PushTestKit::kToken);
        QCOMPARE(events.first().appId, PushTestKit::kAppId);
        QCOMPARE(events.first().acknowledged, acked);
        if (acked)
            QCOMPARE(events.first().ackedIds, events.first().sentIds);
        QCOMPARE(kit.server->messages(PushTestKit::kToken).size(), heldAfter);
    }

    void redirect_data()
    {
        QTest::addColumn<QByteArray>("target"); // "B": the second address of the kit
        QTest::addColumn<QString>("error");
        QTest::addColumn<QString>("hostAfter"); // "A" / "B"
        QTest::addColumn<int>("portAfter");
        QTest::addColumn<int>("connections");
        QTest::newRow("to an allowed host") << QByteArray("B") << ""
                                            << "B" << 8600 << 2;
        // The rows pair the suffix :3 with port 8630 and keep the first host, and call :10 a port
        // above 8690.
        QTest::newRow("to the port of :3") << QByteArray("push:3") << ""
                                           << "A" << 8630 << 2;
        QTest::newRow("to a host not in the list")
            << QByteArray("127.86.250.250") << kNotAllowed << "A" << 8600 << 1;
        QTest::newRow("to a name not in the list")
            << QByteArray("push.example") << kNotAllowed << "A" << 8600 << 1;
        QTest::newRow("to a port above 8690") << QByteArray(":10") << kNotAllowed << "A" << 8600 << 1;
        // A port part that is not a number is refused, just like a host that is not in the list.
        QTest::newRow("to a port that is no number") << QByteArray("h:x1") << kNotAllowed << "A" << 8600 << 1;
    }

    void redirect()
    {
        QFETCH(QByteArray, target);
        QFETCH(QString, error);
        QFETCH(QString, hostAfter);
        QFETCH(int, portAfter);
        QFETCH(int, connections);
        PushTestKit kit;
        QVERIFY(kit.server->addMessage(PushTestKit::kToken, PushTestKit::message(1001)));
        kit.server->queueListScript(redirectTo(target == "B" ? kit.b().toLatin1() : target));

        PushOutcome out;
        QVERIFY(StaticManager::requestForBlock(out.complete(), out.report(), out.logger(), out.fail()));
        QVERIFY(finish(kit, out));
        QCOMPARE(out.error.domain, error);
        QCOMPARE(out.completed, error.isEmpty() ? 1 : 0);
        // A followed redirect stores its target as the server address and port; a refused one
        // leaves the first address and 8600.
        QCOMPARE(StaticManager::getPushServerIP(), hostAfter == "B" ? kit.b() : kit.a());
        QCOMPARE(StaticManager::getAPRPort(), portAfter);
        // Two connections when the redirect is followed: the redirecting one and the one to its
        // target; one when it is refused.
        const QList<PushEvent> events = waitForEvents(kit, connections);
        QCOMPARE(events.size(), connections);
        QCOMPARE(events.first().script, QStringLiteral("redirect"));
        QVERIFY(!events.first().acknowledged); // a redirect is never acknowledged
        if (connections == 2) {
            // The second connection arrived at the target's address and port on the server side.
            QCOMPARE(events.last().localAddress, hostAfter == "B" ? kit.hostB : kit.hostA);
            QCOMPARE(int(events.last().localPort), portAfter);
            QCOMPARE(events.last().ackedIds, QList<quint32>{1001});
            QCOMPARE(out.messages.size(), 1);
            // Following one redirect counts as one retry of the exchange.
            QCOMPARE(StaticManager::currentExchange()->retryCount(), 1);
        }
    }

    // The fourth redirect of one exchange ends it and puts the address and port back.
    void fourthRedirectEndsTheExchange()
    {
        PushTestKit kit;
        // Four redirects queued, alternating the :0 and :3 targets; the first three are followed,
        // the fourth ends the exchange.
        for (int i = 0; i < 4; ++i)
            kit.server->queueListScript(redirectTo(i % 2 ? "h:3" : "h:0"));
        PushOutcome out;
        QVERIFY(StaticManager::requestForBlock(out.complete(), out.report(), out.logger(), out.fail()));
        QVERIFY(finish(kit, out));
        QCOMPARE(out.completed, 0);
        QCOMPARE(out.error.domain, QStringLiteral("APNSManager: 서버접속 실패! IP & PORT 초기화!"));
        QCOMPARE(waitForEvents(kit, 4).size(), 4);
        // Ending this way resets the stored address to the default and the port to 8600.
        QCOMPARE(StaticManager::getPushServerIP(), StaticManager::defaultPushServerIP());
        QCOMPARE(StaticManager::getAPRPort(), 8600);

        // A new request starts afresh: a new exchange with its own retry count.
        StaticManager::setPushServerIP(kit.a());
        PushOutcome again;
        const QPointer<APNSManager> second =
            StaticManager::requestForBlock(again.complete(), again.report(), again.logger(), again.fail());
        QVERIFY(second);
        QVERIFY(finish(kit, again));
        QCOMPARE(again.completed, 1);
        // Retry count 0 shows the second request got a new exchange, not the one that gave up.
        QCOMPARE(second->retryCount(), 0);
    }

    // Three connect timeouts reconnect three times; the fourth ends the exchange (or, when the
    // server answers the fourth attempt, the exchange completes).
    void connectTimeouts_data()
    {
        QTest::addColumn<bool>("answerFourth");
        QTest::newRow("four timeouts") << false;
        QTest::newRow("three timeouts, then an answer") << true;
    }

    void connectTimeouts()
    {
        QFETCH(bool, answerFourth);
        PushTestKit kit;
        QString why;
        // Connections to this listener's port are not answered, so each attempt stays pending
        // until the connect timer is fired by hand.
        const std::optional<quint16> stalled = kit.server->addStalledListener(kit.hostA, 0, &why);
        QVERIFY2(stalled, qPrintable(why));
        StaticManager::setAPRPort(*stalled);
        PushOutcome out;
        const QPointer<APNSManager> exchange =
            StaticManager::requestForBlock(out.complete(), out.report(), out.logger(), out.fail());
        QVERIFY(exchange);
        // Each fired timeout starts one more attempt; on the three-timeout row the port is set to
        // 8600 before the third timeout is fired, so the fourth attempt reaches the answering
        // server and the loop stops without firing it.
        for (int attempt = 1; attempt <= 4; ++attempt) {
            QTRY_COMPARE(kit.timers->started(QStringLiteral("connect")), attempt);
            if (attempt == 4 && answerFourth)
                break;
            QCOMPARE(kit.timers->pending(QStringLiteral("connect")), 1);
            if (attempt == 3 && answerFourth)
                StaticManager::setAPRPort(8600);
            QVERIFY(!out.ended());
            QVERIFY(kit.timers->fire(QStringLiteral("connect")));
        }
        QVERIFY(finish(kit, out));
        QCOMPARE(out.completed, answerFourth ? 1 : 0);
        QCOMPARE(out.failed, answerFourth ? 0 : 1);
        // Three timeouts leave 3 retries; the fourth timeout makes it 4 and ends the exchange.
        QCOMPARE(exchange->retryCount(), answerFourth ? 3 : 4);
        if (!answerFourth) {
            QVERIFY(out.error.isConnectTimeout());
            QCOMPARE(out.error.domain, QStringLiteral("PushSocket: connect timeout"));
        }
    }

    void readCheck_data()
    {
        QTest::addColumn<ReadCheckScript>("script");
        QTest::addColumn<int>("type");
        QTest::addColumn<QString>("pushId");
        QTest::addColumn<bool>("fireRead");
        QTest::addColumn<QString>("error"); // start of the error text; empty: completed
        QTest::addColumn<int>("code");
        QTest::addColumn<bool>("isRead");
        QTest::addColumn<int>("heldAfter");
        using Kind = ReadCheckScript::Kind;
        // A default script answers the read check normally.
        ReadCheckScript answer;
        ReadCheckScript split;
        split.chunkBytes = 5;
        ReadCheckScript failure;
        failure.kind = Kind::FailureCode;
        failure.code = 0x2001;
        ReadCheckScript shortReply;
        shortReply.kind = Kind::ShortReply;
        shortReply.replyBytes = 20;
        ReadCheckScript silence;
        silence.kind = Kind::Silence;
        const QString p = QStringLiteral("P1001");
        QTest::newRow("confirmed") << answer << 1 << p << false << "" << 0 << true << 1;
        QTest::newRow("reply in chunks of 5 bytes") << split << 1 << p << false << "" << 0 << true << 1;
        QTest::newRow("failure code")
            << failure << 1 << p << false << "ack code is not success" << 0x2001 << false << 1;
        // The server has no message with this id and answers with code 0x4004, which the client
        // reports as the error code.
        QTest::newRow("unknown push id") << answer << 1 << QStringLiteral("P9999") << false
                                         << "ack code is not success" << 0x4004 << false << 1;
        QTest::newRow("reply of 20 bytes")
            << shortReply << 1 << p << false
            << "readchecker data read exception Name:ReplyTooShort, reason:" << 0 << false << 1;
        QTest::newRow("silence") << silence << 1 << p << true << "PushSocket: read timeout"
                                 << int(QAbstractSocket::SocketTimeoutError) << false << 1;
        // A delete completes without marking the message read and removes it from the server, so
        // nothing is held afterwards.
        QTest::newRow("delete") << answer << 2 << p << false << "" << 0 << false << 0;
    }

    void readCheck()
    {
        QFETCH(ReadCheckScript, script);
        QFETCH(int, type);
        QFETCH(QString, pushId);
        QFETCH(bool, fireRead);
        QFETCH(QString, error);
        QFETCH(int, code);
        QFETCH(bool, isRead);
        QFETCH(int, heldAfter);
        PushTestKit kit;
        QVERIFY(kit.server->addMessage(PushTestKit::kToken, PushTestKit::message(1001)));
        kit.server->queueReadCheckScript(script);
        const ReportDataPtr message = received(1001, pushId);

        PushOutcome out;
        const QPointer<ReadChecker> checker =
            type == 1 ? StaticManager::readCheckForBlock(message, out.complete(), out.logger(), out.fail())
                      : StaticManager::deleteCheckForBlock(message, out.complete(), out.logger(), out.fail());
        QVERIFY(checker);
        // Read checks and deletes arm a 3000 ms connect timeout.
        QCOMPARE(kit.timers->lastDelay(QStringLiteral("connect")), std::chrono::milliseconds(3000));
        if (fireRead) {
            QTRY_COMPARE(kit.timers->pending(QStringLiteral("read")), 1);
            QVERIFY(kit.timers->fire(QStringLiteral("read")));
        }
        QVERIFY(finish(kit, out));
        QCOMPARE(out.completed, error.isEmpty() ? 1 : 0);
        QVERIFY2(error.isEmpty() ? out.error.domain.isEmpty() : out.error.domain.startsWith(error),
                 qPrintable(out.error.text()));
        QCOMPARE(out.error.code, code);
        QCOMPARE(message->isRead, isRead);
        // QTRY_ because the checker deletes itself after it ends, and the QPointer turns null only
        // then.
        QTRY_VERIFY(!checker); // it goes once it has ended

        const QList<PushEvent> events = waitForEvents(kit, 1);
        QCOMPARE(events.size(), 1);
        QCOMPARE(events.first().conversation, PushEvent::Conversation::ReadCheck);
        // On the wire a read check is request type 1 and a delete type 3.
        QCOMPARE(events.first().requestType, type == 1 ? 1 : 3);
        QCOMPARE(events.first().pushId, pushId);
        QCOMPARE(events.first().token, PushTestKit::kToken);
        QCOMPARE(kit.server->messages(PushTestKit::kToken).size(), heldAfter);
    }

    // Two connect timeouts reconnect twice; the third ends the read check.
    void readCheckConnectTimeouts()
    {
        PushTestKit kit;
        QString why;
        const std::optional<quint16> stalled = kit.server->addStalledListener(kit.hostA, 0, &why);
        QVERIFY2(stalled, qPrintable(why));
        StaticManager::setMessageReadPort(*stalled);
        PushOutcome out;
        const ReportDataPtr message = received(1001, QStringLiteral("P1001"));
        QVERIFY(StaticManager::readCheckForBlock(message, out.complete(), out.logger(), out.fail()));
        // Three attempts in all: two timeouts reconnect and the third gives up.
        for (int attempt = 1; attempt <= 3; ++attempt) {
            QTRY_COMPARE(kit.timers->started(QStringLiteral("connect")), attempt);
            QVERIFY(!out.ended());
            QVERIFY(kit.timers->fire(QStringLiteral("connect")));
        }
        QVERIFY(finish(kit, out));
        QCOMPARE(out.completed, 0);
        QCOMPARE(out.error.domain, QStringLiteral("ReadChecker: 서버접속 실패!"));
        QVERIFY(!message->isRead);
    }

    void facadeRefusals()
    {
        PushTestKit kit;
        // The first line the log block receives on each request, even with logging off.
        const QString banner = QStringLiteral("ZOR Push SDK Ver. 1.1.13");
        PushOutcome noToken;
        StaticManager::setDeviceToken(QString());
        QVERIFY(!StaticManager::requestForBlock(noToken.complete(), noToken.report(), noToken.logger(),
                                                noToken.fail()));
        QCOMPARE(noToken.lines(), (QStringList{banner, QStringLiteral("devicetoken value not setting.")}));
        // Read checks are refused without a device token as well.
        QVERIFY(!StaticManager::readCheckForBlock(received(1, QStringLiteral("P1")), noToken.complete(),
                                                  noToken.logger(), noToken.fail()));

        StaticManager::setDeviceToken(PushTestKit::kToken);
        // Without a stored app id the request is refused and says why as its last log line.
        kit.platform.settings->remove(QStringLiteral("zor_appid"));
        PushOutcome noApp;
        QVERIFY(
            !StaticManager::requestForBlock(noApp.complete(), noApp.report(), noApp.logger(), noApp.fail()));
        QCOMPARE(noApp.lines().last(), QStringLiteral("appid value not setting."));

        // While one exchange runs, no second one starts.
        StaticManager::setAppId(PushTestKit::kAppId);
        PushOutcome running;
        QVERIFY(StaticManager::requestForBlock(running.complete(), running.report(), running.logger(),
                                               running.fail()));
        PushOutcome second;
        QVERIFY(!StaticManager::requestForBlock(second.complete(), second.report(), second.logger(),
                                                second.fail()));
        // The refusal is only logged; the running exchange carries on and is finished next.
        QCOMPARE(second.lines().last(), QStringLiteral("APNSManager is Process..."));
        QVERIFY(finish(kit, running));
        // With logging off, the log block had the banner only.
        QCOMPARE(running.lines(), QStringList{banner});

        // Read checks only for unread messages that take one.
        const QString refused = QStringLiteral("already read message or not support read check.");
        ReportDataPtr read = received(1, QStringLiteral("P1"));
        read->isRead = true;
        // Three cases refused with the same line: a message already read, one with reply type 0,
        // and a null pointer.
        for (const ReportDataPtr& message : {read, received(2, QStringLiteral("P2"), 0), ReportDataPtr()}) {
            PushOutcome out;
            QVERIFY(!StaticManager::readCheckForBlock(message, out.complete(), out.logger(), out.fail()));
            QCOMPARE(out.lines(), QStringList{refused});
        }
        // A stored port that is not a port reads as the default.
        kit.platform.settings->setText(QStringLiteral("zor_readport"), QStringLiteral("0"));
        QCOMPARE(StaticManager::getMessageReadPort(), 9600);
    }

    // A port from the settings moved by the port offset past 65535 is a configuration error: no
    // connection is tried (the sum would wrap around to another port), the exchange or read check
    // fails at once and the log says why.
    void portsMovedPastTheLastPort()
    {
        PushTestKit kit;
        // The offset is stored in its encoded form, as the config loader expects; the scope guard
        // restores the defaults even when a QVERIFY returns early.
        const hc::HiddenConfig::LoadResult offset =
            hc::HiddenConfig::fromJson(QStringLiteral(R"({"portOffset": "%1"})")
                                           .arg(hc::encodeHiddenString(QStringLiteral("1000")))
                                           .toUtf8());
        QVERIFY2(offset.config, qPrintable(offset.error));
        hc::HiddenConfig::install(*offset.config);
        const auto restore = qScopeGuard([] { hc::HiddenConfig::resetToDefaults(); });
        // Captures the hc.push category and forwards every message, so the configuration errors
        // below can be counted.
        hc::test::LogCapture log("hc.push", hc::test::LogCapture::Forward::All);

        // 64536 + 1000 = 65536 is past 65535; the request returns false and the error block has
        // already run once by the time it returns.
        StaticManager::setAPRPort(64536); // 65536 with the offset
        PushOutcome list;
        QVERIFY(!StaticManager::requestForBlock(list.complete(), list.report(), list.logger(), list.fail()));
        QCOMPARE(list.failed, 1);
        QCOMPARE(list.error.domain, QStringLiteral("APNSManager: 소켓 연결 실패.."));
        QCOMPARE(log.count(QStringLiteral("configuration error: the push message-list port 64536 (setting "
                                          "\"zor_aprport\") plus the port offset 1000 is no port")),
                 1);

        // 65000 + 1000 = 66000, also past the last port, so the read check fails the same way.
        StaticManager::setMessageReadPort(65000);
        PushOutcome read;
        QVERIFY(!StaticManager::readCheckForBlock(received(1001, QStringLiteral("P1001")), read.complete(),
                                                  read.logger(), read.fail()));
        QCOMPARE(read.failed, 1);
        QCOMPARE(read.error.domain, QStringLiteral("ReadChecker: 소켓 연결 실패.."));
        QCOMPARE(log.count(QStringLiteral("the push message-read port 65000")), 1);
        // Neither refused attempt connected, so the server recorded nothing.
        QCOMPARE(kit.server->events().size(), 0);

        // The last port that stays a port is used.
        StaticManager::setAPRPort(64535);
        PushOutcome last;
        QVERIFY(StaticManager::requestForBlock(last.complete(), last.report(), last.logger(), last.fail()));
        QCOMPARE(log.count(QStringLiteral("configuration error")), 2);
        // Drops the exchange started above, which this test never finishes.
        StaticManager::releaseExchange();
    }

    // An exchange started without completion and error blocks still ends: the next fetch starts.
    void anExchangeWithoutBlocksEndsAsWell()
    {
        PushTestKit kit;
        PushOutcome quiet;
        // Empty completion and error blocks; the exchange still has to end and give up its
        // in-process state.
        QVERIFY(StaticManager::requestForBlock({}, quiet.report(), quiet.logger(), {}));
        QVERIFY(finish(kit, quiet));
        // Either the exchange is gone or it is no longer in process; both let the next request
        // start.
        QTRY_VERIFY(!StaticManager::currentExchange() || !StaticManager::currentExchange()->isProcess());
        PushOutcome next;
        QVERIFY(StaticManager::requestForBlock(next.complete(), next.report(), next.logger(), next.fail()));
        QVERIFY(finish(kit, next));
        QCOMPARE(next.completed, 1);
    }

    // The stand-in program's push server: started with LocalService from the default fixture, it
    // serves the fixture's message for its device token, takes the ack and confirms the read.
    void localServiceServesTheFixture()
    {
        PushTestKit kit;
        QString error;
        std::optional<hc::localservice::Fixture> fixture =
            hc::localservice::Fixture::fromFile(QStringLiteral(HC_LOCALSERVICE_FIXTURE), &error);
        QVERIFY2(fixture, qPrintable(error));
        // The first device in the fixture, so the server holds a message for this token.
        const QString token = fixture->pushServer.devices.firstKey();
        hc::localservice::LocalService service(std::move(*fixture));
        hc::localservice::ListenSpec spec;
        spec.addresses << QHostAddress(QHostAddress::LocalHost);
        // Port 0 for both roles lets the system choose; the exchange is then pointed at the chosen
        // ports.
        spec.pushListPorts << 0;
        spec.pushReadCheckPorts << 0;
        QVERIFY2(service.start(spec), qPrintable(service.error()));
        using hc::localservice::PushPortRole;
        StaticManager::setPushServerIP(QStringLiteral("127.0.0.1"));
        StaticManager::setAPRPort(service.pushServer().port(PushPortRole::MessageList));
        StaticManager::setMessageReadPort(service.pushServer().port(PushPortRole::ReadCheck));
        StaticManager::setDeviceToken(token);

        PushOutcome fetch;
        QVERIFY(
            StaticManager::requestForBlock(fetch.complete(), fetch.report(), fetch.logger(), fetch.fail()));
        QVERIFY(finish(kit, fetch));
        QCOMPARE(fetch.completed, 1);
        QCOMPARE(fetch.messages.size(), 1);
        QCOMPARE(fetch.messages.first()->msgID, QStringLiteral("1001"));
        QVERIFY(service.pushServer().messages(token).isEmpty()); // acknowledged, so removed
        PushOutcome check;
        QVERIFY(StaticManager::readCheckForBlock(fetch.messages.first(), check.complete(), check.logger(),
                                                 check.fail()));
        QVERIFY(finish(kit, check));
        QCOMPARE(check.completed, 1);
        QVERIFY(fetch.messages.first()->isRead);
    }

    // With logging on, neither the log block nor any log category carries a message's alert text
    // or data record; the ids are there.
    void logsNeverCarryTheMessage()
    {
        PushTestKit kit;
        QLoggingCategory::setFilterRules(QStringLiteral("hc.*=true"));
        // Static because the handler has to be a capture-less lambda to convert to
        // QtMessageHandler; cleared since a static keeps its contents between runs.
        static QStringList captured;
        captured.clear();
        const QtMessageHandler previous =
            qInstallMessageHandler([](QtMsgType, const QMessageLogContext& context, const QString& text) {
                captured << QString::fromLatin1(context.category) + u' ' + text;
            });
        StaticManager::setLog(true);
        hc::localservice::PushMessage m = PushTestKit::message(1001);
        // Marker texts that cannot occur elsewhere, so any log line that carries them is found
        // below.
        m.message = QStringLiteral("ALERT-MARK 홍길동 님");
        m.data = QStringLiteral("001^DATA-MARK^/p^ENC^01099998888^7^19391231^AENC^A1^센터^0900^01^B1");
        QVERIFY(kit.server->addMessage(PushTestKit::kToken, m));

        PushOutcome fetch;
        QVERIFY(
            StaticManager::requestForBlock(fetch.complete(), fetch.report(), fetch.logger(), fetch.fail()));
        QVERIFY(finish(kit, fetch));
        QCOMPARE(fetch.completed, 1);
        PushOutcome check;
        QVERIFY(StaticManager::readCheckForBlock(fetch.messages.first(), check.complete(), check.logger(),
                                                 check.fail()));
        QVERIFY(finish(kit, check));
        QCOMPARE(check.completed, 1);
        // Waits for both server events, the fetch and the read check, before restoring the
        // handler, so the server's log lines are captured too.
        waitForEvents(kit, 2);
        qInstallMessageHandler(previous);
        QLoggingCategory::setFilterRules(QString());

        const QStringList all = captured + fetch.lines() + check.lines();
        for (const QString& secret :
             {QStringLiteral("ALERT-MARK"), QStringLiteral("홍길동"), QStringLiteral("DATA-MARK"),
              QStringLiteral("01099998888"), QStringLiteral("19391231")}) {
            for (const QString& line : all)
                QVERIFY2(!line.contains(secret), qPrintable(line));
        }
        // Ids and message counts may be logged; only the alert text and data record may not.
        QVERIFY(fetch.lines().contains(QStringLiteral("message(1)(msgID): 1001")));
        QVERIFY(fetch.lines().contains(QStringLiteral("message(1)(pushID): P1001")));
        QVERIFY(fetch.lines().contains(QStringLiteral("APNSManager: 메시지 RESPONSE(1개)")));
        QVERIFY(check.lines().contains(QStringLiteral("ReadChecker: 소켓종료..")));
        // The server's read-check log names the push id, which is allowed.
        QVERIFY(std::any_of(captured.cbegin(), captured.cend(), [](const QString& line) {
            return line.startsWith(QLatin1String("hc.localservice.push read check")) &&
                   line.contains(QLatin1String("pushId=\"P1001\""));
        }));
    }
};

QTEST_GUILESS_MAIN(TestPushSession)
#include "tst_push_session.moc"
