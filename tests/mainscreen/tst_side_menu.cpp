// The side menu against the in-process stand-in: the entries by login, role and server set, and
// what each entry opens (the screen factory's screens with the values they were made with, the
// page requests as the server reads them, the web screens' pages as the stand-in serves them),
// the mobile-data refusal, the call, the agency choice of the service manager's history and the
// notice list from outside.
#include "app/support/AppTestKit.h"
#include "net/support/NetTestSupport.h"
#include "ui/support/ShellTestKit.h"

#include "app/AppScreens.h"
#include "localservice/DevelopmentPki.h"
#include "localservice/LocalService.h"
#include "model/QVTExtensions.h"
#include "model/Settings.h"
#include "platform/HiddenConfig.h"
#include "platform/ui/AppControl.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Window.h"
#include "report/QVTServiceHistoryViewController.h"
#include "ui/QVTActivityIndicator.h"
#include "ui/QVTBaseWebViewController.h"
#include "ui/QVTPlaceholderViewController.h"
#include "ui/QVTPopupView.h"
#include "ui/QVTScreenFactory.h"
#include "visit/QVTLeftMenuViewController.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPushButton>
#include <QUrlQuery>
#include <QtTest>

using namespace hc;
using hc::test::popupMessage;
using hc::test::press;
using hc::test::settle;
using Menu = QVTLeftMenuViewController;
using Types = QList<int>;

namespace {
// Each test slot gets a fresh ScreenFixture from init, with a service session, the built screens
// registered with the shared factory, and a navigation stack rooted at SideMenuRoot. The same
// stack is both the main and the login navigation of the shell delegate, which also holds the side
// menu. A test sets the login through logIn (kNotLoggedIn is the user type it treats as logged
// out) and the server set through Settings. It then calls refreshMenu and presses an entry with
// choose, which finds the entry's row button by its type's position in menus(). madeWith and
// pageRequest read back what the pushed screen was made with and decode request bodies with the
// server side's key. cleanup deletes the menu and the stack, settles, and only then releases the
// fixture.
const int kNotLoggedIn = 0;

// The root of the test's main stack.
class SideMenuRoot : public QVTBaseViewController
{
};
} // namespace

// QtTest runs every private slot as a test and calls init before and cleanup after each slot and
// each data row, so the members below are rebuilt for every row.
class TestSideMenu : public QObject
{
    Q_OBJECT

    std::unique_ptr<test::ScreenFixture> m_env;
    // The stand-in's side of the session (its certificate and key: the checkout's development PKI).
    nettest::ServerSide m_server{localservice::developmentPkiBytes(QStringLiteral("server.der")),
                                 localservice::developmentPkiBytes(QStringLiteral("server.key.pem"))};
    // QPointer, so cleanup's delete sees null rather than a dangling pointer if the widget is
    // already gone.
    QPointer<ui::NavigationController> m_stack;
    QPointer<Menu> m_menu;

    QVTUserInfo& user() { return m_env->service.appInfo->userInfo(); }
    // Sets both the login flag and the selected user type. kNotLoggedIn gives login false and type
    // QVTUserType_None. Any other value gives login true and that type, e.g.
    // logIn(QVTUserType_Helper) gives true and Helper.
    void logIn(int userType)
    {
        m_env->service.appInfo->setLogin(userType != kNotLoggedIn);
        user().setSelectUserType(userType == kNotLoggedIn ? int(QVTUserType_None) : userType);
    }
    // Entry types in list order, which is the order of rowButtons, so an index here is the row
    // index there.
    Types shownTypes() const
    {
        Types types;
        for (const QVTLeftMenu& menu : m_menu->menus())
            types << menu.type();
        return types;
    }
    // Chooses the entry of that type (it must be listed).
    void choose(int type)
    {
        const Types types = shownTypes();
        // indexOf takes the first match; a missing type gives -1, and QVERIFY2 then fails the test
        // and returns from choose before at(-1) is reached.
        const int row = types.indexOf(type);
        QVERIFY2(row >= 0, "the entry is not listed");
        m_menu->rowButtons().at(row)->click();
        settle();
    }
    ui::ViewController* top() const { return m_stack->topViewController(); }
    // The stand-in answers "81" with one agency.
    void answerOneAgency()
    {
        localservice::WorkCodeReply agencies;
        // One record of three '^'-separated fields; webScreensAtTheStandIn expects 104 to send its
        // first two, "AE1^G1^", followed by today.
        agencies.data = QStringLiteral("AE1^G1^첫기관");
        m_env->service.service->setWorkCodeReply(QStringLiteral("81"), agencies);
    }
    // The values a screen was made with: a placeholder's parameters; a history's type; a web
    // screen's title and request address and body.
    static QVariantMap madeWith(ui::ViewController* screen)
    {
        // A placeholder answers with its own parameters and nothing more. Otherwise the map is
        // built from whichever of the history and web casts succeed, so a screen that is neither
        // gives an empty map.
        if (auto* placeholder = qobject_cast<QVTPlaceholderViewController*>(screen))
            return placeholder->parameters();
        QVariantMap made;
        if (auto* history = qobject_cast<QVTServiceHistoryViewController*>(screen))
            made.insert(QStringLiteral("historyType"), history->historyType());
        if (auto* web = qobject_cast<QVTBaseWebViewController*>(screen)) {
            made.insert(QStringLiteral("title"), web->sViewTitle());
            // url and body are added only when the web screen holds a request, so without one the
            // later url comparison reads an empty value.
            if (const std::optional<ui::WebRequest> request = web->request()) {
                made.insert(QStringLiteral("url"), request->url);
                made.insert(QStringLiteral("body"), request->body);
            }
        }
        return made;
    }
    // The web work code and the plain data of a page request body.
    QPair<QString, QString> pageRequest(const QByteArray& body) const
    {
        // The body is a URL-encoded form. H is taken still percent-encoded and decrypted by the
        // server side; a failed decryption becomes an empty header and so an empty work code. The
        // code is the header's first '^' field, e.g. "88^..." gives "88". D is only
        // percent-decoded.
        const QUrlQuery form(QString::fromLatin1(body));
        const QString header =
            m_server.decryptRequestField(form.queryItemValue(QStringLiteral("H"), QUrl::FullyEncoded))
                .value_or(QString());
        return {header.section(u'^', 0, 0),
                QUrl::fromPercentEncoding(
                    form.queryItemValue(QStringLiteral("D"), QUrl::FullyEncoded).toLatin1())};
    }

private Q_SLOTS:
    void init()
    {
        m_env = std::make_unique<test::ScreenFixture>();
        // The session must come up before any screen is made; a failure ends this row here.
        QVERIFY(m_env->service.setUpSession());
        installBuiltScreens(QVTScreenFactory::shared());
        m_stack = new ui::NavigationController(new SideMenuRoot);
        m_menu = new Menu;
        // The stack is both main and login navigation, so an entry that pushes on either lands on
        // m_stack, and the tests can count its screens.
        m_env->shell.delegate.mainNavigation = m_stack;
        m_env->shell.delegate.loginNavigation = m_stack;
        m_env->shell.delegate.leftMenu = m_menu;
        m_env->showStack(m_stack);
        // A phone-sized menu (375 by 667); closingTheOpenMenu later stretches it over the whole
        // window.
        m_menu->view()->resize(375, 667);
        settle();
        QVTReciver recipient;
        // The recipient pages send the first three fields of this record as data: 103 and 113 send
        // "ENC1^A1^3^", and 100 adds today's date and an empty field.
        recipient.initWithString(QStringLiteral("ENC1^A1^3^19400101^김영희"));
        user().setSelectReciverInfo(recipient);
        // Server set "2" by default, which leaves out 107; rows that need "1" set it themselves.
        Settings::setNetworkStatus(QStringLiteral("2"));
        // The stored last ID and the current one differ, so noticeList can tell which of them 108
        // used.
        Settings::setLastLoginID(QStringLiteral("last id"));
        user().setLoginID(QStringLiteral("now"));
    }
    void cleanup()
    {
        delete m_menu.data();
        delete m_stack.data();
        // Pending events run while the service in the fixture still exists.
        settle();
        m_env.reset();
    }

    // Columns: user type, server set and the expected entry types in order. Server set "1" adds
    // 107, before 108, for a logged-in trainee or care worker. "01" does not count as "1", and the
    // logged-out list has no 109.
    void menuLists_data()
    {
        QTest::addColumn<int>("userType");
        QTest::addColumn<QString>("networkStatus");
        QTest::addColumn<Types>("types");
        QTest::newRow("logged out") << kNotLoggedIn << "1" << Types{108, 110, 111, 112};
        QTest::newRow("care worker") << int(QVTUserType_Helper) << "2"
                                     << Types{100, 101, 102, 108, 109, 110, 111, 112};
        QTest::newRow("recipient") << int(QVTUserType_Receiver) << "2"
                                   << Types{100, 103, 113, 108, 109, 110, 111, 112};
        QTest::newRow("service manager")
            << int(QVTUserType_ServiceManager) << "2" << Types{104, 105, 108, 109, 110, 111, 112};
        QTest::newRow("agency manager")
            << int(QVTUserType_AgencyManager) << "2" << Types{108, 109, 110, 111, 112};
        QTest::newRow("trainee, test set")
            << int(QVTUserType_Student) << "1" << Types{107, 108, 109, 110, 111, 112};
        QTest::newRow("care worker, test set")
            << int(QVTUserType_Helper) << "1" << Types{100, 101, 102, 107, 108, 109, 110, 111, 112};
        QTest::newRow("server set other than exactly 1")
            << int(QVTUserType_Student) << "01" << Types{108, 109, 110, 111, 112};
    }
    void menuLists()
    {
        QFETCH(int, userType);
        QFETCH(QString, networkStatus);
        QFETCH(Types, types);
        logIn(userType);
        Settings::setNetworkStatus(networkStatus);
        m_menu->refreshMenu();
        QCOMPARE(shownTypes(), types);
        QCOMPARE(m_menu->rowButtons().size(), types.size());
        // No entry is current until one is chosen.
        QCOMPARE(m_menu->currentLeftMenuTag(), -1);
        QCOMPARE(m_menu->getLeftMenuInfo(112).desc(), Menu::kCustomerCentreNumber);
        // 106 is in no list, so asking for it gives an entry whose type is 0.
        QCOMPARE(m_menu->getLeftMenuInfo(106).type(), 0);
    }

    // What each entry opens: the screen (its class, or a placeholder's screen name), the
    // values it was made with, and for pages the address path, web work code and data.
    void rowActions_data()
    {
        // The plan request carries today's date, so the expected data is built at run time from
        // the same todayString.
        const QString today = QVTExtensions::todayString();
        QTest::addColumn<int>("userType");
        QTest::addColumn<int>("type");
        QTest::addColumn<QString>("screen");
        QTest::addColumn<QVariantMap>("values");
        QTest::addColumn<int>("pathKey"); // -1: no page
        QTest::addColumn<QString>("workCode");
        QTest::addColumn<QString>("data");
        const auto none = -1;
        // Adds a row with no page: path key -1 and empty work code and data, named "<type> by
        // <user type number>".
        const auto noPage = [](int userType, int type, const char* screen, const QVariantMap& values) {
            QTest::addRow("%d by %d", type, userType)
                << userType << type << QString::fromLatin1(screen) << values << -1 << QString() << QString();
        };
        noPage(QVTUserType_Helper, 100, "QVTServiceHistoryViewController", {{"historyType", 200}});
        noPage(QVTUserType_Helper, 101, "QVTServiceHistoryViewController", {{"historyType", 201}});
        noPage(QVTUserType_ServiceManager, 104, "QVTReciverScheduleWebViewController",
               {{"title", QStringLiteral("서비스 계획보기")}});
        noPage(QVTUserType_Student, 109, "QVTPWChangeViewController", {});
        noPage(QVTUserType_Student, 110, "QVTEnvSettingViewController", {});
        noPage(kNotLoggedIn, 110, "QVTEnvSettingViewController", {});
        QTest::addRow("107") << int(QVTUserType_Student) << 107 << "QVTEdsTableViewController"
                             << QVariantMap() << none << QString() << QString();
        // Same entry number as the care worker's 100 but a web screen: the role decides what 100
        // opens.
        QTest::addRow("100 by recipient")
            << int(QVTUserType_Receiver) << 100 << "QVTCommonWebViewController"
            << QVariantMap{{"title", QStringLiteral("서비스 계획보기")}} << int(HiddenKey::PlanPagePath)
            << "88" << QStringLiteral("ENC1^A1^3^%1^").arg(today);
        QTest::addRow("103") << int(QVTUserType_Receiver) << 103 << "QVTCommonWebViewController"
                             << QVariantMap{{"title", QStringLiteral("서비스 받은 내용보기")}}
                             << int(HiddenKey::ReceivedServicesPagePath) << "89"
                             << "ENC1^A1^3^";
        QTest::addRow("113") << int(QVTUserType_Receiver) << 113 << "QVTCommonWebViewController"
                             << QVariantMap{{"title", QStringLiteral("급여제공기록지 보기")}}
                             << int(HiddenKey::CareRecordPagePath) << "90"
                             << "ENC1^A1^3^";
        // The terms page sends work code Z1 with empty data.
        QTest::addRow("111") << kNotLoggedIn << 111 << "QVTTermsWebViewController" << QVariantMap()
                             << int(HiddenKey::TermsPagePath) << "Z1"
                             << "";
    }
    void rowActions()
    {
        QFETCH(int, userType);
        QFETCH(int, type);
        QFETCH(QString, screen);
        QFETCH(QVariantMap, values);
        QFETCH(int, pathKey);
        QFETCH(QString, workCode);
        QFETCH(QString, data);
        logIn(userType);
        // Server set "1", so 107 is listed for the trainee row.
        Settings::setNetworkStatus(QStringLiteral("1"));
        m_menu->refreshMenu();
        // Only this choice's delegate calls remain for the toggle check.
        m_env->shell.delegate.calls.clear();
        choose(type);
        QCOMPARE(m_menu->currentLeftMenuTag(), type);
        QCOMPARE(m_env->shell.delegate.callsStartingWith(QStringLiteral("leftMenuToggle")),
                 QStringList{QStringLiteral("leftMenuToggle YES")});
        // The root plus exactly one pushed screen.
        QCOMPARE(m_stack->viewControllers().size(), 2);
        // A placeholder standing for the named screen passes here; otherwise the top screen must
        // be that class itself.
        if (!QVTPlaceholderViewController::as(top(), screen))
            QCOMPARE(top()->className(), screen); // a built screen
        const QVariantMap made = madeWith(top());
        // Only the expected keys are compared; any further values the screen was made with are
        // ignored.
        for (auto it = values.cbegin(); it != values.cend(); ++it)
            QCOMPARE(made.value(it.key()), it.value());
        if (pathKey < 0)
            return;
        const QString url = made.value(QStringLiteral("url")).toString();
        // The int column is turned back into a HiddenKey to look up the expected page address.
        QCOMPARE(url, m_env->service.pageURL(HiddenKey(pathKey)));
        const auto [sentCode, sentData] = pageRequest(made.value(QStringLiteral("body")).toByteArray());
        QCOMPARE(sentCode, workCode);
        QCOMPARE(sentData, data);
    }

    // Every screen the menu pushes has a visible back button in its title bar; the button and the
    // Escape key each return to the screen below, and Escape does nothing while an alert covers
    // the screen.
    void backFromEveryPushedScreen_data()
    {
        QTest::addColumn<int>("userType");
        QTest::addColumn<int>("type");
        QTest::addColumn<bool>("byEscape");
        // Twelve entries, each run once by the button and once by Escape: 24 rows.
        const QList<QPair<int, int>> entries = {
            {QVTUserType_Helper, 100},         {QVTUserType_Helper, 101},   {QVTUserType_Receiver, 100},
            {QVTUserType_Receiver, 103},       {QVTUserType_Receiver, 113}, {QVTUserType_ServiceManager, 104},
            {QVTUserType_ServiceManager, 105}, {QVTUserType_Student, 107},  {kNotLoggedIn, 108},
            {QVTUserType_Student, 109},        {QVTUserType_Student, 110},  {kNotLoggedIn, 111}};
        for (const auto& [userType, type] : entries)
            for (const bool byEscape : {false, true})
                QTest::addRow("%d by %d, %s", type, userType, byEscape ? "Escape" : "button")
                    << userType << type << byEscape;
    }
    void backFromEveryPushedScreen()
    {
        QFETCH(int, userType);
        QFETCH(int, type);
        QFETCH(bool, byEscape);
        // The "81" reply is set before the choice, so 105 finds one agency and pushes without a
        // choice list.
        answerOneAgency();
        logIn(userType);
        Settings::setNetworkStatus(QStringLiteral("1"));
        m_menu->refreshMenu();
        ui::ViewController* root = top();
        choose(type);
        // Up to ten seconds, since some pushes wait for a service reply.
        QVERIFY(QTest::qWaitFor([&] { return m_stack->viewControllers().size() == 2; }, 10000));
        ui::ViewController* pushed = top();
        QVERIFY(pushed != root);
        // The back button is found by its object name, and its visibility is checked; the failure
        // message names the pushed class.
        auto* back = pushed->view()->findChild<QPushButton*>(QStringLiteral("btnBack"));
        QVERIFY2(back && back->isVisible(), qPrintable(pushed->className()));
        QWidget* bar = back->parentWidget();
        QCOMPARE(bar->y(), 0); // in the title bar along the top
        QVERIFY(bar->geometry().contains(back->geometry()));
        ui::Window* window = m_env->shell.window.get();
        // The screen's own requests and alerts cover it first (Escape waits for them as a click
        // would): wait for the replies, close the alerts.
        QTRY_VERIFY_WITH_TIMEOUT(!window->viewWithTag(QVTActivityIndicator::kTag), 10000);
        // At most five alerts, each closed by its first button.
        for (int i = 0; i < 5 && m_env->shell.lastPopup(); ++i)
            press(m_env->shell.lastPopup(), 0);
        settle();
        if (byEscape) {
            // The key goes where the keyboard is: on a web screen into the page, whose view keeps
            // every key press.
            QWidget* keyTarget = window;
            // A web screen with a view gets the key through its page widget, which must take the
            // focus first.
            if (auto* web = qobject_cast<QVTBaseWebViewController*>(pushed); web && web->webView()) {
                keyTarget = web->webView()->widget();
                keyTarget->setFocus();
                QVERIFY(keyTarget->hasFocus());
            }
            // An alert over the screen takes the key first: the screen stays.
            auto* screen = qobject_cast<QVTBaseViewController*>(pushed);
            QVERIFY(screen);
            // The screen's own alert. With it open, Escape leaves the top screen unchanged; after
            // its first button closes it, the same key goes back.
            QVTPopupView* alert = screen->showAlertWithTitle(QStringLiteral("알림"), QStringLiteral("x"),
                                                             {QStringLiteral("확인")});
            alert->open();
            settle();
            QTest::keyClick(keyTarget, Qt::Key_Escape);
            settle();
            QCOMPARE(top(), pushed);
            press(alert, 0);
            settle();
            QTest::keyClick(keyTarget, Qt::Key_Escape);
        } else {
            back->click();
        }
        settle();
        QCOMPARE(top(), root);
        QCOMPARE(m_stack->viewControllers().size(), 1);
        // With only the root left, Escape must pop nothing.
        QTest::keyClick(window, Qt::Key_Escape); // at the root: nothing
        settle();
        QCOMPARE(top(), root);
    }

    // The entries that need the mobile data network refuse off it (the tag stays, the menu closes);
    // the others open anyway.
    void mobileDataRefusal_data()
    {
        // Columns: entry, network kind, and the expected refusal text; an empty text means the
        // screen opens.
        QTest::addColumn<int>("type");
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("message");
        QTest::newRow("103 on Wi-Fi") << 103 << int(NetworkKind::WiFi) << kWiFiInUseText;
        QTest::newRow("113 without a network") << 113 << int(NetworkKind::None) << kMobileDataText;
        QTest::newRow("109 on Wi-Fi") << 109 << int(NetworkKind::WiFi) << kWiFiInUseText;
        QTest::newRow("110 opens anyway") << 110 << int(NetworkKind::WiFi) << QString();
    }
    void mobileDataRefusal()
    {
        QFETCH(int, type);
        QFETCH(int, kind);
        QFETCH(QString, message);
        // The recipient's list holds 103, 113, 109 and 110; the server set stays at init's "2".
        logIn(QVTUserType_Receiver);
        m_menu->refreshMenu();
        // The network kind is set after the refresh and before the choice, so only the choice sees
        // it.
        m_env->service.reachability->setKind(NetworkKind(kind));
        m_env->shell.delegate.calls.clear();
        choose(type);
        // The tag and the single toggle come even when the entry is refused.
        QCOMPARE(m_menu->currentLeftMenuTag(), type);
        QCOMPARE(m_env->shell.delegate.callsStartingWith(QStringLiteral("leftMenuToggle")),
                 QStringList{QStringLiteral("leftMenuToggle YES")});
        if (message.isEmpty()) {
            QCOMPARE(m_stack->viewControllers().size(), 2);
            return;
        }
        // Refused: the alert carries the row's text and nothing is pushed.
        QCOMPARE(popupMessage(m_env->shell.lastPopup()), message);
        QCOMPARE(m_stack->viewControllers().size(), 1);
    }

    // 108 takes the stored last login ID (percent-encoded into the address); moveNoticeList the
    // current one, and it leaves the menu alone.
    void noticeList_data()
    {
        QTest::addColumn<bool>("fromMenu");
        QTest::addColumn<QString>("loginID");
        QTest::newRow("entry 108") << true << "last id";
        QTest::newRow("moveNoticeList") << false << "now";
    }
    void noticeList()
    {
        QFETCH(bool, fromMenu);
        QFETCH(QString, loginID);
        // Logged out, where 108 is listed.
        logIn(kNotLoggedIn);
        m_menu->refreshMenu();
        m_env->shell.delegate.calls.clear();
        if (fromMenu)
            choose(108);
        else
            m_menu->moveNoticeList();
        // Entry 108 replaces the current ID with the stored "last id"; moveNoticeList keeps "now".
        QCOMPARE(user().loginID(), loginID);
        QCOMPARE(top()->className(), QStringLiteral("QVTNoticeListWebViewController"));
        const QVariantMap made = madeWith(top());
        QCOMPARE(made.value(QStringLiteral("title")).toString(), QStringLiteral("공지사항"));
        // The configured path takes the percent-encoded ID and "1", e.g. "last id" becomes
        // "last%20id".
        const QString path =
            HiddenConfig::current()
                ->value(HiddenKey::NoticeListPagePath)
                .arg(QString::fromLatin1(QUrl::toPercentEncoding(loginID)), QStringLiteral("1"));
        QCOMPARE(made.value(QStringLiteral("url")).toUrl().toEncoded(),
                 (QStringLiteral("http://%1/vemona").arg(m_env->service.serverIP()) + path).toLatin1());
        const auto [code, data] = pageRequest(made.value(QStringLiteral("body")).toByteArray());
        // The notice page sends work code 93 with empty data.
        QCOMPARE(code, QStringLiteral("93"));
        QCOMPARE(data, QString());
        QCOMPARE(m_env->shell.delegate.callsStartingWith(QStringLiteral("leftMenuToggle")).size(),
                 fromMenu ? 1 : 0);
    }

    // The call: asked first, then the number without hyphens; "취소" dials nothing.
    void customerCentreCall()
    {
        logIn(kNotLoggedIn);
        m_menu->refreshMenu();
        choose(112);
        // The first choice only asks the question.
        QCOMPARE(popupMessage(m_env->shell.lastPopup()), Menu::kCallQuestion);
        m_env->shell.control->calls.clear();
        press(m_env->shell.lastPopup(), 0);
        QVERIFY(m_env->shell.control->calls.isEmpty());
        choose(112);
        // Button 1 dials, exactly once.
        press(m_env->shell.lastPopup(), 1);
        QCOMPARE(m_env->shell.control->calls.size(), 1);
        // "telprompt://" followed by the digits, as text (all digits would read as an IPv4 host
        // in a URL), and the desktop dialer reads that form.
        const QString digits = QString(Menu::kCustomerCentreNumber).remove(u'-');
        QCOMPARE(m_env->shell.control->calls.first(), QStringLiteral("open telprompt://") + digits);
        QStringList dialled;
        // A desktop control whose dial callback records the number. mid(5) drops the five
        // characters of "open " to leave the address it was given.
        ui::DesktopAppControl desktop({}, {}, [&](const QString& n) { dialled << n; });
        QVERIFY(desktop.openAddress(m_env->shell.control->calls.first().mid(5)));
        QCOMPARE(dialled, QStringList{digits});
    }

    // 102 opens the public page in the browser; without a browser the user is told so.
    void restPage_data()
    {
        QTest::addColumn<bool>("browser");
        QTest::newRow("browser") << true;
        QTest::newRow("no browser") << false;
    }
    void restPage()
    {
        QFETCH(bool, browser);
        logIn(QVTUserType_Helper);
        m_menu->refreshMenu();
        // Whether the control's open succeeds.
        m_env->shell.control->opensUrls = browser;
        m_env->shell.delegate.calls.clear();
        choose(102);
        // The open is attempted with the page's host and path, whether or not it succeeds.
        QCOMPARE(m_env->shell.control->calls,
                 QStringList{QStringLiteral("open ") + Menu::kRestPageHost + Menu::kRestPagePath});
        // The failure alert shows only when there is no browser.
        QCOMPARE(m_env->shell.popups().size(), browser ? 0 : 1);
        if (!browser)
            QCOMPARE(popupMessage(m_env->shell.lastPopup()), Menu::kRestFailureText);
        QCOMPARE(m_env->shell.delegate.callsStartingWith(QStringLiteral("leftMenuToggle")),
                 QStringList{QStringLiteral("leftMenuToggle YES")});
    }

    // The open menu closes from a tap anywhere beside its list, and from Escape (wherever the
    // keyboard is: the screen below does not go back).
    void closingTheOpenMenu()
    {
        logIn(QVTUserType_Helper);
        m_menu->refreshMenu();
        // 110 pushes a screen with a back button, so a wrong Escape would show as a pop.
        choose(110); // a screen with a back button below the menu
        QCOMPARE(m_stack->viewControllers().size(), 2);
        // The screen reads its push setting as it appears; the indicator over it takes no key.
        m_env->waitForReplies(QStringLiteral("96"));
        ui::Window* window = m_env->shell.window.get();
        QWidget* menu = m_menu->view();
        // The menu is laid over the whole window, as when it is open.
        window->addSubview(menu);
        menu->setGeometry(window->rect());
        settle();
        const QRect list = menu->findChild<QWidget*>(QStringLiteral("menuTableView"))->geometry();
        // Three points right of the list: the top-right corner, just past the list at mid-height,
        // and the bottom-right corner. Each must hit btnCancel.
        for (const QPoint at : {QPoint(menu->width() - 2, 2), QPoint(list.right() + 2, menu->height() / 2),
                                QPoint(menu->width() - 2, menu->height() - 2)}) {
            QCOMPARE(menu->childAt(at), m_menu->btnCancel());
            m_env->shell.delegate.calls.clear();
            // The point is mapped into btnCancel's own coordinates for the click.
            QTest::mouseClick(m_menu->btnCancel(), Qt::LeftButton, {},
                              m_menu->btnCancel()->mapFrom(menu, at));
            QCOMPARE(m_env->shell.delegate.callsStartingWith(QStringLiteral("leftMenuToggle")),
                     QStringList{QStringLiteral("leftMenuToggle YES")});
        }
        m_env->shell.delegate.calls.clear();
        // With the menu up, Escape toggles the menu only; the stack keeps both screens.
        QTest::keyClick(window, Qt::Key_Escape);
        settle();
        QCOMPARE(m_env->shell.delegate.callsStartingWith(QStringLiteral("leftMenuToggle")),
                 QStringList{QStringLiteral("leftMenuToggle YES")});
        QCOMPARE(m_stack->viewControllers().size(), 2);
        // With the menu hidden, Escape reaches the pushed screen and pops it.
        menu->hide(); // closed: Escape goes to the screen again
        QTest::keyClick(window, Qt::Key_Escape);
        settle();
        QCOMPARE(m_stack->viewControllers().size(), 1);
    }

    // 105: one agency opens the history at once; two or more are offered, and the last agency
    // with the chosen code becomes the selected one.
    void managerHistoryAgencies_data()
    {
        // Agencies are '|'-separated records of '^'-separated fields, the second being the code.
        // The last row has G1 twice, and choosing row 0 gives 셋째기관, the later G1 record.
        QTest::addColumn<QString>("agencies");
        QTest::addColumn<int>("choice"); // row of the choice list; -1: no list
        QTest::addColumn<QString>("selectedName");
        QTest::newRow("one") << "AE1^G1^첫기관" << -1 << "첫기관";
        QTest::newRow("two, second") << "AE1^G1^첫기관|AE2^G2^둘째기관" << 1 << "둘째기관";
        QTest::newRow("same code twice: the last")
            << "AE1^G1^첫기관|AE3^G1^셋째기관|AE2^G2^둘째기관" << 0 << "셋째기관";
    }
    void managerHistoryAgencies()
    {
        QFETCH(QString, agencies);
        QFETCH(int, choice);
        QFETCH(QString, selectedName);
        localservice::WorkCodeReply reply;
        reply.data = agencies;
        // The reply is set before the login and the choice, so 105's request for agencies gets it.
        m_env->service.service->setWorkCodeReply(QStringLiteral("81"), reply);
        logIn(QVTUserType_ServiceManager);
        m_menu->refreshMenu();
        choose(105);
        if (choice >= 0) {
            QVERIFY(QTest::qWaitFor([&] { return m_env->shell.lastPopup() != nullptr; }, 10000));
            QCOMPARE(m_env->shell.lastPopup()->title(), Menu::kAgencyTitle);
            // The list row is picked first; button 1 of the popup then confirms it.
            m_menu->selectRowButtons().at(choice)->click();
            press(m_env->shell.lastPopup(), 1);
        }
        QVERIFY(QTest::qWaitFor([&] { return m_stack->viewControllers().size() == 2; }, 10000));
        auto* history = qobject_cast<QVTManagerServiceHistoryViewController*>(top());
        QVERIFY(history);
        // The manager's history is made with type 201, the same as the care worker's 101.
        QCOMPARE(history->historyType(), 201);
        // value_or gives an empty agency when none is selected, so a missing selection fails on
        // the name.
        QCOMPARE(user().selectAgencyInfo().value_or(QVTAgency()).name(), selectedName);
    }

    // The web screens the menu opens, end to end: the page request their web view loads is the
    // page the stand-in serves, with the entry's web work code and data.
    void webScreensAtTheStandIn_data()
    {
        const QString today = QVTExtensions::todayString();
        QTest::addColumn<int>("userType");
        QTest::addColumn<int>("type");
        QTest::addColumn<QString>("screen");
        QTest::addColumn<QString>("page");
        QTest::addColumn<QString>("workCode");
        QTest::addColumn<QString>("data");
        // 108 and 111 are checked for two different roles.
        for (const int userType : {int(QVTUserType_Helper), int(QVTUserType_AgencyManager)}) {
            QTest::addRow("108 by %d", userType) << userType << 108 << "QVTNoticeListWebViewController"
                                                 << "noticeListPagePath"
                                                 << "93" << QString();
            QTest::addRow("111 by %d", userType) << userType << 111 << "QVTTermsWebViewController"
                                                 << "termsPagePath"
                                                 << "Z1" << QString();
        }
        QTest::addRow("100 by recipient") << int(QVTUserType_Receiver) << 100 << "QVTCommonWebViewController"
                                          << "planPagePath"
                                          << "88" << QStringLiteral("ENC1^A1^3^%1^").arg(today);
        QTest::addRow("103") << int(QVTUserType_Receiver) << 103 << "QVTCommonWebViewController"
                             << "receivedServicesPagePath"
                             << "89"
                             << "ENC1^A1^3^";
        QTest::addRow("113") << int(QVTUserType_Receiver) << 113 << "QVTCommonWebViewController"
                             << "careRecordPagePath"
                             << "90"
                             << "ENC1^A1^3^";
        // Data for 104: the one agency's first two fields from answerOneAgency, then today, e.g.
        // "AE1^G1^<today>^".
        QTest::addRow("104") << int(QVTUserType_ServiceManager) << 104
                             << "QVTReciverScheduleWebViewController"
                             << "schedulePagePath"
                             << "77" << QStringLiteral("AE1^G1^%1^").arg(today);
    }
    void webScreensAtTheStandIn()
    {
        QFETCH(int, userType);
        QFETCH(int, type);
        QFETCH(QString, screen);
        QFETCH(QString, page);
        QFETCH(QString, workCode);
        QFETCH(QString, data);
        // 104 needs an agency; the other rows ignore the reply.
        answerOneAgency();
        logIn(userType);
        m_menu->refreshMenu();
        choose(type);
        QCOMPARE(top()->className(), screen);
        // The web view made last, which is the pushed screen's.
        ui::FakeWebView* web = m_env->shell.webViews->created.last();
        QVERIFY(QTest::qWaitFor([&] { return !web->loads.isEmpty(); }, 10000));
        QCOMPARE(web->loads.size(), 1);
        const ui::WebRequest sent = web->loads.first();
        // Only the replayed request remains in the log.
        m_env->service.service->clearRequestLog();
        QNetworkAccessManager network;
        QNetworkRequest http(sent.url);
        for (const auto& [name, value] : sent.headers)
            http.setRawHeader(name, value);
        std::unique_ptr<QNetworkReply> reply(network.post(http, sent.body));
        QVERIFY(QTest::qWaitFor([&] { return reply->isFinished(); }, 10000));
        QCOMPARE(reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), 200);
        const QList<localservice::RequestLogEntry> log = m_env->service.service->requestLog();
        QCOMPARE(log.size(), 1);
        QCOMPARE(log.first().pageKey, page);
        QCOMPARE(log.first().workCode, workCode);
        QCOMPARE(log.first().data, data);
        QCOMPARE(log.first().sessionId, *Settings::E2ESessionID());
    }

    void licence()
    {
        m_env->shell.delegate.calls.clear();
        // The licence button shows the licence popup and speaks its text once through the
        // delegate's textToSpeech.
        m_menu->view()->findChild<QPushButton*>(QStringLiteral("btnLicense"))->click();
        QCOMPARE(m_env->shell.lastPopup()->title(), Menu::kLicenseTitle);
        QCOMPARE(m_env->shell.delegate.callsStartingWith(QStringLiteral("textToSpeech")),
                 QStringList{QStringLiteral("textToSpeech ") + Menu::kLicenseSpeech});
    }
};

// QTEST_MAIN supplies main, creating the application object before any slot runs.
QTEST_MAIN(TestSideMenu)
#include "tst_side_menu.moc"
