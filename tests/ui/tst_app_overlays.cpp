// Toasts, the emergency notice and spoken guidance, with the time scale at 0 and fake services.
#include "ui/support/ShellTestKit.h"

#include "model/Settings.h"
#include "ui/DimmedView.h"
#include "ui/EmergencyNotice.h"
#include "ui/SpeechGuide.h"
#include "ui/ToastPresenter.h"

#include <QLabel>
#include <QScopeGuard>
#include <QtTest>

using namespace hc;
using hc::test::settle;

class TestAppOverlays : public QObject
{
    Q_OBJECT
private:
    // Owned per test: init builds a fresh fixture and cleanup drops it, so no window, fake service
    // or recorded call carries over between rows.
    std::unique_ptr<test::ShellFixture> m_fx;

    // Passed to EmergencyNotice as its body builder so the posted body can be compared as plain
    // text. For example, work code "00" and data "A009" give "WC=00&D=A009", the body the "code"
    // row expects, so the notice sends "00" with the notice code as data.
    static QByteArray fakeBody(const QString& workCode, const QString& data)
    {
        return QStringLiteral("WC=%1&D=%2").arg(workCode, data).toUtf8();
    }

    // Looked up by object name on every call, so it returns null once the notice's widgets are
    // gone.
    QPushButton* closeButton() const
    {
        return m_fx->window->findChild<QPushButton*>(QStringLiteral("emergencyNoticeClose"));
    }

    // The fake web view factory keeps every view it created, in order; this returns null when none
    // was made.
    ui::FakeWebView* lastWebView() const
    {
        return m_fx->webViews->created.isEmpty() ? nullptr : m_fx->webViews->created.last().data();
    }

private Q_SLOTS:
    void init()
    {
        m_fx = std::make_unique<test::ShellFixture>();
        // The window must be key and visible before overlays attach to it; the geometry checks
        // below assume its 375 by 667 size.
        m_fx->window->makeKeyAndVisible();
    }
    void cleanup() { m_fx.reset(); }

    void toastsStackAndGo()
    {
        ToastPresenter toasts(m_fx->delegate);
        QLabel* first = toasts.showToastView(QStringLiteral("Real-Test"));
        QLabel* second = toasts.showToastView(QStringLiteral("두 번째 안내"));
        QVERIFY(first && second && first != second);
        QCOMPARE(ui::tag(first), ToastPresenter::kTag);
        QCOMPARE(first->parentWidget(), m_fx->window.get());
        // Both toasts get the same frame rather than being offset, so the second covers the first.
        QCOMPARE(first->geometry(), second->geometry());                              // on top of each other
        // Worked: x = (375 - 260) / 2 = 57 and y = (667 - 30) / 2 = 318.
        QCOMPARE(first->geometry(), QRect((375 - 260) / 2, (667 - 30) / 2, 260, 30)); // centred
        QCOMPARE(m_fx->window->findChildren<QLabel*>(QStringLiteral("toastView")).size(), 2);
        settle(); // in, shown, out: each step takes no time at scale 0
        QVERIFY(m_fx->window->findChildren<QLabel*>(QStringLiteral("toastView")).isEmpty());
    }

    // A toast stays 1.5 s once it has faded in, read on the timers' clock.
    void toastStaysOneAndAHalfSeconds()
    {
        // MainLoop delays are read on the fake timers' clock, so advance() alone decides when the
        // hold ends. The guard puts the real clock back even when a QVERIFY returns early.
        ui::MainLoop::setDelayClock(m_fx->timers);
        const auto restore = qScopeGuard([] { ui::MainLoop::setDelayClock(nullptr); });
        ToastPresenter toasts(m_fx->delegate);
        // QPointer turns null when the label is deleted, which is how its removal is seen.
        QPointer<QLabel> toast = toasts.showToastView(QStringLiteral("Real-Test"));
        settle(); // faded in
        // 1.499 s leaves the toast one millisecond short of its hold, so it must still be fully
        // opaque.
        m_fx->timers->advance(1.499);
        settle();
        QVERIFY(toast);
        QCOMPARE(ui::alpha(toast), 1.0);
        m_fx->timers->advance(0.001);
        settle(); // faded out and removed
        QVERIFY(!toast);
    }

    // An absent code and an empty code both produce an empty body, so an empty string counts as no
    // code.
    void noticeLoadsThePage_data()
    {
        QTest::addColumn<std::optional<QString>>("code");
        QTest::addColumn<QByteArray>("body");
        QTest::newRow("code") << std::optional<QString>(QStringLiteral("A009")) << QByteArray("WC=00&D=A009");
        QTest::newRow("no code") << std::optional<QString>() << QByteArray();
        QTest::newRow("empty code") << std::optional<QString>(QString()) << QByteArray();
    }
    void noticeLoadsThePage()
    {
        QFETCH(std::optional<QString>, code);
        QFETCH(QByteArray, body);
        EmergencyNotice notice(m_fx->delegate, &fakeBody);
        const QString url = QStringLiteral("http://127.0.0.1:6002/vemona/page/notice");
        notice.showEmergencyNoticeView(code, url, false);
        ui::View* overlay = notice.overlay();
        QVERIFY(overlay);
        QWidget* box = ui::viewWithTag(overlay, EmergencyNotice::kBoxTag);
        QVERIFY(box);
        // Worked: x = (375 - 285) / 2 = 45 and y = (667 - 440) / 2 = 113. The web view sits at
        // (10, 61) inside this box.
        QCOMPARE(box->geometry(), QRect((375 - 285) / 2, (667 - 440) / 2, 285, 440)); // centred
        QCOMPARE(ui::viewWithTag(overlay, EmergencyNotice::kWebViewTag)->geometry(), QRect(10, 61, 265, 304));
        ui::FakeWebView* web = lastWebView();
        QVERIFY(web);
        QVERIFY(web->loads.isEmpty()); // loads once the fade has ended
        settle();
        // After the fade, the overlay's backdrop has reached the 0.8 colour.
        QCOMPARE(overlay->backgroundColor(), ui::backdropColor(0.8));
        QCOMPARE(web->loads.size(), 1);
        const ui::WebRequest request = web->loads.first();
        QCOMPARE(request.method, QByteArray("POST"));
        QCOMPARE(request.url, QUrl(url));
        QCOMPARE(request.body, body);
        QVERIFY(request.headers.contains(qMakePair(
            QByteArray("Content-Type"), QByteArray("application/x-www-form-urlencoded; charset=UTF8"))));
        // The box, not the overlay, is the element announced to accessibility.
        QVERIFY(!m_fx->accessibility->announcements.isEmpty());
        QCOMPARE(m_fx->accessibility->announcements.last().data(), box);
    }

    void noticeReusedWithItsOldCloseAction_data()
    {
        QTest::addColumn<bool>("firstExit");
        QTest::addColumn<bool>("secondExit");
        QTest::newRow("close only, then asked to end") << false << true;
        QTest::newRow("end, then asked to close only") << true << false;
    }
    // A second show reuses the open overlay and its single web view, and loads the new page into
    // it. The close action still follows the first call's exit flag, which is why only firstExit
    // decides the terminateApp count.
    void noticeReusedWithItsOldCloseAction()
    {
        QFETCH(bool, firstExit);
        QFETCH(bool, secondExit);
        EmergencyNotice notice(m_fx->delegate, &fakeBody);
        DimmedView::addToWindow(m_fx->window.get());
        notice.showEmergencyNoticeView(QStringLiteral("A010"), QStringLiteral("http://h/a"), firstExit);
        settle();
        ui::View* first = notice.overlay();
        notice.showEmergencyNoticeView(QStringLiteral("A001"), QStringLiteral("http://h/b"), secondExit);
        settle();
        QCOMPARE(notice.overlay(), first);
        QCOMPARE(m_fx->webViews->created.size(), 1);
        QCOMPARE(lastWebView()->loads.size(), 2);
        QCOMPARE(lastWebView()->loads.last().body, QByteArray("WC=00&D=A001"));

        QVERIFY(closeButton());
        closeButton()->click();
        closeButton()->click(); // a second press while closing changes nothing
        settle();
        QVERIFY(!notice.overlay());
        QCOMPARE(DimmedView::shared()->backgroundColor().alpha(), 0); // the shared dimmed view faded
        QCOMPARE(m_fx->delegate.callsStartingWith(QStringLiteral("terminateApp")).size(), firstExit ? 1 : 0);
    }

    void speech_data()
    {
        QTest::addColumn<bool>("active");
        QTest::addColumn<std::optional<QString>>("setting");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("calls");
        // Only the exact value "Y" enables speech. "N", a lower-case "y" and no setting all stay
        // silent.
        const std::optional<QString> yes = QStringLiteral("Y");
        // The fake speech service records each utterance as "speak", the language, the two numbers
        // the guide passes and the text.
        const QString spoken = QStringLiteral("speak ko-KR 0.5 0.9: 출근 태그를 해주세요");
        QTest::newRow("active, on") << true << yes << "출근 태그를 해주세요" << QStringList{"stop", spoken};
        // Empty text still stops the current speech, but nothing new is spoken.
        QTest::newRow("empty text only stops") << true << yes << "" << QStringList{"stop"};
        QTest::newRow("inactive") << false << yes << "출근 태그를 해주세요" << QStringList{};
        QTest::newRow("off") << true << std::optional<QString>(QStringLiteral("N")) << "출근"
                             << QStringList{};
        QTest::newRow("lower-case y")
            << true << std::optional<QString>(QStringLiteral("y")) << "출근" << QStringList{};
        QTest::newRow("no setting") << true << std::optional<QString>() << "출근" << QStringList{};
    }
    void speech()
    {
        QFETCH(bool, active);
        QFETCH(std::optional<QString>, setting);
        QFETCH(QString, text);
        QFETCH(QStringList, calls);
        // The setting is global and read by the guide, so each row sets it before the guide is
        // built.
        Settings::setTTSEnableYN(setting);
        m_fx->delegate.active = active;
        SpeechGuide guide(m_fx->delegate);
        guide.textToSpeech(text);
        QCOMPARE(m_fx->speech->calls, calls);
        // The synthesizer is created only when the guide actually calls the service, so inactive
        // or disabled rows leave it absent.
        QCOMPARE(guide.hasSynthesizer(), !calls.isEmpty());
    }
};

QTEST_MAIN(TestAppOverlays)
#include "tst_app_overlays.moc"
