// A screen built on the base class talks to the in-process stand-in: a work code whose reply
// fails shows the reply's alert, and leaving the app sends "05" only over the cellular network.
#include "ui/support/ShellTestKit.h"

#include "localservice/DevelopmentPki.h"
#include "localservice/LocalService.h"
#include "model/Settings.h"
#include "net/QVTHTTPClient.h"
#include "platform/HiddenConfig.h"
#include "platform/fake/FakeReachability.h"
#include "platform/ui/NavigationController.h"
#include "ui/AppRequestActivity.h"
#include "ui/QVTActivityIndicator.h"
#include "ui/QVTBaseViewController.h"

#include <QtTest>

using namespace hc;
using hc::localservice::LocalService;
using hc::localservice::PortRole;
using hc::test::press;
using hc::test::settle;

namespace {

// A screen that sends one work code and handles its reply the common way.
class WorkCodeScreen : public QVTBaseViewController
{
    Q_OBJECT
public:
    // Sends the work code with a fixed second argument and no payload. The callback lets the base
    // class handle the reply first and only then counts it, so a test that waits for replies to
    // reach 1 knows responseAPI has already run.
    void ask(const QString& workCode)
    {
        sendRequest(workCode, QStringLiteral("A0001"), std::nullopt,
                    [this](const QString& code, const std::optional<QVTOrderedDictionary>& dictionary,
                           const std::optional<QString>& error) {
                        responseAPI(code, dictionary, error);
                        ++replies;
                    });
    }
    // Raised only after responseAPI returns, so any alert that the reply causes has already been
    // requested when a test sees 1.
    int replies = 0;
};

} // namespace

// init gives each test a fresh local service, HTTP client and navigation stack. cleanup tears them
// down again, so no test sees another test's requests, popups or delegate calls.
class TestBaseScreenService : public QObject
{
    Q_OBJECT
private:
    std::unique_ptr<test::ShellFixture> m_fx;
    // Shared with the HTTP client, so a test can change the reported network kind after setup, as
    // exitSendsOnlyOverCellular does for each data row.
    std::shared_ptr<fake::FakeReachability> m_reachability;
    std::unique_ptr<LocalService> m_service;
    std::unique_ptr<QVTHTTPClient> m_client;
    QPointer<ui::NavigationController> m_stack;
    // Neither pointer is deleted here except m_stack in cleanup; QPointer turns null if the object
    // goes away elsewhere.
    QPointer<WorkCodeScreen> m_screen;

    // Keeps only the entries on the API route, in log order, so requests on other routes are not
    // counted as work codes.
    QStringList workCodesReceived() const
    {
        QStringList codes;
        for (const localservice::RequestLogEntry& entry : m_service->requestLog()) {
            if (entry.route == localservice::Route::Api)
                codes.append(entry.workCode);
        }
        return codes;
    }

private Q_SLOTS:
    void init()
    {
        // Reset before and after every test, so a hidden-config value changed by one test cannot
        // leak into the next.
        HiddenConfig::resetToDefaults();
        m_fx = std::make_unique<test::ShellFixture>();
        QString error;
        // On failure the fixture is empty and the error string holds the reason, which QVERIFY2
        // prints.
        auto fixture = localservice::Fixture::fromFile(QStringLiteral(HC_LOCALSERVICE_FIXTURE), &error);
        QVERIFY2(fixture, qPrintable(error));
        // Overrides work code 77 with response code E5 and a message. failedReplyShowsItsAlert
        // expects the popup text to be the message followed by "\n[E5]".
        localservice::WorkCodeReply failing;
        failing.responseCode = QStringLiteral("E5");
        failing.message = QStringLiteral("처리할 수 없는 요청입니다.");
        fixture->workCodes.insert(QStringLiteral("77"), failing);
        m_service = std::make_unique<LocalService>(std::move(*fixture));
        // Because of the short-circuit &&, start runs only on a service that reports ready. Free
        // ports keep separate test runs from clashing.
        QVERIFY2(m_service->isReady() && m_service->start(localservice::ListenSpec::freePorts()),
                 qPrintable(m_service->error()));
        // Points the app at the service's API port on localhost. The same server IP later builds
        // the expected notice URL.
        m_fx->appInfo->setServerIP(
            m_service->serverIP(QHostAddress::LocalHost, m_service->port(PortRole::Api)));
        m_fx->appInfo->userInfo().setLoginID(QStringLiteral("01012345678"));

        m_reachability = std::make_shared<fake::FakeReachability>();
        // Cellular is the default; the exit test overrides it per row.
        m_reachability->setKind(NetworkKind::Cellular);
        QVTHTTPClient::Services services;
        services.appInfo = m_fx->appInfo.get();
        services.reachability = m_reachability;
        services.activity = std::make_shared<AppRequestActivity>();
        services.caCertificate = localservice::developmentCaCertificate();
        m_client = std::make_unique<QVTHTTPClient>(services);
        // The services are set on the base class for every screen, so cleanup must clear them
        // before the client is destroyed.
        QVTBaseViewController::setServices(m_client.get(), m_fx->appInfo.get());

        // A reply with a dictionary to the server-certificate request must arrive, within 10 s,
        // before any screen sends work codes.
        bool setUp = false;
        m_client->sendASyncRequestServerCert(
            [&](const QString&, const std::optional<QVTOrderedDictionary>& dictionary,
                const std::optional<QString>&) { setUp = dictionary.has_value(); });
        QTRY_VERIFY_WITH_TIMEOUT(setUp, 10000);

        m_screen = new WorkCodeScreen;
        m_stack = new ui::NavigationController(m_screen);
        m_fx->window->setRootViewController(m_stack);
        m_fx->window->makeKeyAndVisible();
        settle();
        // Drops the delegate calls made while the window was shown, so each test counts only its
        // own, for example exactly one reStartCheckAppEnableTimer.
        m_fx->delegate.calls.clear();
    }
    void cleanup()
    {
        // The stack goes first, while the base-class services still point at a live client. The
        // services are then cleared before the client and the service are destroyed.
        delete m_stack;
        QVTBaseViewController::setServices(nullptr, nullptr);
        m_client.reset();
        m_service.reset();
        m_fx.reset();
        HiddenConfig::resetToDefaults();
    }

    void failedReplyShowsItsAlert()
    {
        m_screen->ask(QStringLiteral("77"));
        // Checked at once after ask, before the event loop runs, so the reply cannot have arrived
        // yet.
        QVERIFY(m_fx->window->viewWithTag(QVTActivityIndicator::kTag)); // shown while it runs
        // Each request is expected to restart the delegate's app-enable check timer exactly once.
        QCOMPARE(m_fx->delegate.calls.count(QStringLiteral("reStartCheckAppEnableTimer")), 1);
        QTRY_COMPARE_WITH_TIMEOUT(m_screen->replies, 1, 10000);
        settle();
        QVERIFY(!m_fx->window->viewWithTag(QVTActivityIndicator::kTag));
        QCOMPARE(workCodesReceived(), QStringList{QStringLiteral("77")});
        QCOMPARE(m_fx->popups().size(), 1);
        QVTPopupView* popup = m_fx->lastPopup();
        QCOMPARE(test::popupMessage(popup), QStringLiteral("처리할 수 없는 요청입니다.\n[E5]"));
        // Two buttons; press(popup, 1) chooses the second, which should ask the delegate for the
        // emergency notice view.
        QCOMPARE(popup->buttonTitles(), (QStringList{QStringLiteral("닫기"), QStringLiteral("확인")}));
        press(popup, 1);
        const QString url =
            QStringLiteral("http://%1/vemona%2")
                .arg(m_fx->appInfo->serverIP(), HiddenConfig::current()->value(HiddenKey::NoticePagePath));
        QCOMPARE(m_fx->delegate.callsStartingWith(QStringLiteral("showEmergencyNoticeView")),
                 QStringList{QStringLiteral("showEmergencyNoticeView E5 %1 NO").arg(url)});
    }

    void successfulReplyPassesSilently()
    {
        // Code 34 is not overridden in init, so its reply comes from the fixture file. It must
        // leave no popup and no indicator.
        m_screen->ask(QStringLiteral("34"));
        QTRY_COMPARE_WITH_TIMEOUT(m_screen->replies, 1, 10000);
        settle();
        QVERIFY(m_fx->popups().isEmpty());
        QVERIFY(!m_fx->window->viewWithTag(QVTActivityIndicator::kTag));
    }

    // Cellular expects exactly one "05" request; Wi-Fi expects none.
    void exitSendsOnlyOverCellular_data()
    {
        QTest::addColumn<bool>("cellular");
        QTest::newRow("cellular") << true;
        QTest::newRow("wi-fi") << false;
    }
    void exitSendsOnlyOverCellular()
    {
        QFETCH(bool, cellular);
        m_reachability->setKind(cellular ? NetworkKind::Cellular : NetworkKind::WiFi);
        // A session must exist before exit, so the later comparison with an empty string shows
        // that exit cleared it.
        QVERIFY(!Settings::E2ESessionID().value_or(QString()).isEmpty()); // the stand-in's own session
        m_screen->exitApp(true);
        settle();
        press(m_fx->lastPopup(), 1); // 예
        // Waits up to 10 s, because on cellular the "05" request goes out before logout.
        QTRY_VERIFY_WITH_TIMEOUT(m_fx->delegate.calls.contains(QStringLiteral("logout")), 10000);
        settle();
        // After exit the session ID is present but empty, not absent.
        QCOMPARE(Settings::E2ESessionID(), std::optional<QString>(QString()));
        QCOMPARE(workCodesReceived(), cellular ? QStringList{QStringLiteral("05")} : QStringList{});
        QVERIFY(!m_fx->window->viewWithTag(QVTActivityIndicator::kTag));
        // logout must happen exactly once in both rows.
        QCOMPARE(m_fx->delegate.calls.count(QStringLiteral("logout")), 1);
    }
};

QTEST_MAIN(TestBaseScreenService)
#include "tst_base_screen_service.moc"
