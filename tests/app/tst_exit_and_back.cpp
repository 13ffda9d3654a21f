// "종료" on a desktop where nothing could give a minimised window back, inside the real application
// delegate against the in-process stand-in, which refuses every request whose session id it never
// handed out (the empty one too): the care worker logs in, ends with "종료" and "예" ("05" clears
// the stored session id), logs in again and tags the fixture's beacon. The window stays in front,
// so the app passes through the background and back at once and the return's session check sets a
// new session up: the second login and the tag go through.
#include "app/support/AppTestKit.h"
#include "ui/support/Settle.h"

#include "app/AppScreens.h"
#include "app/QVTAppDelegate.h"
#include "localservice/LocalService.h"
#include "model/Settings.h"
#include "platform/fake/FakeBleCentral.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Window.h"
#include "ui/QVTPopupView.h"
#include "ui/QVTScreenFactory.h"
#include "visit/BeaconEncoder.h"
#include "visit/QVTMainViewController.h"
#include "visit/QVTPaySelectViewController.h"

#include <QPushButton>
#include <QRegularExpression>
#include <QtTest>

using namespace hc;
using hc::test::settle;

class TestExitAndBack : public QObject
{
    Q_OBJECT

    std::unique_ptr<test::AppFixture> m_app;
    std::unique_ptr<QVTAppDelegate> m_delegate;
    std::shared_ptr<fake::FakeBleCentralFactory> m_air;

    QString lastAlert() const
    {
        return test::popupMessage(test::lastPopupOf(*m_delegate))
            .remove(QRegularExpression(QStringLiteral("<[^>]*>")));
    }
    QVTMainViewController* logIn()
    {
        return test::logInThroughDelegate(*m_delegate, QStringLiteral("01012345678"),
                                          QStringLiteral("135790"));
    }

private Q_SLOTS:
    void init()
    {
        m_app = std::make_unique<test::AppFixture>(QStringLiteral("127.0.0.97"));
        m_app->service->reachability->setKind(NetworkKind::Cellular);
        m_app->service->service->setCheckSessionId(true);
        installBuiltScreens(QVTScreenFactory::shared());
        m_air = std::make_shared<fake::FakeBleCentralFactory>();
    }
    void cleanup()
    {
        m_delegate.reset();
        m_app.reset();
    }

    void logInAgainAfterExitAndTag()
    {
        m_app->services.control->windowStays = true; // no window manager: nothing minimises
        Settings::setFirstLaunch(QStringLiteral("PWSetting Once"));
        QVERIFY(m_app->service->setUpSession());
        const BeaconConfig config = BeaconConfig::defaults();
        QVTAppDelegate::Dependencies deps;
        deps.beaconScanner =
            std::make_unique<BeaconScanner>(m_air, BeaconDecoder(config), std::make_shared<BeaconLists>());
        deps.beaconUuid = config.uuid();
        m_delegate = std::make_unique<QVTAppDelegate>(std::move(deps));
        m_delegate->didFinishLaunchingWithOptions();
        settle(30);

        QVTMainViewController* main = logIn();
        QVERIFY(main);

        // "종료", "예": "05" goes out, its reply clears the stored session id and logs out.
        main->btnExit()->click();
        settle();
        QCOMPARE(lastAlert(), QStringLiteral("종료할까요?"));
        test::lastPopupOf(*m_delegate)->buttons().at(1)->click();
        QTRY_COMPARE_WITH_TIMEOUT(m_app->service->sent(QStringLiteral("05")).size(), 1, 10000);
        QTRY_COMPARE_WITH_TIMEOUT(m_delegate->window()->rootViewController(),
                                  m_delegate->loginNavigationController(), 10000);
        QVERIFY(m_app->services.control->calls.contains(QStringLiteral("suspend")));

        // Back from the background at once: a new session, which the stand-in handed out.
        QTRY_VERIFY_WITH_TIMEOUT(!Settings::E2ESessionID().value_or(QString()).isEmpty(), 10000);
        QVERIFY(m_app->service->service->sessionIds().contains(*Settings::E2ESessionID()));

        // The second login and the tag go through under it.
        main = logIn();
        QVERIFY(main);
        QCOMPARE(m_app->service->sent(QStringLiteral("06")).size(), 2);
        main->btnAutoTag()->click();
        const std::optional<QByteArray> beacon =
            BeaconEncoder(BeaconConfig::defaults()).manufacturerData(16401, 42, 0, 0);
        QVERIFY(beacon);
        QTRY_VERIFY_WITH_TIMEOUT(
            [&] {
                m_air->advertise({*beacon, -55, QStringLiteral("fixture beacon")});
                return m_delegate->sBeaconData() == std::optional<QString>(QStringLiteral("1025100042"));
            }(),
            10000);
        m_app->services.timers->tick(); // the scan's 5 seconds are over
        QTRY_VERIFY_WITH_TIMEOUT(qobject_cast<QVTPaySelectViewController*>(
                                     m_delegate->mainNavigationController()->topViewController()),
                                 10000);
        QCOMPARE(m_app->service->sent(QStringLiteral("10")), QStringList{QStringLiteral("1025100042^05^")});
        QVERIFY(!m_app->services.control->calls.contains(QStringLiteral("exit 0")));
    }
};

QTEST_MAIN(TestExitAndBack)
#include "tst_exit_and_back.moc"
