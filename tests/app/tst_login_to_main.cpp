// The real login and main screens inside the application delegate, against the in-process
// stand-in and its fixture users (localservice/README.md): the care worker 01012345678 logs in
// with the PIN typed on the secure keypad and lands on the tagging screen; the user 01055556666,
// who has three roles, switches to the recipient through the chooser shown over the main screen,
// picks one of two recipients and reaches the recipient's page, which the stand-in serves to that
// login only; the page's bridge link opens the secondary web screen and its back button returns.
#include "app/support/AppTestKit.h"
#include "ui/support/Settle.h"

#include "account/QVTLoginViewController.h"
#include "app/AppScreens.h"
#include "app/QVTAppDelegate.h"
#include "localservice/LocalService.h"
#include "model/Settings.h"
#include "platform/ui/AppControl.h"
#include "platform/ui/MainLoop.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/SecureKeypad.h"
#include "platform/ui/Services.h"
#include "platform/ui/SpeechService.h"
#include "platform/ui/TimerService.h"
#include "platform/ui/WebView.h"
#include "platform/ui/Window.h"
#include "platform/ui/fake/FakeWebView.h"
#include "ui/DimmedView.h"
#include "ui/QVTPlaceholderViewController.h"
#include "ui/QVTPopupView.h"
#include "ui/QVTScreenFactory.h"
#include "ui/QVTUserTypeChooser.h"
#include "visit/QVTAgencySupportWebViewController.h"
#include "visit/QVTMainViewController.h"

#include <QLabel>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPushButton>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QtTest>

using namespace hc;
using hc::test::settle;

class TestLoginToMain : public QObject
{
    Q_OBJECT

    std::unique_ptr<test::AppFixture> m_app;
    std::unique_ptr<QVTAppDelegate> m_delegate;

    QList<QVTPopupView*> popups() const { return test::popupsOf(*m_delegate); }

    // Launches with the first set-up done and a session, and logs in as loginID with pin.
    QVTMainViewController* logIn(const QString& loginID, const QString& pin)
    {
        Settings::setFirstLaunch(QStringLiteral("PWSetting Once"));
        if (!m_app->service->setUpSession())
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
        login->tfID()->setText(loginID);
        login->btnInputPW()->click();
        for (const QChar digit : pin)
            login->numPad()->digitKey(digit.digitValue())->click();
        login->btnLogin()->click();
        return qobject_cast<QVTMainViewController*>(m_delegate->mainViewController());
    }

private Q_SLOTS:
    void init()
    {
        m_app = std::make_unique<test::AppFixture>(QStringLiteral("127.0.0.83"));
        m_app->service->reachability->setKind(NetworkKind::Cellular);
        installBuiltScreens(QVTScreenFactory::shared());
    }
    void cleanup()
    {
        m_delegate.reset();
        m_app.reset();
    }

    void careWorkerReachesTheTaggingScreen()
    {
        QVTMainViewController* main = logIn(QStringLiteral("01012345678"), QStringLiteral("135790"));
        QVERIFY(main);
        QTRY_COMPARE(m_delegate->window()->rootViewController(), m_delegate->mainNavigationController());
        QTRY_COMPARE(QVTBaseViewController::appInfo().userInfo().lastSelectUserType(),
                     int(QVTUserType_Helper));
        QVERIFY(QVTBaseViewController::appInfo().isLogin());
        QCOMPARE(QVTBaseViewController::appInfo().userInfo().permission(), QStringLiteral("1000000000"));
        QVERIFY(!main->btnAutoTag()->isHidden());
        QVERIFY(main->btnSelectUserType()->isHidden());
        QVERIFY(!main->isWebViewShown());
        QCOMPARE(Settings::lastLoginID(), QStringLiteral("01012345678"));
        QCOMPARE(m_app->service->service->accounts().loginFailCount(QStringLiteral("01012345678")), 0);
    }

    // After every login of a user with several roles the chooser shows over the main screen, on
    // real delays and fades, also when the platform takes the window's focus while the main
    // screen takes over: when the first web view joins the window Qt makes the native window
    // anew and X11 reports the loss of the old one's focus a little later. That loss is no
    // resign, so no guard screen comes up and takes the chooser away.
    void chooserAfterEveryMultiRoleLogin()
    {
        const QString multi = QStringLiteral("01055556666");
        const QString pin = QStringLiteral("470258");
        QVERIFY(logIn(multi, pin)); // the launch on the test's time scale, then real time
        const double scale = ui::TimeScale::factor();
        ui::TimeScale::setFactor(1.0);
        const auto restore = qScopeGuard([scale] { ui::TimeScale::setFactor(scale); });
        ui::Window* window = m_delegate->window();
        QEvent activate(QEvent::WindowActivate);
        QCoreApplication::sendEvent(window, &activate);
        for (int round = 0; round < 8; ++round) {
            if (round > 0)
                QVERIFY(test::logInThroughDelegate(*m_delegate, multi, pin));
            QTRY_COMPARE_WITH_TIMEOUT(window->rootViewController(), m_delegate->mainNavigationController(),
                                      10000);
            QEvent remade(QEvent::WinIdChange);
            QCoreApplication::sendEvent(window, &remade);
            QTest::qWait(100);
            QEvent lost(QEvent::WindowDeactivate);
            QCoreApplication::sendEvent(window, &lost);
            QTest::qWait(300);
            QCoreApplication::sendEvent(window, &activate);
            QTest::qWait(400); // the fades are over
            ui::View* dimmed = DimmedView::shared();
            QVERIFY2(dimmed && dimmed->isVisible(), qPrintable(QStringLiteral("round %1").arg(round)));
            QVERIFY(!m_delegate->guardViewController());
            auto* cancel =
                dimmed->findChild<QPushButton*>(QStringLiteral("login_chooseUserTypeCancelButton"));
            QVERIFY2(cancel && cancel->isVisible(), qPrintable(QStringLiteral("round %1").arg(round)));
            QVERIFY(dimmed->findChild<QPushButton*>(QStringLiteral("login_userTypeButton_Receiver")));
            cancel->click();
            QTRY_VERIFY(DimmedView::shared()->isHidden());
            m_delegate->logout();
            QTRY_COMPARE(window->rootViewController(), m_delegate->loginNavigationController());
        }
    }

    void secondRoleThroughTheChooserReachesTheRecipientPage()
    {
        QVTMainViewController* main = logIn(QStringLiteral("01055556666"), QStringLiteral("470258"));
        QVERIFY(main);
        // The care worker is entered at once; the chooser stays over the main screen.
        QTRY_COMPARE(m_delegate->window()->rootViewController(), m_delegate->mainNavigationController());
        settle();
        ui::View* dimmed = DimmedView::shared();
        QVERIFY(dimmed && !dimmed->isHidden());
        auto* row = dimmed->findChild<QPushButton*>(QStringLiteral("login_userTypeButton_Receiver"));
        QVERIFY(row);
        QVERIFY(dimmed->findChild<QPushButton*>(QStringLiteral("login_userTypeButton_AgencyManager")));
        row->click();

        // The fixture links two recipients to this login: the pick popup, "확인" on the first row.
        QTRY_VERIFY(!popups().isEmpty());
        QVTPopupView* pick = popups().last();
        QCOMPARE(pick->title(), QVTUserTypeChooser::kRecipientPopupTitle);
        QStringList listed;
        for (QLabel* label : pick->findChildren<QLabel*>(QRegularExpression(QStringLiteral("^selectTitle_"))))
            listed << label->text();
        QCOMPARE(listed, (QStringList{QStringLiteral("김영희 (1938년)"), QStringLiteral("박순자 (1945년)")}));
        pick->buttons().at(1)->click();
        settle();

        QTRY_COMPARE(QVTBaseViewController::appInfo().userInfo().lastSelectUserType(),
                     int(QVTUserType_Receiver));
        QVERIFY(main->isWebViewShown());
        QCOMPARE(main->lbTitle()->text(), QVTMainViewController::kRecipientTitle);
        auto* web = qobject_cast<ui::FakeWebView*>(main->webView());
        QVERIFY(web && !web->loads.isEmpty());
        const ui::WebRequest page = web->loads.last();
        QCOMPARE(page.url.toString(), m_app->service->pageURL(HiddenKey::RecipientPagePath));

        // The stand-in reads the page request as web work code "87" with the recipient's fields and
        // serves the page, as the login's session is linked to that recipient.
        m_app->service->service->clearRequestLog();
        QNetworkAccessManager network;
        QNetworkRequest post(page.url);
        for (const auto& header : page.headers)
            post.setRawHeader(header.first, header.second);
        QNetworkReply* reply = network.post(post, page.body);
        QTRY_VERIFY_WITH_TIMEOUT(reply->isFinished(), 10000);
        reply->deleteLater();
        QCOMPARE(reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), 200);
        QVERIFY(QString::fromUtf8(reply->readAll()).contains(QStringLiteral("김영희")));
        const auto log = m_app->service->service->requestLog();
        QVERIFY(!log.isEmpty());
        QCOMPARE(log.last().workCode, QStringLiteral("87"));
        QCOMPARE(log.last().data, QStringLiteral("UkVDSVAwMg==^R0002^2^"));

        // The page's first hidden link opens the agency support web screen, whose back button
        // returns to the page.
        const QUrl contract(QStringLiteral("http://%1/vemona%2")
                                .arg(m_app->service->serverIP(),
                                     HiddenConfig::current()->value(HiddenKey::ContractStatusLinkText)));
        QVERIFY(!web->simulateNavigation(contract));
        settle();
        ui::NavigationController* stack = m_delegate->mainNavigationController();
        auto* sub = qobject_cast<QVTAgencySupportWebViewController*>(stack->topViewController());
        QVERIFY(sub);
        QCOMPARE(sub->lbTitle()->text(), QStringLiteral("계약 및 서비스현황"));
        auto* back = sub->view()->findChild<QPushButton*>(QStringLiteral("btnBack"));
        QVERIFY(back && back->isVisible());
        back->click();
        settle();
        QCOMPARE(stack->topViewController(), main);
    }
};

QTEST_MAIN(TestLoginToMain)
#include "tst_login_to_main.moc"
