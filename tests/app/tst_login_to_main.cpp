// The real login and main screens inside the application delegate, against the in-process
// stand-in with scripted login replies: a care worker logs in and lands on the tagging screen; a
// user with the care-worker and recipient roles switches to the recipient through the chooser
// shown over the main screen and reaches the recipient's page.
#include "app/support/AppTestKit.h"
#include "ui/support/Settle.h"

#include "account/QVTLoginViewController.h"
#include "app/AppScreens.h"
#include "app/QVTAppDelegate.h"
#include "localservice/LocalService.h"
#include "model/Settings.h"
#include "platform/fake/FakePlatform.h"
#include "platform/ui/AppControl.h"
#include "platform/ui/MainLoop.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/SecureKeypad.h"
#include "platform/ui/Services.h"
#include "platform/ui/SpeechService.h"
#include "platform/ui/TimerService.h"
#include "platform/ui/WebView.h"
#include "platform/ui/Window.h"
#include "ui/DimmedView.h"
#include "ui/QVTScreenFactory.h"
#include "ui/QVTUserTypeChooser.h"
#include "visit/QVTMainViewController.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPushButton>
#include <QtTest>

using namespace hc;
using hc::test::settle;

class TestLoginToMain : public QObject
{
    Q_OBJECT

    std::unique_ptr<fake::ScopedFakePlatform> m_platform;
    std::unique_ptr<test::ServiceFixture> m_service;
    std::unique_ptr<QVTAppDelegate> m_delegate;

    void script(const QString& workCode, const QString& data)
    {
        localservice::WorkCodeReply reply;
        reply.data = data;
        m_service->service->setWorkCodeReply(workCode, reply);
    }
    // Launches with the first set-up done and a session, and logs in with the scripted reply.
    QVTMainViewController* logIn(const QString& loginData)
    {
        script(QStringLiteral("06"), loginData);
        Settings::setFirstLaunch(QStringLiteral("PWSetting Once"));
        if (!m_service->setUpSession())
            qFatal("no session");
        m_delegate = std::make_unique<QVTAppDelegate>();
        m_delegate->didFinishLaunchingWithOptions();
        settle(30);
        auto* login = qobject_cast<QVTLoginViewController*>(
            m_delegate->loginNavigationController()
                ? m_delegate->loginNavigationController()->topViewController()
                : nullptr);
        if (!login || m_delegate->window()->rootViewController() != m_delegate->loginNavigationController())
            qFatal("the login screen was not reached");
        login->tfID()->setText(QStringLiteral("01012345678"));
        login->btnInputPW()->click();
        for (const int digit : {2, 4, 6, 8, 0, 1})
            login->numPad()->digitKey(digit)->click();
        login->btnLogin()->click();
        return qobject_cast<QVTMainViewController*>(m_delegate->mainViewController());
    }

private Q_SLOTS:
    void init()
    {
        ui::TimeScale::setFactor(0);
        ui::Services::reset();
        ui::Services::setAppControl(std::make_unique<ui::FakeAppControl>());
        ui::Services::setSpeech(std::make_unique<ui::FakeSpeechService>());
        ui::Services::setTimers(std::make_unique<ui::FakeTimerService>());
        ui::Services::setWebViews(std::make_unique<ui::FakeWebViewFactory>());
        m_platform = std::make_unique<fake::ScopedFakePlatform>();
        m_service = std::make_unique<test::ServiceFixture>(QStringLiteral("127.0.0.83"));
        m_service->reachability->setKind(NetworkKind::Cellular);
        QVTScreenFactory::reset();
        installBuiltScreens(QVTScreenFactory::shared());
    }
    void cleanup()
    {
        m_delegate.reset();
        settle();
        m_service.reset();
        m_platform.reset();
        QVTScreenFactory::reset();
        ui::Services::reset();
    }

    void careWorkerReachesTheTaggingScreen()
    {
        QVTMainViewController* main = logIn(QStringLiteral("N^0^N^1000000000^Y"));
        QVERIFY(main);
        QTRY_COMPARE(m_delegate->window()->rootViewController(), m_delegate->mainNavigationController());
        QTRY_COMPARE(QVTBaseViewController::appInfo().userInfo().lastSelectUserType(),
                     int(QVTUserType_Helper));
        QVERIFY(QVTBaseViewController::appInfo().isLogin());
        QVERIFY(!main->btnAutoTag()->isHidden());
        QVERIFY(main->btnSelectUserType()->isHidden());
        QVERIFY(!main->isWebViewShown());
        QCOMPARE(Settings::lastLoginID(), QStringLiteral("01012345678"));
    }

    void secondRoleThroughTheChooserReachesTheRecipientPage()
    {
        script(QStringLiteral("86"), QStringLiteral("ENC5^A5^9^19380505^박말순"));
        QVTMainViewController* main = logIn(QStringLiteral("N^0^N^1010000000^Y"));
        QVERIFY(main);
        // The care worker is entered at once; the chooser stays over the main screen.
        QTRY_COMPARE(m_delegate->window()->rootViewController(), m_delegate->mainNavigationController());
        settle();
        ui::View* dimmed = DimmedView::shared();
        QVERIFY(dimmed && !dimmed->isHidden());
        auto* row = dimmed->findChild<QPushButton*>(QStringLiteral("login_userTypeButton_Receiver"));
        QVERIFY(row);
        row->click();
        QTRY_COMPARE(QVTBaseViewController::appInfo().userInfo().lastSelectUserType(),
                     int(QVTUserType_Receiver));
        QVERIFY(main->isWebViewShown());
        QCOMPARE(main->lbTitle()->text(), QVTMainViewController::kRecipientTitle);
        auto* web = qobject_cast<ui::FakeWebView*>(main->webView());
        QVERIFY(web && !web->loads.isEmpty());
        const ui::WebRequest page = web->loads.last();
        QCOMPARE(page.url.toString(), m_service->pageURL(HiddenKey::RecipientPagePath));

        // The stand-in reads the page request as web work code "87" with the recipient's fields.
        m_service->service->clearRequestLog();
        QNetworkAccessManager network;
        QNetworkRequest post(page.url);
        for (const auto& header : page.headers)
            post.setRawHeader(header.first, header.second);
        QNetworkReply* reply = network.post(post, page.body);
        QTRY_VERIFY_WITH_TIMEOUT(reply->isFinished(), 10000);
        reply->deleteLater();
        const auto log = m_service->service->requestLog();
        QVERIFY(!log.isEmpty());
        QCOMPARE(log.last().workCode, QStringLiteral("87"));
        QCOMPARE(log.last().data, QStringLiteral("ENC5^A5^9^"));
    }
};

QTEST_MAIN(TestLoginToMain)
#include "tst_login_to_main.moc"
