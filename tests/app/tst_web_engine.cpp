// The web screens on the real web engine: the module the app loads for its first web view, the
// terms page posted (with its form body) to the in-process stand-in, the page's own script
// answering through the app URL "vemo://?result=...", frames from other hosts never requested (a
// click on their link to the app URL answers nothing), the public page's scripts and history, and
// a refused connection reaching the screen's failure alert, and a notice's "목록" link in the
// screen the notice list opens it in. Runs offscreen, with the engine's GPU use and
// sandbox switched off (see initMain()). Waits only on the engine's signals and the screens' state, with a
// generous bound for slow (sanitizer) builds.
#include "app/support/AppTestKit.h"
#include "ui/support/ShellTestKit.h"
#include "ui/support/UiLogCapture.h"

#include "model/Settings.h"
#include "platform/ui/LazyWebViewFactory.h"
#include "platform/ui/NavigationController.h"
#include "ui/QVTPlaceholderViewController.h"
#include "ui/QVTScreenFactory.h"
#include "ui/QVTTermsAgreeWebViewController.h"
#include "ui/WebRequestFactory.h"
#include "visit/QVTNoticeListWebViewController.h"
#include "visit/QVTSubWebViewController.h"
#include "visit/SecondViewController.h"

#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QtTest>

using namespace hc;

namespace {
// An upper bound only: the engine's first page (its render process starting) takes a second or
// two here, many more under the sanitizers.
constexpr int kEngineTimeoutMs = 120000;

// Runs a script in the page and waits for its result.
QVariant runScript(ui::WebView* web, const QString& script)
{
    bool done = false;
    QVariant value;
    web->runScript(script, [&](const QVariant& result) {
        value = result;
        done = true;
    });
    if (!QTest::qWaitFor([&] { return done; }, kEngineTimeoutMs))
        qWarning("script did not answer: %s", qPrintable(script));
    return value;
}

// A small web server of the test's own on a free port of one address: answers each request (a
// POST's body read first) with the page or the redirect set for its path, 404 for any other, and
// records the paths asked, one entry a request.
class PageServer : public QObject
{
public:
    explicit PageServer(const QHostAddress& address = QHostAddress(QHostAddress::LocalHost))
    {
        connect(&m_server, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket* client = m_server.nextPendingConnection())
                serve(client);
        });
        if (!m_server.listen(address))
            qFatal("page server: %s", qPrintable(m_server.errorString()));
    }
    // "<address>:<port>", as the server address of the app's settings.
    QString hostAndPort() const
    {
        return QStringLiteral("%1:%2").arg(m_server.serverAddress().toString()).arg(m_server.serverPort());
    }
    QString url(const QString& path) const { return QStringLiteral("http://%1%2").arg(hostAndPort(), path); }
    void setPage(const QString& path, const QString& html)
    {
        m_answers[path] = {"200 OK", html.toUtf8(), {}};
    }
    void setRedirect(const QString& path, const QString& location)
    {
        m_answers[path] = {"302 Found", QByteArray(), location.toUtf8()};
    }
    QStringList asked;

private:
    struct Answer
    {
        QByteArray status;
        QByteArray body;
        QByteArray location;
    };

    void serve(QTcpSocket* client)
    {
        auto pending = std::make_shared<QByteArray>();
        connect(client, &QTcpSocket::disconnected, client, &QObject::deleteLater);
        connect(client, &QTcpSocket::readyRead, client, [this, client, pending] {
            pending->append(client->readAll());
            const qsizetype end = pending->indexOf("\r\n\r\n");
            if (end < 0)
                return;
            const QByteArray head = pending->left(end);
            const qsizetype at = head.toLower().indexOf("\ncontent-length:");
            const qsizetype length =
                at < 0 ? 0 : head.mid(at + 16, head.indexOf('\r', at + 1) - at - 16).trimmed().toLongLong();
            if (pending->size() < end + 4 + length)
                return;
            const QString path = QString::fromLatin1(head.split(' ').value(1));
            asked.append(path);
            const Answer answer = m_answers.value(path, {"404 Not Found", QByteArray(), QByteArray()});
            QByteArray reply = "HTTP/1.1 " + answer.status + "\r\nContent-Type: text/html; charset=utf-8\r\n";
            if (!answer.location.isEmpty())
                reply += "Location: " + answer.location + "\r\n";
            reply +=
                "Content-Length: " + QByteArray::number(answer.body.size()) + "\r\nConnection: close\r\n\r\n";
            client->write(reply + answer.body);
            client->disconnectFromHost();
        });
    }

    QTcpServer m_server;
    QHash<QString, Answer> m_answers;
};

// Clicks the page at (x, y), fractions of the view's width and height.
void clickPage(ui::WebView* web, double x, double y)
{
    QWidget* target = web->widget()->focusProxy() ? web->widget()->focusProxy() : web->widget();
    const QPoint at(int(target->width() * x), int(target->height() * y));
    QTest::mouseClick(target, Qt::LeftButton, Qt::NoModifier, at);
}
} // namespace

class TestWebEngine : public QObject
{
    Q_OBJECT

    std::unique_ptr<test::ShellFixture> m_shell;
    std::unique_ptr<test::ServiceFixture> m_service;
    QPointer<ui::NavigationController> m_stack;
    QPointer<QVTTermsAgreeWebViewController> m_page;
    std::unique_ptr<QSignalSpy> m_finished;
    std::unique_ptr<QSignalSpy> m_failed;

    // Shows the terms page for a request to url (the stand-in's terms page unless given), with
    // spies on its web view from before the engine could answer.
    bool showTermsPage(const QString& url = QString())
    {
        const QByteArray body =
            m_service->client->getURLBodyStringWithWorkCode(QStringLiteral("Z2"), QString());
        const QString address = url.isEmpty() ? m_service->pageURL(HiddenKey::TermsPagePath) : url;
        m_page = new QVTTermsAgreeWebViewController(makeWebRequestWithURL(address, body),
                                                    QStringLiteral("약관 동의"));
        m_stack = new ui::NavigationController(m_page);
        m_shell->window->setRootViewController(m_stack); // builds the view: the load starts
        ui::WebView* web = m_page->webView();
        if (!web)
            return false;
        m_finished = std::make_unique<QSignalSpy>(web, &ui::WebView::loadFinished);
        m_failed = std::make_unique<QSignalSpy>(web, &ui::WebView::loadFailed);
        m_shell->window->makeKeyAndVisible();
        return true;
    }

    // Shows the stand-in's terms page as the login screen opens it for a login that has not agreed
    // (the agreement form) and waits until it has loaded.
    void showLoadedTermsPage()
    {
        QVERIFY(m_service->setUpSession());
        QVERIFY(m_service->logIn(QStringLiteral("01088889999"), QStringLiteral("620481")));
        QVERIFY(showTermsPage());
        QTRY_VERIFY_WITH_TIMEOUT(!m_finished->isEmpty() || !m_failed->isEmpty(), kEngineTimeoutMs);
        QVERIFY2(m_failed->isEmpty(),
                 m_failed->isEmpty() ? "" : qPrintable(m_failed->first().value(1).toString()));
    }

    // Ticks the page's check boxes and presses 확인, which runs the page's set_param().
    void tickAndConfirm(const QStringList& ticked)
    {
        ui::WebView* web = m_page->webView();
        for (const QString& box : ticked) {
            const QString script = QStringLiteral("document.getElementById('%1').checked = true").arg(box);
            QCOMPARE(runScript(web, script).toBool(), true);
        }
        m_page->confirmButton()->click();
    }

public:
    // Before the application object exists: the engine shares OpenGL contexts with the widgets,
    // draws without a GPU, and runs without its sandbox (which cannot start as root, as in CI
    // containers; the test loads only the stand-in's pages).
    static void initMain()
    {
        QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
        if (!qEnvironmentVariableIsSet("QTWEBENGINE_DISABLE_SANDBOX"))
            qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
        QByteArray flags = qgetenv("QTWEBENGINE_CHROMIUM_FLAGS");
        if (!flags.contains("--disable-gpu"))
            flags += " --disable-gpu";
        qputenv("QTWEBENGINE_CHROMIUM_FLAGS", flags.trimmed());
    }

private Q_SLOTS:
    void init()
    {
        m_shell = std::make_unique<test::ShellFixture>();
        ui::Services::setWebViews(
            std::make_unique<ui::LazyWebViewFactory>(QStringLiteral(HC_WEBENGINE_MODULE_DIR)));
        m_service = std::make_unique<test::ServiceFixture>();
        QVTScreenFactory::reset();
    }
    void cleanup()
    {
        m_finished.reset();
        m_failed.reset();
        delete m_stack.data();
        test::settle();
        m_service.reset();
        m_shell.reset();
        QVTScreenFactory::reset();
    }

    void termsPageAnswersThroughTheAppUrl_data()
    {
        QTest::addColumn<QStringList>("ticked"); // the page's check boxes ticked before 확인
        QTest::addColumn<QString>("agree");      // the signature screen's "agree"; "-" none pushed
        QTest::addColumn<QString>("message");    // the alert; "" none
        QTest::newRow("agreed, optional yes") << QStringList{"read", "service", "privacy", "optional"} << "Y"
                                              << "";
        QTest::newRow("agreed, optional no") << QStringList{"read", "service", "privacy"} << "N"
                                             << "";
        QTest::newRow("required term missing") << QStringList{"read", "service", "optional"} << "-"
                                               << QVTTermsAgreeWebViewController::kRequiredTermsText;
        QTest::newRow("terms not read")
            << QStringList{"service", "privacy"} << "-" << QVTTermsAgreeWebViewController::kReadTermsText;
    }
    void termsPageAnswersThroughTheAppUrl()
    {
        QFETCH(QStringList, ticked);
        QFETCH(QString, agree);
        QFETCH(QString, message);
        showLoadedTermsPage();
        if (QTest::currentTestFailed())
            return;
        ui::WebView* web = m_page->webView();
        // The engine's own view, not an inert stand-in.
        QCOMPARE(web->metaObject()->className(), "hc::ui::QtWebView");

        // The engine posted the screen's body: the stand-in read the header and the session id.
        // (The engine may ask for more afterwards, such as the site's icon.)
        QList<localservice::RequestLogEntry> pages = m_service->service->requestLog();
        pages.removeIf([](const localservice::RequestLogEntry& entry) { return entry.pageKey.isEmpty(); });
        QCOMPARE(pages.size(), 1);
        QCOMPARE(pages.first().method, QStringLiteral("POST"));
        QCOMPARE(pages.first().pageKey, QStringLiteral("termsPagePath"));
        QCOMPARE(pages.first().workCode, QStringLiteral("Z2"));
        QCOMPARE(pages.first().headerResult, 0);
        QCOMPARE(pages.first().sessionId, *Settings::E2ESessionID());
        QCOMPARE(web->url().toString(), m_service->pageURL(HiddenKey::TermsPagePath));
        QCOMPARE(runScript(web, QStringLiteral("document.title")).toString(),
                 QStringLiteral("이용약관 동의"));

        const int popups = m_shell->popups().size();
        tickAndConfirm(ticked);
        if (QTest::currentTestFailed())
            return;
        if (agree == QLatin1String("-")) {
            QTRY_COMPARE_WITH_TIMEOUT(m_shell->popups().size(), popups + 1, kEngineTimeoutMs);
            QCOMPARE(test::popupMessage(m_shell->lastPopup()), message);
            QCOMPARE(m_stack->viewControllers().size(), 1);
        } else {
            QTRY_COMPARE_WITH_TIMEOUT(m_stack->viewControllers().size(), 2, kEngineTimeoutMs);
            auto* signature = QVTPlaceholderViewController::as(m_stack->topViewController(),
                                                               QStringLiteral("QVTSignatureViewController"));
            QVERIFY(signature);
            QCOMPARE(signature->parameters().value(QStringLiteral("signType")).toInt(), 900000);
            QCOMPARE(signature->parameters().value(QStringLiteral("paramDic")).toMap(),
                     (QVariantMap{{QStringLiteral("agree"), agree}}));
            QCOMPARE(m_shell->popups().size(), popups);
        }
        // The app URL was refused, never loaded: the terms page is still the one showing.
        QCOMPARE(web->url().toString(), m_service->pageURL(HiddenKey::TermsPagePath));
    }

    // A sub-frame of the terms page answering through the app URL (by its address, or by a script
    // of its own) is refused and logged: no signature screen, no alert. The page's own answer, from
    // its main frame, still goes through afterwards.
    void subFrameAnswerChangesNothing_data()
    {
        QTest::addColumn<QString>("frame"); // a script that adds the sub-frame to the page
        QTest::newRow("frame address")
            << QStringLiteral("var f = document.createElement('iframe'); f.src = 'vemo://?result=00%5EY';"
                              " document.body.appendChild(f); true");
        QTest::newRow("frame script")
            << QStringLiteral("var f = document.createElement('iframe');"
                              " f.srcdoc = '<script>location.href = \"vemo://?result=00%5EY\"</' + 'script>';"
                              " document.body.appendChild(f); true");
    }
    void subFrameAnswerChangesNothing()
    {
        QFETCH(QString, frame);
        showLoadedTermsPage();
        if (QTest::currentTestFailed())
            return;
        ui::WebView* web = m_page->webView();
        const int popups = m_shell->popups().size();
        {
            test::UiLogCapture log;
            QCOMPARE(runScript(web, frame).toBool(), true);
            // Until the rule has refused it, or (a fault) the answer was taken.
            QTRY_VERIFY_WITH_TIMEOUT(
                log.text().contains(QStringLiteral("app URL from a sub-frame refused")) ||
                    m_stack->viewControllers().size() != 1 || m_shell->popups().size() != popups,
                kEngineTimeoutMs);
            QVERIFY2(!log.text().contains(QStringLiteral("terms answer")), qPrintable(log.text()));
        }
        test::settle();
        QCOMPARE(m_stack->viewControllers().size(), 1);
        QCOMPARE(m_shell->popups().size(), popups);
        QCOMPARE(web->url().toString(), m_service->pageURL(HiddenKey::TermsPagePath));

        tickAndConfirm({"read", "service", "privacy"});
        if (QTest::currentTestFailed())
            return;
        QTRY_COMPARE_WITH_TIMEOUT(m_stack->viewControllers().size(), 2, kEngineTimeoutMs);
        auto* signature = QVTPlaceholderViewController::as(m_stack->topViewController(),
                                                           QStringLiteral("QVTSignatureViewController"));
        QVERIFY(signature);
        QCOMPARE(signature->parameters().value(QStringLiteral("paramDic")).toMap(),
                 (QVariantMap{{QStringLiteral("agree"), QStringLiteral("N")}}));
    }

    // A frame of the terms page (on the service's host) from another host, by address or by port,
    // or sent on by the service's host to another, or an object holding such a page, is never
    // requested: its link to the app URL (target "_top", filling the frame), clicked, answers
    // nothing, one line logs the refusal, and while the page holds that frame even the page's own
    // answer is refused; the next page of the service answers again. A frame from the service's
    // own host answers like the page itself.
    void framesFromOtherHostsAnswerNothing_data()
    {
        QTest::addColumn<QString>("frame");   // where the frame comes from
        QTest::addColumn<QString>("element"); // the page's element holding it
        QTest::newRow("the service's host") << "service"
                                            << "iframe";
        QTest::newRow("another port") << "port"
                                      << "iframe";
        QTest::newRow("another address") << "address"
                                         << "iframe";
        QTest::newRow("sent on to another host") << "redirect"
                                                 << "iframe";
        QTest::newRow("an object from another port") << "port"
                                                     << "object";
    }
    void framesFromOtherHostsAnswerNothing()
    {
        QFETCH(QString, frame);
        QFETCH(QString, element);
        const QString answerLink = QStringLiteral("vemo://?result=00%5EY");
        const QString linkPage =
            QStringLiteral(
                "<!DOCTYPE html><html><body style='margin:0'><a target='_top' href='%1' style='display:block;"
                "width:100vw;height:100vh'>동의</a></body></html>")
                .arg(answerLink);
        PageServer service;
        // A second loopback address of this run's own, or another port of the service's address.
        PageServer other(frame == QLatin1String("address")
                             ? localservice::ListenSpec::processLoopbackAddress(61)
                             : QHostAddress(QHostAddress::LocalHost));
        other.setPage(QStringLiteral("/frame"), linkPage);
        service.setPage(QStringLiteral("/vemona/page/frame"), linkPage);
        service.setRedirect(QStringLiteral("/vemona/page/away"), other.url(QStringLiteral("/frame")));
        const QString frameURL =
            frame == QLatin1String("service")    ? service.url(QStringLiteral("/vemona/page/frame"))
            : frame == QLatin1String("redirect") ? service.url(QStringLiteral("/vemona/page/away"))
                                                 : other.url(QStringLiteral("/frame"));
        // The frame over the top half; below it a part of the page that tells it was clicked.
        service.setPage(
            QStringLiteral("/vemona/page/framed"),
            QStringLiteral("<!DOCTYPE html><html><head><title>framed</title></head>"
                           "<body style='margin:0'><%2 %3='%1' style='position:absolute;"
                           "left:0;top:0;width:100%;height:50%;border:0'></%2>"
                           "<div style='position:absolute;left:0;top:50%;width:100%;height:50%'"
                           " onclick='window.clicks = (window.clicks || 0) + 1'>"
                           "</div></body></html>")
                .arg(frameURL, element,
                     element == QLatin1String("object") ? QStringLiteral("data") : QStringLiteral("src")));
        service.setPage(QStringLiteral("/vemona/page/plain"),
                        QStringLiteral("<!DOCTYPE html><html><body>약관</body></html>"));
        m_service->appInfo->setServerIP(service.hostAndPort());

        test::UiLogCapture log;
        QVERIFY(showTermsPage(service.url(QStringLiteral("/vemona/page/framed"))));
        QTRY_VERIFY_WITH_TIMEOUT(!m_finished->isEmpty() || !m_failed->isEmpty(), kEngineTimeoutMs);
        QVERIFY(m_failed->isEmpty());
        ui::WebView* web = m_page->webView();
        // Clicks below the frame until the page reads them (the page is drawn and takes input),
        // then once on the frame's link, then below again: by that answer the link's is in (or the
        // link answered, and a screen covers the page).
        const auto clickBelow = [&](int clicks) {
            return QTest::qWaitFor(
                [&] {
                    if (m_stack->viewControllers().size() != 1 ||
                        runScript(web, QStringLiteral("window.clicks || 0")).toInt() >= clicks)
                        return true;
                    clickPage(web, 0.5, 0.75);
                    return false;
                },
                kEngineTimeoutMs);
        };
        QVERIFY(clickBelow(1));
        const int clicksBefore = runScript(web, QStringLiteral("window.clicks")).toInt();
        clickPage(web, 0.5, 0.25);
        QVERIFY(clickBelow(clicksBefore + 1));
        if (frame == QLatin1String("service")) {
            QTRY_COMPARE_WITH_TIMEOUT(m_stack->viewControllers().size(), 2, kEngineTimeoutMs);
            QVERIFY(service.asked.contains(QStringLiteral("/vemona/page/frame")));
            QVERIFY2(!log.text().contains(QStringLiteral("refused")), qPrintable(log.text()));
            return;
        }
        test::settle();
        QCOMPARE(m_stack->viewControllers().size(), 1);
        QCOMPARE(other.asked, QStringList());
        const QString refusal =
            QStringLiteral("frame from another host refused: http://%1").arg(other.hostAndPort());
        QCOMPARE(log.lines().filter(QStringLiteral("frame from another host refused")), QStringList{refusal});

        // The page's own answer, while it holds the refused frame: refused.
        QCOMPARE(runScript(web, QStringLiteral("location.href = '%1'; true").arg(answerLink)).toBool(), true);
        QTRY_VERIFY_WITH_TIMEOUT(
            log.text().contains(QStringLiteral("app URL refused: the page holds a refused frame")),
            kEngineTimeoutMs);
        test::settle();
        QCOMPARE(m_stack->viewControllers().size(), 1);

        // The service's next page answers.
        ui::WebRequest next;
        next.url = QUrl(service.url(QStringLiteral("/vemona/page/plain")));
        const qsizetype finished = m_finished->size();
        web->load(next);
        QTRY_VERIFY_WITH_TIMEOUT(m_finished->size() > finished, kEngineTimeoutMs);
        QCOMPARE(runScript(web, QStringLiteral("location.href = '%1'; true").arg(answerLink)).toBool(), true);
        QTRY_COMPARE_WITH_TIMEOUT(m_stack->viewControllers().size(), 2, kEngineTimeoutMs);
        auto* signature = QVTPlaceholderViewController::as(m_stack->topViewController(),
                                                           QStringLiteral("QVTSignatureViewController"));
        QVERIFY(signature);
        QCOMPARE(signature->parameters().value(QStringLiteral("paramDic")).toMap(),
                 (QVariantMap{{QStringLiteral("agree"), QStringLiteral("Y")}}));
        QCOMPARE(other.asked, QStringList());
    }

    // The plain public-page screen: a GET of the stand-in's public page, the three scripts run
    // verbatim (two begin with "javascript:", a label to the engine) hide the menu and back
    // elements and centre the heading; on a page without them they change nothing; "이전" goes
    // back in the page history, then closes the screen.
    void publicPageScriptsAndHistory()
    {
        const QString address = QStringLiteral("http://%1/public/agencySearch").arg(m_service->serverIP());
        auto* root = new QVTPlaceholderViewController(QStringLiteral("QVTMainMenuViewController"), QString());
        m_stack = new ui::NavigationController(root);
        m_shell->window->setRootViewController(m_stack);
        m_shell->window->makeKeyAndVisible();
        QPointer<SecondViewController> page = new SecondViewController(address);
        root->present(page, false);
        ui::WebView* web = page->mainWebView();
        QVERIFY(web);
        QCOMPARE(web->metaObject()->className(), "hc::ui::QtWebView");
        m_finished = std::make_unique<QSignalSpy>(web, &ui::WebView::loadFinished);
        QSignalSpy* finished = m_finished.get();
        QTRY_VERIFY_WITH_TIMEOUT(!finished->isEmpty(), kEngineTimeoutMs);
        QList<localservice::RequestLogEntry> pages = m_service->service->requestLog();
        pages.removeIf([](const localservice::RequestLogEntry& entry) { return entry.pageKey.isEmpty(); });
        QCOMPARE(pages.size(), 1);
        QCOMPARE(pages.first().method, QStringLiteral("GET"));
        QCOMPARE(pages.first().pageKey, QStringLiteral("publicPage"));
        const QString styles =
            QStringLiteral("[getComputedStyle(document.getElementsByClassName('all_menu')[0]).display,"
                           " getComputedStyle(document.getElementsByClassName('back')[0]).display,"
                           " document.getElementsByTagName('h1')[0].style.textAlign].join(',')");
        QCOMPARE(runScript(web, styles).toString(), QStringLiteral("none,none,center"));

        // Another page (no such elements there; loaded by the app: the engine skips, going back,
        // a page that a script left without the user's gesture), then back, then closed.
        const QString other = m_service->pageURL(HiddenKey::TermsLinkText);
        ui::WebRequest next;
        next.url = QUrl(other);
        web->load(next);
        QTRY_COMPARE_WITH_TIMEOUT(finished->size(), 2, kEngineTimeoutMs);
        QCOMPARE(web->url().toString(), other);
        QCOMPARE(runScript(web, QStringLiteral("document.getElementsByTagName('h1')[0].style.textAlign"))
                     .toString(),
                 QStringLiteral("center"));
        QVERIFY(web->canGoBack());
        page->prevButton()->click();
        QTRY_COMPARE_WITH_TIMEOUT(web->url().toString(), address, kEngineTimeoutMs);
        QVERIFY(m_shell->popups().isEmpty());
        QTRY_VERIFY_WITH_TIMEOUT(!web->canGoBack(), kEngineTimeoutMs);
        m_finished.reset();
        page->prevButton()->click();
        QTRY_VERIFY_WITH_TIMEOUT(!m_stack->presentedViewController(), kEngineTimeoutMs);
    }

    // The notice list opens a notice in a screen of its own (a POST of the detail link with the
    // body of "93"), whose back button returns to the list: there the notice offers no "목록" that
    // would load the list inside the notice's screen. Followed within one view from the list, the
    // notice's "목록" goes back to the list.
    void noticeListLinkGoesBackToTheList()
    {
        QVERIFY(m_service->setUpSession());
        const QByteArray body =
            m_service->client->getURLBodyStringWithWorkCode(QStringLiteral("93"), QString());
        const QString detail = m_service->pageURL(HiddenKey::NoticeLinkPath) + QStringLiteral("?seq=1");
        auto* screen = new QVTSubWebViewController(makeWebRequestWithURL(detail, body),
                                                   QVTNoticeListWebViewController::kDetailTitle);
        m_stack = new ui::NavigationController(screen);
        m_shell->window->setRootViewController(m_stack);
        ui::WebView* web = screen->webView();
        QVERIFY(web);
        m_finished = std::make_unique<QSignalSpy>(web, &ui::WebView::loadFinished);
        QSignalSpy* finished = m_finished.get();
        m_shell->window->makeKeyAndVisible();
        QTRY_COMPARE_WITH_TIMEOUT(finished->size(), 1, kEngineTimeoutMs);
        const QString toList = QStringLiteral("String(document.querySelector('p.to-list').hidden)");
        QCOMPARE(runScript(web, toList).toString(), QStringLiteral("true"));

        // Within one view: the list, a notice of it, then "목록" back to the list.
        const QString list = QStringLiteral("http://%1/vemona").arg(m_service->serverIP()) +
                             HiddenConfig::current()
                                 ->value(HiddenKey::NoticeListPagePath)
                                 .arg(QStringLiteral("01012345678"), QStringLiteral("1"));
        QCOMPARE(runScript(web, QStringLiteral("location.href = '%1'; true").arg(list)).toBool(), true);
        QTRY_COMPARE_WITH_TIMEOUT(finished->size(), 2, kEngineTimeoutMs);
        QCOMPARE(runScript(web, QStringLiteral("document.querySelector('a[href*=\"seq=1\"]').click(); true"))
                     .toBool(),
                 true);
        QTRY_COMPARE_WITH_TIMEOUT(finished->size(), 3, kEngineTimeoutMs);
        QVERIFY(web->url().toString() != QUrl(list).toString());
        QCOMPARE(runScript(web, toList).toString(), QStringLiteral("false"));
        QCOMPARE(
            runScript(web, QStringLiteral("document.querySelector('p.to-list a').click(); true")).toBool(),
            true);
        QTRY_COMPARE_WITH_TIMEOUT(web->url().toString(), QUrl(list).toString(), kEngineTimeoutMs);
        QCOMPARE(m_stack->viewControllers().size(), 1);
    }

    void refusedConnectionShowsTheConnectionAlert()
    {
        // A loopback port that was free a moment ago: nothing listens on it.
        QTcpServer probe;
        QVERIFY(probe.listen(QHostAddress::LocalHost));
        const quint16 closedPort = probe.serverPort();
        probe.close();
        QVERIFY(showTermsPage(QStringLiteral("http://127.0.0.1:%1/vemona/page/terms").arg(closedPort)));
        QTRY_VERIFY_WITH_TIMEOUT(!m_failed->isEmpty(), kEngineTimeoutMs);
        QVERIFY(m_failed->first().value(0).toInt() != ui::WebView::kCancelled);
        QTRY_VERIFY_WITH_TIMEOUT(m_shell->lastPopup(), kEngineTimeoutMs);
        QCOMPARE(test::popupMessage(m_shell->lastPopup()), QVTBaseViewController::kConnectionFailureText);
        QCOMPARE(m_shell->lastPopup()->buttonTitles(), (QStringList{"닫기", "안내"}));
        // The alert is the only word on it: the engine puts no error page of its own (in English)
        // behind it.
        QCOMPARE(runScript(m_page->webView(),
                           QStringLiteral("document.body ? document.body.innerText.trim() : ''"))
                     .toString(),
                 QString());
    }
};

QTEST_MAIN(TestWebEngine)
#include "tst_web_engine.moc"
