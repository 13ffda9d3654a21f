// The web-screen base and the terms-agreement page: the first load (POST body, cellular gate),
// the navigation rules (phone links, idle restart), load failures, and the terms page's answers
// and detail link, with the page bodies checked against the in-process stand-in.
#include "app/support/AppTestKit.h"
#include "ui/support/ShellTestKit.h"
#include "ui/support/UiLogCapture.h"

#include "model/Settings.h"
#include "net/RequestFraming.h"
#include "platform/ui/AppControl.h"
#include "platform/ui/LazyWebViewFactory.h"
#include "platform/ui/NavigationController.h"
#include "ui/NetworkActivity.h"
#include "ui/QVTActivityIndicator.h"
#include "ui/QVTPlaceholderViewController.h"
#include "ui/QVTScreenFactory.h"
#include "ui/QVTTermsAgreeWebViewController.h"
#include "ui/WebRequestFactory.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

using namespace hc;
using hc::test::press;
using hc::test::settle;

namespace {
// Returns the raw bytes after "name=" in the first '&'-separated pair that starts with it, or an
// empty array when no pair matches. Nothing is percent-decoded, so comparisons use the bytes
// exactly as sent. For example, body "H=1&S=abc" with name "S" gives "abc".
QByteArray formValue(const QByteArray& body, const QByteArray& name)
{
    for (const QByteArray& pair : body.split('&')) {
        // Matching on name plus '=' keeps "S" from matching a longer field such as "SID=". A pair
        // written as "D=" also yields an empty array, so callers cannot tell a blank field from a
        // missing one.
        if (pair.startsWith(name + '='))
            return pair.mid(name.size() + 1);
    }
    return QByteArray();
}
} // namespace

// Runs each private slot between init() and cleanup(), so every test starts with a new shell, a
// new service and an empty screen factory.
class TestWebScreens : public QObject
{
    Q_OBJECT

    std::unique_ptr<test::ShellFixture> m_shell;
    // The service fixture supplies the client that builds request bodies, the session set-up and
    // login, page URLs, reachability and the server's request log.
    std::unique_ptr<test::ServiceFixture> m_service;
    // Held as a QPointer, so it reads as null once the stack is destroyed, and cleanup() may
    // delete it even when no test showed a page.
    QPointer<ui::NavigationController> m_stack;

    // Shows a terms page (or a plain web screen) with the terms page request as the window's root.
    QVTTermsAgreeWebViewController* showTermsPage(bool terms = true)
    {
        // Asks the client for a body for work code "Z2". firstLoadPostsTheBodyTheServiceReads
        // checks that the server logs this same code.
        const QByteArray body =
            m_service->client->getURLBodyStringWithWorkCode(QStringLiteral("Z2"), QString());
        // The request is wrapped once and handed to either screen, so the plain web screen and the
        // terms page start from identical first loads.
        const ui::WebRequest request =
            makeWebRequestWithURL(m_service->pageURL(HiddenKey::TermsPagePath), body);
        // With terms false, the base screen is built instead. Its navigation and load rules can
        // then be checked without the terms page's own answer handling.
        QVTBaseWebViewController* screen =
            terms ? new QVTTermsAgreeWebViewController(request, QStringLiteral("약관 동의"))
                  : new QVTBaseWebViewController(request, QStringLiteral("웹"));
        // The stack becomes the window's root, and the window is shown before settle(). The web
        // view is created and loaded only while events run, so webView() is valid only after this
        // function returns.
        m_stack = new ui::NavigationController(screen);
        m_shell->window->setRootViewController(m_stack);
        m_shell->window->makeKeyAndVisible();
        settle();
        // Gives null for the plain base screen. Callers that pass false ignore the result.
        return qobject_cast<QVTTermsAgreeWebViewController*>(screen);
    }
    // A table's URL with "%1" standing for the stand-in's server.
    QUrl linkOnServer(const QString& url) const
    {
        return QUrl(url.contains(QLatin1String("%1")) ? url.arg(m_service->serverIP()) : url);
    }
    ui::FakeWebView* webView() const
    {
        // Returns the most recently created web view, or null if the factory created none. Most
        // tests dereference it directly, so a screen that failed to create its view would crash
        // there instead of failing a check.
        return m_shell->webViews->created.isEmpty() ? nullptr : m_shell->webViews->created.last().data();
    }

private Q_SLOTS:
    // Resetting the screen factory and hiding the global indicator keeps pushed screens and
    // indicator state from an earlier test from leaking into this one.
    void init()
    {
        m_shell = std::make_unique<test::ShellFixture>();
        m_service = std::make_unique<test::ServiceFixture>();
        QVTScreenFactory::reset();
        NetworkActivity::setIndicatorVisible(false);
    }
    void cleanup()
    {
        // The stack and its screens are deleted first, while the shell and service they use still
        // exist. settle() then lets deferred deletions run before the fixtures are torn down in
        // reverse order of creation.
        delete m_stack.data();
        settle();
        m_service.reset();
        m_shell.reset();
        QVTScreenFactory::reset();
    }

    void firstLoadPostsTheBodyTheServiceReads()
    {
        // A session must exist so that Settings::E2ESessionID() holds the value compared against
        // the body's S field and the server's log.
        QVERIFY(m_service->setUpSession());
        // As the login screen opens it: for a login that has not agreed (the agreement form).
        QVERIFY(m_service->logIn(QStringLiteral("01088889999"), QStringLiteral("620481")));
        // The page is shown only after login, mirroring the path the login screen takes for an
        // account that has not yet agreed.
        QVTTermsAgreeWebViewController* page = showTermsPage();
        QVERIFY(page);
        QCOMPARE(page->lbTitle()->text(), QStringLiteral("약관 동의"));
        // Exactly one web view is created, and it receives exactly one load when the page first
        // appears.
        QCOMPARE(m_shell->webViews->created.size(), 1);
        ui::FakeWebView* web = webView();
        QCOMPARE(web->loads.size(), 1);
        const ui::WebRequest sent = web->loads.first();
        QCOMPARE(sent.method, QByteArray("POST"));
        QCOMPARE(sent.url.toString(), m_service->pageURL(HiddenKey::TermsPagePath));
        // The header must be present as this exact name/value pair, not merely as a Content-Type
        // of some other value.
        QVERIFY(sent.headers.contains(qMakePair(QByteArray("Content-Type"), kFormContentType.toUtf8())));
        QCOMPARE(formValue(sent.body, "S"), Settings::E2ESessionID()->toUtf8());

        // The stand-in serves the terms page for exactly that request, and reads its header.
        QNetworkAccessManager network;
        QNetworkRequest http(sent.url);
        for (const auto& [name, value] : sent.headers)
            http.setRawHeader(name, value);
        std::unique_ptr<QNetworkReply> reply(network.post(http, sent.body));
        // Waits up to ten seconds for the reply. reply is owned by the unique_ptr, so it is freed
        // even when a later check fails.
        QTRY_VERIFY_WITH_TIMEOUT(reply->isFinished(), 10000);
        QCOMPARE(reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), 200);
        const QString html = QString::fromUtf8(reply->readAll());
        // The served page must contain the app URL prefix that the terms page later intercepts as
        // its answer. The termsAnswer rows feed that URL back in.
        QVERIFY(html.contains(QStringLiteral("vemo://?result=")));
        // The last log entry belongs to the replayed POST. A headerResult of 0 together with a
        // matching session id shows the server parsed the header and the session from this body.
        const auto log = m_service->service->requestLog();
        QCOMPARE(log.last().pageKey, QStringLiteral("termsPagePath"));
        QCOMPARE(log.last().workCode, QStringLiteral("Z2"));
        QCOMPARE(log.last().headerResult, 0);
        QCOMPARE(log.last().sessionId, *Settings::E2ESessionID());
    }

    void firstLoadNeedsCellular_data()
    {
        // Wi-Fi and no network each block the first load with a different message. Only a cellular
        // connection lets the page load.
        QTest::addColumn<NetworkKind>("kind");
        QTest::addColumn<QString>("message");
        QTest::newRow("wifi") << NetworkKind::WiFi << kWiFiInUseText;
        QTest::newRow("none") << NetworkKind::None << kMobileDataText;
    }
    void firstLoadNeedsCellular()
    {
        QFETCH(NetworkKind, kind);
        QFETCH(QString, message);
        // Reachability is set before the page is shown, because the gate is checked on the first
        // load.
        m_service->reachability->setKind(kind);
        showTermsPage(false);
        // When blocked, no load reaches the web view at all, and a single-button alert explains
        // why.
        QCOMPARE(webView()->loads.size(), 0);
        QCOMPARE(test::popupMessage(m_shell->lastPopup()), message);
        QCOMPARE(m_shell->lastPopup()->buttonTitles(), QStringList{QStringLiteral("확인")});
        // Links inside a page are not gated.
        QVERIFY(webView()->simulateNavigation(QUrl(QStringLiteral("http://example.com/page"))));
    }

    void navigationRule_data()
    {
        // allowed is what the navigation callback returns. asks says whether the call prompt
        // appears, and rows with asks false leave the last two columns empty.
        QTest::addColumn<QString>("url");
        QTest::addColumn<bool>("allowed");
        QTest::addColumn<bool>("asks");
        QTest::addColumn<QString>("dialled"); // the address opened after pressing 확인; "" none
        QTest::addColumn<QString>("number");  // the number the desktop dialer reads from it
        // "http://10.0.0.1/a?b=" has its first "=" at index 19: a phone link, never loaded.
        QTest::newRow("phone link") << "http://10.0.0.1/a?b=010-1234-5678" << false << true
                                    << "open telprompt://010-1234-5678"
                                    << "010-1234-5678";
        // The remaining rows also sit at index 19. Those whose text after "=" holds digits, with
        // optional '+', '-' or blanks, ask to call. The rest are refused silently.
        QTest::newRow("phone link, digits only")
            << "http://10.0.0.1/a?b=0212345678" << false << true << "open telprompt://0212345678"
            << "0212345678";
        // The address is "telprompt://" and the number as written, whatever the number holds.
        QTest::newRow("phone link, escaped blank and plus")
            << "http://10.0.0.1/a?b=%2B82%2010%201234" << false << true << "open telprompt://+82 10 1234"
            << "+82 10 1234";
        // A literal '+' is kept as '+' in the dialled address rather than read as a blank.
        QTest::newRow("phone link, plus")
            << "http://10.0.0.1/a?b=+82-10-1234" << false << true << "open telprompt://+82-10-1234"
            << "+82-10-1234";
        QTest::newRow("phone link, all digits (no IPv4 host)")
            << "http://10.0.0.1/a?b=16000000" << false << true << "open telprompt://16000000"
            << "16000000";
        // These three rows are refused yet raise no prompt. A first "=" at index 19 blocks loading
        // even when what follows is not a usable number.
        QTest::newRow("index 19 but not a number") << "http://10.0.0.1/a?b=c" << false << false << ""
                                                   << "";
        QTest::newRow("index 19, escaped separator")
            << "http://10.0.0.1/a?b=0101234%3B1" << false << false << ""
            << "";
        QTest::newRow("index 19, no digits") << "http://10.0.0.1/a?b=%2B-" << false << false << ""
                                             << "";
        QTest::newRow("equals earlier") << "http://a.kr/?x=1&tel=0101234" << true << false << ""
                                        << "";
        QTest::newRow("equals later") << "http://127.0.0.1:8002/x?a=0101234" << true << false << ""
                                      << "";
        QTest::newRow("no equals") << "http://example.com/page" << true << false << ""
                                   << "";
    }
    void navigationRule()
    {
        QFETCH(QString, url);
        QFETCH(bool, allowed);
        QFETCH(bool, asks);
        QFETCH(QString, dialled);
        QFETCH(QString, number);
        showTermsPage(false);
        // Clears earlier delegate calls, so the idle-timer check below sees only this navigation.
        m_shell->delegate.calls.clear();
        const int popupsBefore = m_shell->popups().size();
        QCOMPARE(webView()->simulateNavigation(QUrl(url)), allowed);
        settle();
        // Only navigations that are allowed restart the idle timer. A refused phone link leaves it
        // alone.
        QCOMPARE(m_shell->delegate.calls.contains(QStringLiteral("reStartCheckAppEnableTimer")), allowed);
        // Exactly one new popup appears when the link asks, and none otherwise.
        QCOMPARE(m_shell->popups().size(), popupsBefore + (asks ? 1 : 0));
        if (!asks)
            return;
        QCOMPARE(test::popupMessage(m_shell->lastPopup()), QStringLiteral("전화연결할까요?"));
        // Cancelling opens nothing. The same link is refused again and raises a fresh prompt,
        // which is then confirmed with the second button.
        press(m_shell->lastPopup(), 0); // 취소
        QVERIFY(m_shell->control->calls.filter(QStringLiteral("open")).isEmpty());
        QVERIFY(!webView()->simulateNavigation(QUrl(url)));
        press(m_shell->lastPopup(), 1); // 확인
        // A single "open" call is made, carrying the telprompt address.
        QCOMPARE(m_shell->control->calls.filter(QStringLiteral("open")), QStringList{dialled});
        QCOMPARE(ui::dialledNumber(dialled.mid(5)), number);
    }

    void loadsShowTheIndicatorAndFailuresTheConnectionAlert()
    {
        showTermsPage(false);
        ui::FakeWebView* web = webView();
        // A started load shows both the global network indicator and the tagged indicator view in
        // the window. A finished load removes both once events have run.
        web->simulateStarted();
        QVERIFY(NetworkActivity::isIndicatorVisible());
        QVERIFY(m_shell->window->viewWithTag(QVTActivityIndicator::kTag));
        web->simulateFinished();
        settle();
        QVERIFY(!NetworkActivity::isIndicatorVisible());
        QVERIFY(!m_shell->window->viewWithTag(QVTActivityIndicator::kTag));

        // A cancelled load (a refused or replaced navigation) ends quietly.
        const int popups = m_shell->popups().size();
        web->simulateStarted();
        // A cancelled load hides the indicator like any end of loading, but raises no alert.
        web->simulateFailed(ui::WebView::kCancelled, QStringLiteral("aborted"));
        settle();
        QCOMPARE(m_shell->popups().size(), popups);
        QVERIFY(!NetworkActivity::isIndicatorVisible());
        QVERIFY(!m_shell->window->viewWithTag(QVTActivityIndicator::kTag));

        // Any other failure (a refused connection) offers the notice "A001".
        web->simulateStarted();
        // Any code other than kCancelled, here -102, is treated as a connection failure. It hides
        // the indicator and shows the two-button connection alert.
        web->simulateFailed(-102, QStringLiteral("connection refused"));
        settle();
        QVERIFY(!m_shell->window->viewWithTag(QVTActivityIndicator::kTag));
        QCOMPARE(test::popupMessage(m_shell->lastPopup()), QVTBaseViewController::kConnectionFailureText);
        QCOMPARE(m_shell->lastPopup()->buttonTitles(), (QStringList{"닫기", "안내"}));
        // The second button opens the emergency notice. The delegate receives code A001, the
        // notice page URL and "NO".
        press(m_shell->lastPopup(), 1);
        QCOMPARE(m_shell->delegate.callsStartingWith(QStringLiteral("showEmergencyNoticeView")),
                 QStringList{QStringLiteral("showEmergencyNoticeView A001 %1 NO")
                                 .arg(m_service->pageURL(HiddenKey::NoticePagePath))});

        m_shell->delegate.calls.clear();
        // Ending a scroll counts as user activity. It restarts the idle timer and makes no other
        // delegate call.
        web->simulateScrollEnded();
        QCOMPARE(m_shell->delegate.calls, QStringList{QStringLiteral("reStartCheckAppEnableTimer")});
    }

    // A web engine that cannot be loaded takes the same path as a failed page: the connection
    // alert, never a blank page.
    void unavailableWebEngineShowsTheConnectionAlert()
    {
        // The temporary folder starts empty, so the lazy factory cannot find its module when the
        // screen asks for a web view.
        QTemporaryDir emptyFolder; // no web engine module in it
        QVERIFY(emptyFolder.isValid());
        // This replaces the shell's test factory for this test only. webView() is not used
        // afterwards, since no test view is created.
        ui::Services::setWebViews(std::make_unique<ui::LazyWebViewFactory>(emptyFolder.path()));
        // ignoreMessage also fails the test if no matching critical message is logged. It
        // therefore checks that the failure is reported.
        QTest::ignoreMessage(QtCriticalMsg,
                             QRegularExpression(QStringLiteral("web engine: module .* not found")));
        showTermsPage(false);
        settle();
        QCOMPARE(test::popupMessage(m_shell->lastPopup()), QVTBaseViewController::kConnectionFailureText);
        QCOMPARE(m_shell->lastPopup()->buttonTitles(), (QStringList{"닫기", "안내"}));
        // The failed creation leaves neither indicator behind, just as a failed load would not.
        QVERIFY(!NetworkActivity::isIndicatorVisible());
        QVERIFY(!m_shell->window->viewWithTag(QVTActivityIndicator::kTag));
    }

    void termsAnswer_data()
    {
        // showing names a page to navigate to first, and an empty value keeps the terms page
        // itself. agree "-" means no signature screen is pushed, and an empty message means no
        // alert.
        QTest::addColumn<QString>("showing"); // the page showing: "" the terms page
        QTest::addColumn<QString>("url");
        QTest::addColumn<bool>("allowed");
        QTest::addColumn<QString>("agree");   // the signature screen's "agree"; "-" none pushed
        QTest::addColumn<QString>("message"); // the alert; "" none
        // The app URL is always refused as a navigation. A result of "00" pushes the signature
        // screen, with the value after "^" (percent-encoded as %5E) upper-cased into agree.
        QTest::newRow("agreed, optional yes") << ""
                                              << "vemo://?result=00%5Ey" << false << "Y"
                                              << "";
        QTest::newRow("agreed, optional no") << ""
                                             << "vemo://?result=00%5En" << false << "N"
                                             << "";
        QTest::newRow("agreed without a value") << ""
                                                << "vemo://?result=00" << false << ""
                                                << "";
        // Codes 99 and 98 show single-button alerts and push nothing. Other codes, such as 77, are
        // ignored silently.
        QTest::newRow("required term missing") << ""
                                               << "vemo://?result=99%5E" << false << "-"
                                               << "필수 약관은 동의해야 합니다.";
        QTest::newRow("terms not read") << ""
                                        << "vemo://?result=98%5E" << false << "-"
                                        << "약관 내용을 확인하세요.";
        QTest::newRow("unknown code") << ""
                                      << "vemo://?result=77%5Ey" << false << "-"
                                      << "";
        QTest::newRow("app URL without a result") << ""
                                                  << "vemo://?other=1" << false << "-"
                                                  << "";
        // Once another site's page is showing, the same answer is refused and ignored, so only the
        // service's page can answer.
        QTest::newRow("from another site's page") << "http://other.example/terms"
                                                  << "vemo://?result=00%5Ey" << false << "-"
                                                  << "";
        // Text resembling an app URL inside an ordinary link's query does not count. The link
        // simply loads.
        QTest::newRow("the text inside an ordinary link")
            << ""
            << "http://other.example/?next=vemo://?result=00%5Ey" << true << "-"
            << "";
        QTest::newRow("about:blank") << ""
                                     << "about:blank" << true << "-"
                                     << "";
    }
    void termsAnswer()
    {
        QFETCH(QString, showing);
        QFETCH(QString, url);
        QFETCH(bool, allowed);
        QFETCH(QString, agree);
        QFETCH(QString, message);
        QVTTermsAgreeWebViewController* page = showTermsPage();
        // Navigates the main frame to the given page first, so the answer below arrives while that
        // page is showing.
        if (!showing.isEmpty())
            QVERIFY(webView()->simulateNavigation(QUrl(showing)));
        const int popups = m_shell->popups().size();
        QCOMPARE(webView()->simulateNavigation(QUrl(url)), allowed);
        settle();
        // Without an answer the stack keeps only the terms page. With one, a second screen is
        // pushed on top.
        if (agree == QLatin1String("-")) {
            QCOMPARE(m_stack->viewControllers().size(), 1);
        } else {
            QCOMPARE(m_stack->viewControllers().size(), 2);
            // The reset factory makes pushed screens placeholders that keep their class name and
            // parameters. This lets the test read what the terms page passed to the signature
            // screen.
            auto* signature = QVTPlaceholderViewController::as(m_stack->topViewController(),
                                                               QStringLiteral("QVTSignatureViewController"));
            QVERIFY(signature);
            QCOMPARE(signature->parameters().value(QStringLiteral("signType")).toInt(), 900000);
            QCOMPARE(signature->parameters().value(QStringLiteral("serviceType")).toInt(), 400000);
            // paramDic must hold exactly one entry, agree, so no other keys may be added alongside
            // it.
            QCOMPARE(signature->parameters().value(QStringLiteral("paramDic")).toMap(),
                     (QVariantMap{{QStringLiteral("agree"), agree}}));
        }
        if (message.isEmpty()) {
            QCOMPARE(m_shell->popups().size(), popups);
        } else {
            QCOMPARE(test::popupMessage(m_shell->lastPopup()), message);
            QCOMPARE(m_shell->lastPopup()->buttonTitles(), QStringList{QStringLiteral("확인")});
        }
        // Checked last, so a null page from showTermsPage still fails the row after its other
        // checks have run.
        QVERIFY(page);
    }

    void parseResult_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("value");
        // The text after "result=" is percent-decoded and split at the first '^'. The part before
        // it is the code and the rest is the value, and either may come out empty.
        QTest::newRow("escaped") << "vemo://?result=00%5Ey"
                                 << "00"
                                 << "y";
        QTest::newRow("plain caret") << "vemo://?result=99^"
                                     << "99"
                                     << "";
        QTest::newRow("no value") << "vemo://?result=98"
                                  << "98"
                                  << "";
        QTest::newRow("prefix twice") << "vemo://?result=vemo://?result=00%5Ey"
                                      << "00"
                                      << "y";
        // The value is decoded as UTF-8, so these escaped bytes give the Korean word in the
        // expected column.
        QTest::newRow("korean value") << "vemo://?result=00%5E%EB%8F%99%EC%9D%98"
                                      << "00"
                                      << "동의";
        // An empty text yields an empty code and value rather than failing.
        QTest::newRow("empty") << ""
                               << ""
                               << "";
    }
    void parseResult()
    {
        QFETCH(QString, text);
        QFETCH(QString, code);
        QFETCH(QString, value);
        // parseResult is static, so this test needs no screen or web view.
        const auto parsed = QVTTermsAgreeWebViewController::parseResult(text);
        QCOMPARE(parsed.first, code);
        QCOMPARE(parsed.second, value);
    }

    // Only the main frame drives the app: a sub-frame's app URL and phone link are refused without
    // any screen, popup or signature; its other links (the terms detail link among them) load in
    // the frame as ordinary links. The page's own answer keeps working afterwards.
    void subFramesDriveNothing_data()
    {
        // allowed is what a sub-frame navigation returns. App URLs and phone links are refused,
        // while every http link and about:blank may load inside the frame.
        QTest::addColumn<QString>("url"); // %1: the stand-in's server
        QTest::addColumn<bool>("allowed");
        QTest::newRow("agreed") << "vemo://?result=00%5EY" << false;
        QTest::newRow("agreed, upper-case scheme") << "VEMO://?result=00%5EY" << false;
        QTest::newRow("required term missing") << "vemo://?result=99%5E" << false;
        QTest::newRow("phone link") << "http://10.0.0.1/a?b=010-1234-5678" << false;
        QTest::newRow("terms detail link") << "http://%1/vemona/page/termsDetail" << true;
        QTest::newRow("an ordinary page") << "http://%1/vemona/page/plan" << true;
        QTest::newRow("about:blank") << "about:blank" << true;
    }
    void subFramesDriveNothing()
    {
        QFETCH(QString, url);
        QFETCH(bool, allowed);
        QVERIFY(m_service->setUpSession());
        showTermsPage();
        // Remembers the main frame's URL, so the check below can confirm that the sub-frame
        // navigation did not replace the shown page.
        const QUrl showing = webView()->url();
        m_shell->delegate.calls.clear();
        const int popups = m_shell->popups().size();
        const QUrl link = linkOnServer(url);
        // The false argument marks the navigation as not coming from the main frame.
        QCOMPARE(webView()->simulateNavigation(link, ui::NavigationType::LinkClicked, false), allowed);
        settle();
        QCOMPARE(m_stack->viewControllers().size(), 1);
        QCOMPARE(m_shell->popups().size(), popups);
        // Allowed sub-frame links still restart the idle timer, like main-frame links.
        QCOMPARE(m_shell->delegate.calls.contains(QStringLiteral("reStartCheckAppEnableTimer")), allowed);
        QCOMPARE(webView()->url(), showing);

        // A main-frame answer after the sub-frame navigation still pushes the signature screen.
        QVERIFY(!webView()->simulateNavigation(QUrl(QStringLiteral("vemo://?result=00%5Ey"))));
        settle();
        QCOMPARE(m_stack->viewControllers().size(), 2);
    }

    // Only the service's own host may fill the page's frames: any other frame is refused before it
    // is requested, with one log line naming its origin, and the page's answer is then refused
    // until the next page of the service is requested.
    void framesOnlyFromTheServiceHost_data()
    {
        // logged is the origin the refusal names: scheme, host and any explicit port, with no user
        // name or path. For a data URL it is just "data:".
        QTest::addColumn<QString>("url"); // %1: the stand-in's server
        QTest::addColumn<bool>("allowed");
        QTest::addColumn<QString>("logged"); // the origin the refusal names
        QTest::newRow("the service's page") << "http://%1/vemona/page/plan" << true << "";
        // https on the service's host and port is accepted. The host and port decide the result,
        // not the scheme.
        QTest::newRow("the service's host over https") << "https://%1/vemona/page/plan" << true << "";
        QTest::newRow("another port")
            << "http://127.0.0.1:1/vemona/page/plan" << false << "http://127.0.0.1:1";
        QTest::newRow("the default port")
            << "http://127.0.0.1/vemona/page/plan" << false << "http://127.0.0.1";
        QTest::newRow("another host")
            << "http://other.example/x?session=1" << false << "http://other.example";
        // The service address appears only as the user name here. The real host is other.example,
        // so the frame is refused, and only that host is logged.
        QTest::newRow("the service as user name")
            << "http://%1@other.example/" << false << "http://other.example";
        QTest::newRow("a data page") << "data:text/html,<a target=_top href=vemo://>" << false << "data:";
    }
    void framesOnlyFromTheServiceHost()
    {
        QFETCH(QString, url);
        QFETCH(bool, allowed);
        QFETCH(QString, logged);
        QVERIFY(m_service->setUpSession());
        showTermsPage();
        const QUrl answer(QStringLiteral("vemo://?result=00%5EY"));
        {
            // The capture collects log lines only inside this block, so later output cannot match
            // the checks.
            test::UiLogCapture log;
            QCOMPARE(webView()->simulateFrameRequest(linkOnServer(url)), allowed);
            const QStringList refusals =
                log.lines().filter(QStringLiteral("frame from another host refused"));
            QCOMPARE(refusals,
                     allowed ? QStringList()
                             : QStringList{QStringLiteral("frame from another host refused: ") + logged});
            // A second frame of the page, from the service: the first refusal still counts.
            QVERIFY(
                webView()->simulateFrameRequest(linkOnServer(QStringLiteral("http://%1/vemona/page/plan"))));
            // The answer is still refused as a navigation. It pushes the signature screen only
            // when no frame of the current page was refused, and otherwise logs why it was
            // ignored.
            QVERIFY(!webView()->simulateNavigation(answer));
            settle();
            QCOMPARE(m_stack->viewControllers().size(), allowed ? 2 : 1);
            QCOMPARE(log.text().contains(QStringLiteral("app URL refused: the page holds a refused frame")),
                     !allowed);
        }
        if (allowed)
            return;
        // Refusing a frame raises no popup.
        QCOMPARE(m_shell->popups().size(), 0);
        // The service's next page answers.
        webView()->load(
            makeWebRequestWithURL(linkOnServer(QStringLiteral("http://%1/vemona/page/plan")).toString()));
        // After a new service page has been requested, the refusal no longer applies and the
        // answer pushes the signature screen again.
        QVERIFY(!webView()->simulateNavigation(answer));
        settle();
        QCOMPARE(m_stack->viewControllers().size(), 2);
    }

    void termsDetailLink_data()
    {
        // pushed is true only for a termsDetail path under the service's base path on the
        // service's own host and port. A query is allowed, while another host, another port,
        // another base or a path climbing out with ".." are not.
        QTest::addColumn<QString>("url"); // %1: the stand-in's server
        QTest::addColumn<bool>("pushed");
        QTest::newRow("the service's detail page") << "http://%1/vemona/page/termsDetail" << true;
        QTest::newRow("with a query") << "http://%1/vemona/page/termsDetail?id=3" << true;
        QTest::newRow("another host") << "http://other.example/vemona/page/termsDetail" << false;
        QTest::newRow("another port") << "http://127.0.0.1:1/vemona/page/termsDetail" << false;
        QTest::newRow("outside the base path") << "http://%1/other/page/termsDetail" << false;
        QTest::newRow("climbing out of the base path") << "http://%1/vemona/../page/termsDetail" << false;
        // The path text appearing only in a query does not make a detail link.
        QTest::newRow("the text in a query") << "http://other.example/?u=/page/termsDetail" << false;
    }
    void termsDetailLink()
    {
        QFETCH(QString, url);
        QFETCH(bool, pushed);
        QVERIFY(m_service->setUpSession());
        showTermsPage();
        const QUrl link = linkOnServer(url);
        // A detail link is refused in place and opened as a pushed screen. Any other link is
        // allowed and loads in the page itself.
        QCOMPARE(webView()->simulateNavigation(link), !pushed);
        settle();
        QCOMPARE(m_stack->viewControllers().size(), pushed ? 2 : 1);
        if (!pushed)
            return;
        auto* detail = QVTPlaceholderViewController::as(m_stack->topViewController(),
                                                        QStringLiteral("QVTSubWebViewController"));
        QVERIFY(detail);
        QCOMPARE(detail->title(), QStringLiteral("약관 상세보기"));
        // The pushed screen receives the link exactly as clicked, query included.
        QCOMPARE(detail->parameters().value(QStringLiteral("url")).toUrl(), link);
        const QByteArray body = detail->parameters().value(QStringLiteral("body")).toByteArray();
        // The detail request carries a non-empty H field, the current session in S, and a D field
        // that is empty or absent. formValue cannot tell these two cases apart.
        QVERIFY(!formValue(body, "H").isEmpty());
        QCOMPARE(formValue(body, "D"), QByteArray());
        QCOMPARE(formValue(body, "S"), Settings::E2ESessionID()->toUtf8());
    }

    void buttonsAndGuidance()
    {
        QVTTermsAgreeWebViewController* page = showTermsPage();
        // Showing the page speaks its guidance through the delegate's textToSpeech call.
        QVERIFY(m_shell->delegate.calls.contains(
            QStringLiteral("textToSpeech 필수약관은 동의해야 이용 가능합니다.")));
        // The confirm button runs exactly one script, set_param(), in the page, and does no other
        // script work.
        page->confirmButton()->click();
        QCOMPARE(webView()->scripts, QStringList{QStringLiteral("set_param()")});
        // The exit button asks for confirmation before leaving. The popup appears only after
        // events run.
        page->exitButton()->click();
        settle();
        QCOMPARE(test::popupMessage(m_shell->lastPopup()), QStringLiteral("종료할까요?"));
    }
};

// Creates the application object and runs every private slot, with each data function supplying
// rows to its test.
QTEST_MAIN(TestWebScreens)
#include "tst_web_screens.moc"
