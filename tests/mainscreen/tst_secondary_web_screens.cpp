// The secondary web screens on fake web views, with the requests they load read back by the
// in-process stand-in: which links the notice list and the terms page take over (only detail links
// on the server's own scheme, host and port), what each screen says and shows by its class and
// title and whether its back button turns the device to portrait, the recipient schedule's agency
// choice ("81") before its page ("77"), and the plain public-page screen.
#include "app/support/AppTestKit.h"
#include "ui/support/ShellTestKit.h"

#include "app/AppScreens.h"
#include "localservice/LocalService.h"
#include "model/QVTExtensions.h"
#include "model/QVTUserInfo.h"
#include "model/Settings.h"
#include "platform/HiddenConfig.h"
#include "platform/ui/NavigationController.h"
#include "ui/QVTActivityIndicator.h"
#include "ui/QVTScreenFactory.h"
#include "ui/TitleLabel.h"
#include "ui/WebRequestFactory.h"
#include "visit/QVTAgencySupportWebViewController.h"
#include "visit/QVTCommonWebViewController.h"
#include "visit/QVTNoticeListWebViewController.h"
#include "visit/QVTReciverScheduleWebViewController.h"
#include "visit/QVTSubWebViewController.h"
#include "visit/QVTTermsWebViewController.h"
#include "visit/SecondViewController.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPointer>
#include <QPushButton>
#include <QtTest>

using namespace hc;
using hc::test::popupMessage;
using hc::test::press;
using hc::test::settle;

namespace {
// Empty base-controller subclass used as the bottom of every test's stack, so after a pushed
// screen is popped the stack holds exactly one controller, which the back-button checks count on.
class WebScreensRoot : public QVTBaseViewController
{
};

// The exact call the shell's control records when a screen turns the device to portrait on
// leaving; appearanceAndBack compares the whole recorded list with a list holding only this call.
const QString kPortrait = QStringLiteral("orientation 1");
} // namespace

// Each test gets a fresh fixture and navigation stack from init, and cleanup deletes the stack
// before dropping the fixture, so screens are torn down while the shell they call into still
// exists.
class TestSecondaryWebScreens : public QObject
{
    Q_OBJECT

    std::unique_ptr<test::ScreenFixture> m_env;
    // Held as a QPointer so a stack already destroyed elsewhere reads as null; deleting that null
    // in cleanup does nothing.
    QPointer<ui::NavigationController> m_stack;

    // Each screen creates its web view on appearing, so calling this right after show yields that
    // screen's view; any screen shown later replaces it as the last one.
    ui::FakeWebView* lastWebView() const
    {
        // Returns null before any web view exists, so callers that dereference it rely on a screen
        // having been shown first.
        return m_env->shell.webViews->created.isEmpty() ? nullptr
                                                        : m_env->shell.webViews->created.last().data();
    }
    ui::ViewController* top() const { return m_stack->topViewController(); }
    // Pushes the screen over the root and lets it appear.
    template <class Screen> Screen* show(Screen* screen)
    {
        // Pushed without animation so a single settle is enough for the screen to finish
        // appearing.
        m_stack->pushViewController(screen, false);
        settle();
        return screen;
    }
    QUrl pageUrl(HiddenKey key, const QString& suffix = QString()) const
    {
        // Plain string concatenation, so the suffix must bring its own separator such as "?" or
        // "/".
        return QUrl(m_env->service.pageURL(key) + suffix);
    }
    // Takes the text by value, so the chained replace calls change only this copy and never the
    // row's data.
    QString fillIn(QString text) const
    {
        const auto hidden = HiddenConfig::current();
        // Replacements run in order on the whole string, filling every placeholder occurrence with
        // the service's address and port and the hidden config's notice path and terms text.
        return text.replace("{server}", m_env->service.serverIP())
            .replace("{port}", QString::number(m_env->service.port))
            .replace("{notice}", hidden->value(HiddenKey::NoticeLinkPath))
            .replace("{terms}", hidden->value(HiddenKey::TermsLinkText));
    }
    // What the stand-in makes of a request as a web view sends it.
    localservice::RequestLogEntry served(const ui::WebRequest& request)
    {
        // Clearing first makes the last logged entry afterwards belong to this request alone.
        m_env->service.service->clearRequestLog();
        // The reply is declared after the manager, so it is destroyed first, before the manager it
        // came from.
        QNetworkAccessManager network;
        QNetworkRequest http(request.url);
        // The web view's headers are copied as raw headers, so the service sees the same session
        // and other headers the screen set.
        for (const auto& [name, value] : request.headers)
            http.setRawHeader(name, value);
        // Any method other than "POST" is sent as a GET, with no body.
        std::unique_ptr<QNetworkReply> reply(request.method == "POST" ? network.post(http, request.body)
                                                                      : network.get(http));
        // Gives up after 10 seconds and returns a default entry, so the status and page-key
        // comparisons that follow fail rather than hang.
        if (!QTest::qWaitFor([&] { return reply->isFinished(); }, 10000))
            return {};
        const QList<localservice::RequestLogEntry> log = m_env->service.service->requestLog();
        // An empty log also yields a default entry, with the same effect.
        return log.isEmpty() ? localservice::RequestLogEntry() : log.last();
    }
    QStringList delegateCalls(const QString& prefix) const
    {
        return m_env->shell.delegate.callsStartingWith(prefix);
    }
    // What was said (the base class's stop, an empty text, left out).
    QStringList spoken() const
    {
        // Each matching call is "textToSpeech " followed by the text; for "textToSpeech 공지사항 입니다."
        // the list gets "공지사항 입니다.".
        QStringList said;
        // A call exactly as long as the prefix has no text after it and is skipped.
        for (const QString& call : delegateCalls(QStringLiteral("textToSpeech ")))
            if (call.size() > QStringLiteral("textToSpeech ").size())
                said << call.mid(QStringLiteral("textToSpeech ").size());
        return said;
    }

private Q_SLOTS:
    void init()
    {
        m_env = std::make_unique<test::ScreenFixture>();
        // Every later request carries this session, so a failed setup stops the test at once.
        QVERIFY(m_env->service.setUpSession());
        // Registers the real screens in the shared factory so screens the tested ones create are
        // the built ones.
        installBuiltScreens(QVTScreenFactory::shared());
        m_stack = new ui::NavigationController(new WebScreensRoot);
        // The one stack serves as both main and login navigation, so any screen a tested screen
        // opens on either lands here, where top() can see it.
        m_env->shell.delegate.mainNavigation = m_stack;
        m_env->shell.delegate.loginNavigation = m_stack;
        m_env->showStack(m_stack);
        // Lets the root appear before the test pushes anything over it.
        settle();
    }
    void cleanup()
    {
        // The root and all pushed screens go with the stack; settle then runs their pending
        // deletions before the fixture is reset.
        delete m_stack.data();
        settle();
        m_env.reset();
    }

    // The notice list and the terms page: which navigations load, which open a detail sub screen
    // (a new one on each tap) and which ask for a call.
    void takeOverRules_data()
    {
        QTest::addColumn<bool>("terms");
        QTest::addColumn<QString>("url");
        // A "load" row must be let through by the web view, a "detail" row must push a sub screen,
        // a "call" row must show the phone question, and a "refused" row does none of these.
        QTest::addColumn<QString>("outcome"); // "load", "detail", "call" or "refused"
        // URLs are read as UTF-8 and outcomes as Latin-1, so each row stays a literal.
        const auto row = [](const char* name, bool terms, const char* url, const char* outcome) {
            QTest::newRow(name) << terms << QString::fromUtf8(url) << QString::fromLatin1(outcome);
        };
        // Only this exact scheme, host and port plus the notice path opens a detail screen; the
        // next three rows change the port, the host and the scheme in turn and are simply loaded.
        row("notice detail on the server", false, "http://{server}/vemona{notice}?seq=1", "detail");
        row("notice detail on another port", false, "http://127.0.0.1:9/vemona{notice}?seq=1", "load");
        row("notice detail on another host", false, "http://localhost:{port}/vemona{notice}", "load");
        row("notice detail over https", false, "https://{server}/vemona{notice}", "load");
        // The notice fragment counts only as the path on the server, not anywhere else in the URL.
        row("notice fragment in another host's query", false, "http://other.example/?u={notice}", "load");
        // The terms fragment on the notice list is loaded, not taken over; row 151 checks the same
        // the other way round.
        row("terms fragment on the notice list", false, "http://{server}/vemona{terms}", "load");
        row("notice list: about:blank", false, "about:blank", "load");
        row("notice list: an ordinary page", false, "http://{server}/vemona/page/other", "load");
        // A link to call.local with "?=" asks for a call instead of loading.
        row("notice list: phone link", false, "http://call.local/?=15880000", "call");
        // Behind the phone link's "=", a notice fragment neither opens a detail screen nor asks
        // for a call, and it is not loaded either.
        row("notice fragment behind the phone link's =", false, "http://call.local/?={notice}", "refused");
        row("terms detail on the server", true, "http://{server}/vemona{terms}?seq=2", "detail");
        row("terms detail on another port", true, "http://127.0.0.1:9/vemona{terms}", "load");
        row("terms page: about:blank", true, "about:blank", "load");
        row("notice fragment on the terms page", true, "http://{server}/vemona{notice}", "load");
        row("terms page: phone link", true, "http://call.local/?=010-1234-5678", "call");
    }
    void takeOverRules()
    {
        QFETCH(bool, terms);
        QFETCH(QString, url);
        QFETCH(QString, outcome);
        // The body carries work code "Z1" for terms and "93" for the notice list; the detail
        // request must later carry the same code.
        const ui::WebRequest request = makeWebRequestWithURL(
            m_env->service.pageURL(terms ? HiddenKey::TermsPagePath : HiddenKey::NoticeListPagePath),
            m_env->service.client->getURLBodyStringWithWorkCode(terms ? "Z1" : "93", QString()));
        // The static_cast gives both branches of the conditional one pointer type.
        QVTBaseWebViewController* screen =
            terms ? static_cast<QVTBaseWebViewController*>(show(new QVTTermsWebViewController(request)))
                  : show(new QVTNoticeListWebViewController(request, QStringLiteral("공지사항")));
        ui::FakeWebView* web = lastWebView();
        // The screen loaded its page exactly once on appearing, before any navigation is
        // simulated.
        QCOMPARE(web->loads.size(), 1);
        const QUrl link(fillIn(url));
        // Cleared so the timer-restart count below reflects only this navigation.
        m_env->shell.delegate.calls.clear();

        // simulateNavigation returns whether the web view should go on loading, which is true only
        // for "load" rows.
        QCOMPARE(web->simulateNavigation(link), outcome == QLatin1String("load"));
        settle();
        // Every outcome but "call" leaves no popup message.
        QCOMPARE(popupMessage(m_env->shell.lastPopup()),
                 outcome == QLatin1String("call") ? QVTBaseWebViewController::kPhoneQuestionText : QString());
        if (outcome != QLatin1String("detail")) {
            // Only a loading navigation restarts the idle timer.
            QCOMPARE(delegateCalls("reStartCheckAppEnableTimer").size(),
                     outcome == QLatin1String("load") ? 1 : 0);
            // Without a detail outcome nothing is pushed and the tested screen stays on top.
            QCOMPARE(top(), screen);
            return;
        }
        auto* detail = qobject_cast<QVTSubWebViewController*>(top());
        QVERIFY(detail);
        // The sub screen's title depends on which list opened it, not on the link.
        QCOMPARE(detail->lbTitle()->text(),
                 terms ? QStringLiteral("약관 상세보기") : QStringLiteral("공지사항 상세보기"));
        ui::FakeWebView* detailWeb = lastWebView();
        // A detail screen gets its own web view, which loads exactly the tapped link once.
        QVERIFY(detailWeb != web);
        QCOMPARE(detailWeb->loads.size(), 1);
        QCOMPARE(detailWeb->loads.first().url, link);
        // Replaying the detail load against the service shows what the sub screen really sends: a
        // 200 answer for the matching page key, the parent's work code, no data and the current
        // session ID.
        const localservice::RequestLogEntry got = served(detailWeb->loads.first());
        QCOMPARE(got.status, 200);
        QCOMPARE(got.pageKey, terms ? QStringLiteral("termsLinkText") : QStringLiteral("noticeLinkPath"));
        QCOMPARE(got.workCode, terms ? QStringLiteral("Z1") : QStringLiteral("93"));
        QCOMPARE(got.data, QString());
        QCOMPARE(got.sessionId, *Settings::E2ESessionID());

        // Another tap (from the page below) opens another sub screen; the page never navigates.
        QVERIFY(!web->simulateNavigation(link));
        settle();
        // Four controllers: the root, the list or terms screen, the first detail screen and the
        // second one.
        QCOMPARE(m_stack->viewControllers().size(), 4);
        QVERIFY(top() != detail);
        QCOMPARE(web->url(), request.url);
    }

    // What each screen says and shows on appearing, by its class and title, and whether leaving it
    // turns the device to portrait.
    void appearanceAndBack_data()
    {
        QTest::addColumn<QString>("screen");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("shownTitle");
        QTest::addColumn<QString>("spoken");
        // One flag covers both sides: a screen that shows the landscape toast on appearing is also
        // the one that turns to portrait on back.
        QTest::addColumn<bool>("turns"); // toast on appearing, portrait on back
        // An empty expected text means nothing may be spoken.
        const QString none;
        // For the common screen, both the spoken text and whether it turns depend on the exact
        // title, and the spoken text need not equal the title.
        QTest::newRow("common: plan") << "common"
                                      << "서비스 계획보기"
                                      << "서비스 계획보기"
                                      << "써비스 계획보기 입니다." << false;
        QTest::newRow("common: received services") << "common"
                                                   << "서비스 받은 내용보기"
                                                   << "서비스 받은 내용보기"
                                                   << "써비스 받은 내용보기 입니다." << true;
        QTest::newRow("common: care records") << "common"
                                              << "급여제공기록지 보기"
                                              << "급여제공기록지 보기"
                                              << "급여제공기록지 보기 입니다." << true;
        QTest::newRow("common: trainee results") << "common"
                                                 << "치매전문교육 교육생 정보(결과) 조회"
                                                 << "치매전문교육 교육생 정보(결과) 조회"
                                                 << "치매전문교육 교육생 정보 결과 조회 보기 입니다." << true;
        // A trailing blank makes the title unmatched, so the screen speaks nothing and does not
        // turn while still showing the title as given.
        QTest::newRow("common: a title with a blank more") << "common"
                                                           << "서비스 계획보기 "
                                                           << "서비스 계획보기 " << none << false;
        QTest::newRow("agency support") << "agency"
                                        << "계약 및 서비스현황"
                                        << "계약 및 서비스현황" << none << true;
        QTest::newRow("schedule") << "schedule"
                                  << "서비스 계획보기"
                                  << "서비스 계획보기" << none << true;
        QTest::newRow("notice list") << "notice"
                                     << "공지사항"
                                     << "공지사항"
                                     << "공지사항 입니다." << false;
        // The terms screen takes no title and shows its own fixed one.
        QTest::newRow("terms, made without a title") << "terms"
                                                     << ""
                                                     << "이용약관"
                                                     << "이용약관 입니다." << false;
        QTest::newRow("sub page") << "sub"
                                  << "약관 상세보기"
                                  << "약관 상세보기" << none << false;
        // A title this long is meant to take the smaller-font branch below; if it still fits, the
        // other branch is checked instead.
        QTest::newRow("agency support, a page's long title")
            << "agency"
            << "장기요양 급여제공 계약 및 서비스 이용현황 상세 조회 (2026년 상반기)"
            << "장기요양 급여제공 계약 및 서비스 이용현황 상세 조회 (2026년 상반기)" << none << true;
    }
    void appearanceAndBack()
    {
        QFETCH(QString, screen);
        QFETCH(QString, title);
        QFETCH(QString, shownTitle);
        QFETCH(QString, spoken);
        QFETCH(bool, turns);
        // The "81" reply is emptied so the schedule screen's agency request returns an empty list
        // and the screen loads no page or list during this test.
        localservice::WorkCodeReply none;
        none.data = QString();
        m_env->service.service->setWorkCodeReply(QStringLiteral("81"), none);
        // Every screen but the schedule screen gets this same request; the schedule screen builds
        // its own.
        const ui::WebRequest request = makeWebRequestWithURL(pageUrl(HiddenKey::PlanPagePath).toString());
        QVTBaseWebViewController* made = nullptr;
        if (screen == QLatin1String("common"))
            made = new QVTCommonWebViewController(request, title);
        else if (screen == QLatin1String("agency"))
            made = new QVTAgencySupportWebViewController(request, title);
        else if (screen == QLatin1String("schedule"))
            made = new QVTReciverScheduleWebViewController(title);
        else if (screen == QLatin1String("notice"))
            made = new QVTNoticeListWebViewController(request, title);
        else if (screen == QLatin1String("terms"))
            made = new QVTTermsWebViewController(request);
        else
            made = new QVTSubWebViewController(request, title);
        // Cleared before showing, so the speech and toast checks see only what appearing did.
        m_env->shell.delegate.calls.clear();
        show(made);
        QCOMPARE(made->lbTitle()->text(), shownTitle);
        // The title fits its label: a long one is drawn smaller (not below the least size) and,
        // when still too wide, elided; a short one is drawn whole in the bar's font.
        auto* label = qobject_cast<TitleLabel*>(made->lbTitle());
        QVERIFY(label);
        // fittedFont is the font the label really draws with; shownText is the possibly elided
        // text it draws.
        const QFont drawn = label->fittedFont();
        QVERIFY(QFontMetrics(drawn).horizontalAdvance(label->shownText()) <= label->contentsRect().width());
        QVERIFY(drawn.pixelSize() >= TitleLabel::kMinimumPixelSize);
        // When the title fits in the label's own font, nothing may change; otherwise the drawn
        // font must be strictly smaller.
        if (QFontMetrics(label->font()).horizontalAdvance(shownTitle) <= label->contentsRect().width()) {
            QCOMPARE(drawn, label->font());
            QCOMPARE(label->shownText(), shownTitle);
        } else {
            QVERIFY(drawn.pixelSize() < label->font().pixelSize());
        }
        // At most one text is spoken on appearing.
        QCOMPARE(this->spoken(), spoken.isEmpty() ? QStringList() : QStringList{spoken});
        // The toast call must be the only one of its kind, and only turning screens make it.
        QCOMPARE(delegateCalls("showToastView"),
                 turns ? QStringList{QStringLiteral("showToastView 가로보기가 지원되는 화면입니다.")}
                       : QStringList());

        // The back button is found by object name in the screen's view and must be visible.
        auto* back = made->view()->findChild<QPushButton*>(QStringLiteral("btnBack"));
        QVERIFY(back && back->isVisible());
        // Cleared so only back's effect on the control is compared.
        m_env->shell.control->calls.clear();
        back->click();
        settle();
        // Back pops the screen, leaving only the root.
        QCOMPARE(m_stack->viewControllers().size(), 1);
        QCOMPARE(m_env->shell.control->calls, turns ? QStringList{kPortrait} : QStringList());
    }

    // The schedule page waits for the agencies ("81"): one loads at once, two or more are offered
    // and the last agency with the chosen code is taken; a cancel, an empty or unreadable list or a
    // refusal leaves the page empty. The page itself loads without another mobile-data check.
    void scheduleAgencyChoice_data()
    {
        QTest::addColumn<QString>("responseCode");
        QTest::addColumn<QString>("agencies");
        // -1 means no list popup is expected, -2 means the list is cancelled, and any other value
        // is the row picked before confirming.
        QTest::addColumn<int>("choice");   // row chosen in the list; -1: no list; -2: "취소"
        QTest::addColumn<QString>("sent"); // the page's D; empty: no page
        // Today's date string is the third field of the page's data, so the expected values are
        // built at run time.
        const QString today = QVTExtensions::todayString();
        // A single agency loads at once, sending its first two fields and today's date, each
        // followed by "^".
        QTest::newRow("one agency") << "00"
                                    << "AE1^G1^첫기관" << -1 << QStringLiteral("AE1^G1^%1^").arg(today);
        QTest::newRow("two, the second")
            << "00"
            << "AE1^G1^첫기관|AE2^G2^둘째기관" << 1 << QStringLiteral("AE2^G2^%1^").arg(today);
        // Rows 0 and 1 share code G1, and picking row 0 sends AE3, the later one with that code.
        QTest::newRow("same code twice: the last") << "00"
                                                   << "AE1^G1^첫기관|AE3^G1^셋째기관|AE2^G2^둘째기관" << 0
                                                   << QStringLiteral("AE3^G1^%1^").arg(today);
        QTest::newRow("two, cancelled") << "00"
                                        << "AE1^G1^첫기관|AE2^G2^둘째기관" << -2 << QString();
        QTest::newRow("empty list") << "00"
                                    << "" << -1 << QString();
        // Two fields only, so the entry cannot be read and no page loads.
        QTest::newRow("unreadable list") << "00"
                                         << "AE1^G1" << -1 << QString();
        // Any response code other than "00" here counts as a refusal and leaves the page empty.
        QTest::newRow("refused") << "E9"
                                 << "AE1^G1^첫기관" << -1 << QString();
    }
    void scheduleAgencyChoice()
    {
        QFETCH(QString, responseCode);
        QFETCH(QString, agencies);
        QFETCH(int, choice);
        QFETCH(QString, sent);
        localservice::WorkCodeReply reply;
        reply.responseCode = responseCode;
        reply.data = agencies;
        reply.delayMs = 300; // the reply comes after the checks of the waiting state below
        m_env->service.service->setWorkCodeReply(QStringLiteral("81"), reply);
        // Only requests from this screen appear in the log checked below.
        m_env->service.service->clearRequestLog();
        auto* screen = show(new QVTReciverScheduleWebViewController(QStringLiteral("서비스 계획보기")));
        // The agency request went out on the mobile network; the page does not ask again.
        m_env->service.reachability->setKind(NetworkKind::WiFi);
        ui::FakeWebView* web = lastWebView();
        // No page load starts before the agency reply arrives.
        QVERIFY(web->loads.isEmpty());
        // The request's activity indicator stays until its reply has been handled.
        QVERIFY(m_env->shell.window->viewWithTag(QVTActivityIndicator::kBackdropTag));
        // Waits up to 10 seconds for the delayed reply to be handled and the indicator's backdrop
        // to go.
        QVERIFY(QTest::qWaitFor(
            [&] { return !m_env->shell.window->viewWithTag(QVTActivityIndicator::kBackdropTag); }, 10000));
        settle();
        const auto log = m_env->service.service->requestLog();
        // The only logged request is "81" with empty data; web view loads never reach the service
        // until served replays them.
        QCOMPARE(log.size(), 1);
        QCOMPARE(log.first().workCode, QStringLiteral("81"));
        QCOMPARE(log.first().data, QString());
        if (choice != -1) {
            // With a list expected, the popup must show the agency title and message, and the
            // prompt is spoken.
            QVERIFY(QTest::qWaitFor([&] { return m_env->shell.lastPopup() != nullptr; }, 10000));
            QCOMPARE(m_env->shell.lastPopup()->title(), QVTReciverScheduleWebViewController::kAgencyTitle);
            QCOMPARE(popupMessage(m_env->shell.lastPopup()),
                     QVTReciverScheduleWebViewController::kAgencyMessage);
            QCOMPARE(spoken(), QStringList{QStringLiteral("재가기관을 선택하세요.")});
            if (choice >= 0) {
                // The row button is clicked, then the popup's button 1 confirms; button 0 is the
                // cancel for -2.
                screen->selectRowButtons().at(choice)->click();
                press(m_env->shell.lastPopup(), 1);
            } else {
                press(m_env->shell.lastPopup(), 0);
            }
        }
        // Settling first makes sure a late page load would still be seen.
        if (sent.isEmpty()) {
            settle();
            QVERIFY(web->loads.isEmpty());
            return;
        }
        QVERIFY(QTest::qWaitFor([&] { return !web->loads.isEmpty(); }, 10000));
        QCOMPARE(web->loads.size(), 1);
        // Exactly one load of the schedule page, replayed to check it goes out as "77" with the
        // chosen agency's fields in its data.
        QCOMPARE(web->loads.first().url, pageUrl(HiddenKey::SchedulePagePath));
        const localservice::RequestLogEntry got = served(web->loads.first());
        QCOMPARE(got.status, 200);
        QCOMPARE(got.pageKey, QStringLiteral("schedulePagePath"));
        QCOMPARE(got.workCode, QStringLiteral("77"));
        QCOMPARE(got.data, sent);
    }

    void scheduleWithoutReply()
    {
        // The service drops every connection, so the agency request never gets a reply.
        m_env->service.service->setFault(localservice::Fault::DropConnection);
        show(new QVTReciverScheduleWebViewController(QStringLiteral("서비스 계획보기")));
        // Up to 15 seconds, allowing the request's own failure to surface as a popup.
        QVERIFY(QTest::qWaitFor([&] { return m_env->shell.lastPopup() != nullptr; }, 15000));
        settle();
        // One alert: the common step's connection alert.
        QCOMPARE(m_env->shell.popups().size(), 1);
        QCOMPARE(m_env->shell.lastPopup()->title(), QVTBaseViewController::kAlertTitle);
        QCOMPARE(popupMessage(m_env->shell.lastPopup()), QVTBaseViewController::kConnectionFailureText);
        QVERIFY(lastWebView()->loads.isEmpty());
    }

    // The public page: GET without the app's body, also off the mobile network; every navigation
    // is allowed and does not touch the idle timer; the finished page gets its three scripts in
    // order; "이전" goes back while the page has history, then closes the screen.
    void publicPage()
    {
        // Set before creating the screen, so the load below happens off the mobile network.
        m_env->service.reachability->setKind(NetworkKind::WiFi);
        const QString address =
            QStringLiteral("http://%1/public/agencySearch").arg(m_env->service.serverIP());
        auto* page = new SecondViewController(address);
        m_env->shell.delegate.calls.clear();
        m_stack->viewControllers().first()->present(page, false);
        settle();
        ui::FakeWebView* web = lastWebView();
        // The screen's own web view is the one just created.
        QCOMPARE(page->mainWebView(), web);
        QCOMPARE(web->loads.size(), 1);
        // A GET with no body, which the service still answers with the public page.
        QCOMPARE(web->loads.first().method, QByteArray("GET"));
        QVERIFY(web->loads.first().body.isEmpty());
        const localservice::RequestLogEntry got = served(web->loads.first());
        QCOMPARE(got.status, 200);
        QCOMPARE(got.pageKey, QStringLiteral("publicPage"));

        // Every one of these is allowed, the phone link and app-scheme link included, and none
        // raises a popup.
        for (const char* url : {"http://call.local/?=15880000", "about:blank", "vemo://?result=00%5Ey",
                                "http://elsewhere.example/page"})
            QVERIFY(web->simulateNavigation(QUrl(QString::fromLatin1(url))));
        QVERIFY(m_env->shell.popups().isEmpty());
        web->simulateStarted();
        // The indicator animates from the page's start until it finishes.
        QVERIFY(page->webIndicator()->isAnimating());
        web->simulateFinished();
        // On finishing, the scripts are run exactly as listed and in that order, the first being a
        // javascript: URL.
        QCOMPARE(web->scripts, SecondViewController::kFinishScripts);
        QVERIFY(web->scripts.first().startsWith(QLatin1String("javascript:")));
        QVERIFY(!page->webIndicator()->isAnimating());
        // A load failure shows no alert, and no navigation or event here restarted the idle timer.
        web->simulateFailed(-2, QStringLiteral("no route"));
        settle();
        QVERIFY(m_env->shell.popups().isEmpty());
        QVERIFY(delegateCalls("reStartCheckAppEnableTimer").isEmpty());

        // One page of history: the first "이전" goes back inside the web view and the screen stays
        // presented.
        web->backPages = 1;
        page->prevButton()->click();
        settle();
        QCOMPARE(web->backs, 1);
        QCOMPARE(m_stack->presentedViewController(), page);
        const QPointer<ui::FakeWebView> webAfter(web); // the dismissed screen may take its web view along
        // With no history left, the second "이전" dismisses the screen without another back.
        page->prevButton()->click();
        settle();
        QVERIFY(!webAfter || webAfter->backs == 1);
        QVERIFY(!m_stack->presentedViewController());
    }
};

// Runs every private slot as a test, with init before and cleanup after each one.
QTEST_MAIN(TestSecondaryWebScreens)
#include "tst_secondary_web_screens.moc"
