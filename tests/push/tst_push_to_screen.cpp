// From the push server to the screen: the application delegate with the real push client against
// the stand-in's push server. The app launched from a notification carrying "id" 57 fetches
// messages 55, 57 and 58 (the report block runs on a worker thread), takes 57, acknowledges the
// list, confirms 57 as read over TCP and shows it as a "Push 알림" popup over the main screen.
// And the whole road of a posted message: the desktop's remote notifications connected to the
// stand-in's notification service, a message posted there reaches the app as a notification
// without a dictionary, which fetches, acknowledges, confirms and shows it.
#include "app/support/AppTestKit.h"
#include "support/PushTestKit.h"
#include "ui/support/Settle.h"

#include "app/QVTAppDelegate.h"
#include "localservice/NotificationRelay.h"
#include "model/QVTClock.h"
#include "model/QVTUserInfo.h"
#include "model/Settings.h"
#include "model/StoredSession.h"
#include "platform/DesktopRemoteNotifications.h"
#include "platform/PrivateFile.h"
#include "platform/fake/FakeSettingsStore.h"
#include "platform/ui/Services.h"
#include "platform/ui/Window.h"
#include "push/StaticManager.h"
#include "ui/QVTPopupView.h"
#include "ui/QVTScreenFactory.h"

#include <QSignalSpy>
#include <QtTest>

using namespace hc;
using hc::localservice::PushEvent;
using hc::test::settle;

namespace {

void useFakeScreenServices()
{
    test::installFakeScreenServices();
    QVTScreenFactory::reset();
}

// The real delegate on the test's clock, launched; the read reports it would send are kept in
// readReports.
std::unique_ptr<QVTAppDelegate> launchDelegate(const QVTFixedClock& clock, QList<QStringList>& readReports)
{
    QVTAppDelegate::Dependencies deps;
    deps.clock = &clock;
    deps.sendReadPush = [&readReports](const QString& id, const QString& type) {
        readReports << QStringList{id, type};
    };
    auto delegate = std::make_unique<QVTAppDelegate>(std::move(deps));
    delegate->didFinishLaunchingWithOptions();
    return delegate;
}

// True once no fetch runs; lets a fetch waiting for its end second reach it.
bool exchangeEnded(PushTestKit& kit)
{
    const QPointer<push::APNSManager> exchange = push::StaticManager::currentExchange();
    if (!exchange || !exchange->isProcess())
        return true;
    if (kit.timers->pending(QStringLiteral("end")) > 0)
        kit.timers->fire(QStringLiteral("end"));
    return false;
}

} // namespace

class TestPushToScreen : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void fetchedMessageReachesTheScreen()
    {
        useFakeScreenServices();
        PushTestKit kit;
        test::ServiceFixture service(QStringLiteral("127.0.0.68"));
        const QVTFixedClock clock(QDateTime::fromSecsSinceEpoch(1'800'000'000));
        QVERIFY(StoredSession::save(QStringLiteral("stored-session"), QStringLiteral("KEY^IV"), clock.now()));
        kit.platform.remoteNotifications->setLaunchNotification(QVariantMap{{QStringLiteral("id"), 57}});

        QList<QStringList> readReports;
        std::unique_ptr<QVTAppDelegate> delegate = launchDelegate(clock, readReports);
        QCOMPARE(delegate->msgId(), QStringLiteral("57"));
        kit.platform.remoteNotifications->answerRegistration(QStringLiteral("<") + PushTestKit::kToken + ">");
        QCOMPARE(push::StaticManager::getDeviceToken(), std::optional<QString>(PushTestKit::kToken));
        settle(30);
        // A fetch of the first activation, if one ran, finds nothing and ends.
        QTRY_VERIFY(exchangeEnded(kit));
        QCOMPARE(delegate->msgId(), QStringLiteral("57"));
        kit.server->clearEvents();

        delegate->moveToMain();
        settle();
        Settings::setPushStatus(QStringLiteral("Y"));
        QVTBaseViewController::appInfo().userInfo().setSelectUserType(QVTUserType_Helper);
        QVTBaseViewController::appInfo().userInfo().setPermission(QStringLiteral("1000000000"));
        for (quint32 id : {55u, 57u, 58u})
            QVERIFY(kit.server->addMessage(PushTestKit::kToken, PushTestKit::message(id)));

        delegate->requestToServer();
        QTRY_COMPARE(delegate->window()->findChildren<QVTPopupView*>().size(), 1);
        QVTPopupView* popup = delegate->window()->findChildren<QVTPopupView*>().first();
        QCOMPARE(popup->title(), QStringLiteral("Push 알림"));
        QCOMPARE(popup->message(), PushTestKit::message(57).message);
        QCOMPARE(popup->buttonTitles(), QStringList{"확인"});
        QCOMPARE(delegate->sPushMsgID(), QStringLiteral("57"));
        QCOMPARE(delegate->msgId(), QString());
        QCOMPARE(delegate->pushInfo()->program_id, QStringLiteral("003"));

        // The list exchange and the read check each end one second after their last exchange.
        QVERIFY(kit.timers->waitForPending(QStringLiteral("end")));
        QVERIFY(kit.timers->fire(QStringLiteral("end")));
        QVERIFY(kit.timers->waitForPending(QStringLiteral("end")));
        QVERIFY(kit.timers->fire(QStringLiteral("end")));
        QTRY_VERIFY(delegate->targetData() && delegate->targetData()->isRead);
        QCOMPARE(delegate->targetData()->msgID, QStringLiteral("57"));

        QTRY_COMPARE(kit.server->events().size(), 2);
        const QList<PushEvent> events = kit.server->events();
        const auto list = std::find_if(events.begin(), events.end(), [](const PushEvent& e) {
            return e.conversation == PushEvent::Conversation::MessageList;
        });
        const auto check = std::find_if(events.begin(), events.end(), [](const PushEvent& e) {
            return e.conversation == PushEvent::Conversation::ReadCheck;
        });
        QVERIFY(list != events.end() && check != events.end());
        QVERIFY(list->acknowledged);
        QCOMPARE(list->ackedIds, (QList<quint32>{55, 57, 58}));
        QCOMPARE(check->requestType, 1);
        QCOMPARE(check->pushId, QStringLiteral("P57"));
        QVERIFY(readReports.isEmpty()); // a fetched message is confirmed over TCP only

        delegate.reset();
        settle();
        QVTScreenFactory::reset();
        ui::Services::reset();
    }

    void postedMessageReachesTheScreenThroughANotification()
    {
        useFakeScreenServices();
        PushTestKit kit;
        test::ServiceFixture service(QStringLiteral("127.0.0.68"));
        const QVTFixedClock clock(QDateTime::fromSecsSinceEpoch(1'800'000'000));
        QVERIFY(StoredSession::save(QStringLiteral("stored-session"), QStringLiteral("KEY^IV"), clock.now()));

        // The stand-in's notification service beside its push server, and the desktop's side.
        localservice::NotificationRelay relay(*kit.server);
        QString error;
        QVERIFY2(relay.start(QHostAddress::LocalHost, 0, &error), qPrintable(error));
        QTemporaryDir data;
        DesktopRemoteNotifications::Options options;
        options.port = relay.port();
        options.appIsActive = [] { return true; };
        options.tokenFile = data.filePath(DesktopRemoteNotifications::kServiceTokenFileName);
        QVERIFY(writePrivateFileAtomically(options.tokenFile, relay.postToken().toLatin1() + '\n'));
        auto desktop = std::make_shared<DesktopRemoteNotifications>(
            std::make_shared<fake::FakeSettingsStore>(), options);
        Platform::Services installed;
        installed.remoteNotifications = desktop;
        Platform::install(installed);
        QSignalSpy registered(desktop.get(), &DesktopRemoteNotifications::registeredWithService);

        QList<QStringList> readReports;
        std::unique_ptr<QVTAppDelegate> delegate = launchDelegate(clock, readReports);
        QVERIFY(registered.wait());
        const QString token = relay.registeredTokens().value(0);
        QCOMPARE(push::StaticManager::getDeviceToken(), std::optional<QString>(token));
        delegate->moveToMain();
        settle();
        delegate->applicationDidBecomeActive();
        settle(30);
        QTRY_VERIFY(exchangeEnded(kit));
        kit.server->clearEvents();

        const QString record = QStringLiteral("008^알림^^^^^^^^^^01^^");
        QCOMPARE(relay.postMessage(QStringLiteral("점검 안내입니다"), record), 1);
        QTRY_COMPARE(delegate->window()->findChildren<QVTPopupView*>().size(), 1);
        QVTPopupView* popup = delegate->window()->findChildren<QVTPopupView*>().first();
        QCOMPARE(popup->title(), QStringLiteral("Push 알림"));
        QCOMPARE(popup->message(), QStringLiteral("점검 안내입니다"));
        QCOMPARE(popup->buttonTitles(), QStringList{"확인"});
        QCOMPARE(delegate->pushInfo()->program_id, QStringLiteral("008"));

        QVERIFY(kit.timers->waitForPending(QStringLiteral("end")));
        QVERIFY(kit.timers->fire(QStringLiteral("end")));
        QVERIFY(kit.timers->waitForPending(QStringLiteral("end")));
        QVERIFY(kit.timers->fire(QStringLiteral("end")));
        QTRY_VERIFY(delegate->targetData() && delegate->targetData()->isRead);
        QTRY_COMPARE(kit.server->events().size(), 2);
        for (const PushEvent& e : kit.server->events()) {
            if (e.conversation == PushEvent::Conversation::MessageList)
                QCOMPARE(e.ackedIds.size(), 1);
            else
                QCOMPARE(e.resultCode, 0x1000);
        }
        QVERIFY(kit.server->messages(token).isEmpty()); // acknowledged: no longer held
        QVERIFY(readReports.isEmpty());

        delegate.reset();
        settle();
        QVTScreenFactory::reset();
        ui::Services::reset();
    }
};

QTEST_MAIN(TestPushToScreen)
#include "tst_push_to_screen.moc"
