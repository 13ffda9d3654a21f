// The intro screen: the splash choice, the guard, the start-up session step against the in-process
// stand-in and its result handling with the exact alert texts, the notice "A009", and termination
// through the app control.
#include "app/support/AppTestKit.h"
#include "ui/support/ShellTestKit.h"

#include "app/QVTIntroViewController.h"
#include "localservice/Fixture.h"
#include "model/QVTClock.h"
#include "model/Settings.h"
#include "model/StoredSession.h"
#include "platform/FileSecureStore.h"
#include "platform/JsonSettingsStore.h"
#include "platform/ui/Images.h"
#include "runner/LogCapture.h"
#include "ui/QVTActivityIndicator.h"

#include <QDir>
#include <QLabel>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QtTest>

using namespace hc;
using hc::test::press;
using hc::test::settle;

// Qt Test case for the intro view controller: init and cleanup rebuild the shell and service
// fixtures around every test function, so no window, request log or counter carries from one test
// to the next.
class TestIntro : public QObject
{
    Q_OBJECT

    std::unique_ptr<test::ShellFixture> m_shell;
    // Its request log is how the tests tell whether a session set-up request was sent at all: a
    // size of 0 means the stored session was used as it was.
    std::unique_ptr<test::ServiceFixture> m_service;
    // A QPointer, so cleanup deletes the controller only while it still exists; once the
    // controller is destroyed elsewhere the pointer reads null, and deleting null does nothing.
    QPointer<QVTIntroViewController> m_intro;
    // Bumped by the hand-over callback given to each controller; tests expect 0 while the start is
    // waiting or has failed, and exactly 1 after it succeeds.
    int m_handedOver = 0;
    // A fixed UTC instant given to the controller, so session age checks give the same answer on
    // every run; storeUsableSession dates its session by this clock, and the stale-session test
    // moves it forward.
    QVTFixedClock m_clock{QDateTime(QDate(2024, 5, 1), QTime(9, 0), QTimeZone::utc())};

    // Builds the controller with a callback that counts hand-overs, then shows it as the window's
    // root; with isFirst false only the splash is shown and no session step runs.
    QVTIntroViewController* showIntro(bool isFirst = true)
    {
        m_intro = new QVTIntroViewController(isFirst, [this] { ++m_handedOver; });
        // Set before the controller becomes root, so any work done when it is shown already reads
        // the fixed clock.
        m_intro->setClock(&m_clock);
        m_shell->window->setRootViewController(m_intro);
        m_shell->window->makeKeyAndVisible();
        return m_intro;
    }
    // A complete session made just now.
    void storeUsableSession()
    {
        // A QVERIFY failure here returns from this helper only, and the calling test goes on
        // running.
        QVERIFY(StoredSession::save(QStringLiteral("stored"), QStringLiteral("KEY^IV"), m_clock.now()));
    }
    // Presses a popup button and checks that the app control was told, in this order, to suspend,
    // block for 1.0 and exit with 0.
    void expectTermination(QVTPopupView* popup, int button)
    {
        // Cleared first, so only the calls caused by this press are compared.
        m_shell->control->calls.clear();
        press(popup, button);
        QCOMPARE(m_shell->control->calls, (QStringList{"suspend", "block 1.0", "exit 0"}));
    }

private Q_SLOTS:
    void init()
    {
        m_shell = std::make_unique<test::ShellFixture>();
        m_service = std::make_unique<test::ServiceFixture>();
        // The test object lives across all test functions, so the counter is reset here rather
        // than relying on its initialiser.
        m_handedOver = 0;
        // Text-to-speech on, so the start-up announcement reaches the delegate, where
        // storedSessionHandsOverWithoutARequest looks for it.
        m_shell->platform.settings->setText(SettingsKey::TTSEnableYN, QStringLiteral("Y"));
    }
    void cleanup()
    {
        // Deleted before settle, so events queued for the controller are handled or dropped while
        // the fixtures still exist.
        delete m_intro.data();
        settle();
        // Torn down in reverse order of creation: service first, then shell.
        m_service.reset();
        m_shell.reset();
    }

    // Our own splash pictures are drawn as the screen paints: none is kept (each would be about
    // 1 MB, and the first screen waited for it).
    void ownSplashPicturesAreNotKept()
    {
        // A 375 x 776 screen maps to its own name; 400 x 700 matches none and gets an empty name.
        QCOMPARE(QVTIntroViewController::splashNameForSize(QSize(375, 776)), QStringLiteral("776IntroImage"));
        QCOMPARE(QVTIntroViewController::splashNameForSize(QSize(400, 700)), QString());
        showIntro(false);
        // After the screen is shown, no splash name resolves in the image registry, so no drawn
        // splash was registered and kept.
        for (const QString& name : QVTIntroViewController::kSplashNames)
            QVERIFY2(ui::Images::named(name).isNull(), qPrintable(name));
    }

    // A picture registered under a splash name is taken at its own size, in place of ours.
    void registeredSplashPictureIsTakenAsItIs()
    {
        QPixmap registered(400, 700);
        registered.fill(Qt::blue);
        ui::Images::registerImage(QStringLiteral("568IntroImage"), registered);
        m_shell->window->setPhoneSize(QSize(400, 700));
        Settings::setE2ESessionID(QStringLiteral("stored"));
        QVTIntroViewController* intro = showIntro(false);
        const QString name = intro->introImageView()->property("splashName").toString();
        const QPixmap shown = intro->introImageView()->pixmap();
        // Unregistered before the comparisons, because a failing QCOMPARE returns at once and
        // would otherwise leave this picture registered for later tests.
        ui::Images::registerImage(QStringLiteral("568IntroImage"), QPixmap()); // as before
        QCOMPARE(name, QStringLiteral("568IntroImage"));
        // An equal cache key shows the view holds the registered pixmap's data itself, not a
        // redrawn copy of it.
        QCOMPARE(shown.cacheKey(), registered.cacheKey());
        // The registered name still belongs to a 320 x 568 screen in the static mapping.
        QCOMPARE(QVTIntroViewController::splashNameForSize(QSize(320, 568)), QStringLiteral("568IntroImage"));
    }

    void splashFitsTheScreen_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<QString>("name");
        QTest::newRow("320 x 480") << QSize(320, 480) << "480IntroImage";
        QTest::newRow("320 x 568") << QSize(320, 568) << "568IntroImage";
        QTest::newRow("375 x 667") << QSize(375, 667) << "667IntroImage";
        // An empty expected name: no splash name fits this size.
        QTest::newRow("no picture fits") << QSize(400, 700) << "";
    }
    void splashFitsTheScreen()
    {
        QFETCH(QSize, size);
        QFETCH(QString, name);
        // The static mapping is checked before the view, so a failure shows which of the two
        // disagrees.
        QCOMPARE(QVTIntroViewController::splashNameForSize(size), name);
        m_shell->window->setPhoneSize(size);
        Settings::setE2ESessionID(QStringLiteral("stored"));
        QVTIntroViewController* intro = showIntro(false);
        QCOMPARE(intro->introImageView()->property("splashName").toString(), name);
        // our own picture, also when no name fits (the layout's default picture)
        QCOMPARE(intro->introImageView()->picture().boundingRect(), QRect(QPoint(0, 0), size));
        // The view fills the whole phone size from the window's origin.
        QCOMPARE(intro->introImageView()->geometry(), QRect(QPoint(0, 0), size));
        // painted: the brand colour at the top left, the white emblem above the middle
        const QImage painted = intro->introImageView()->grab().toImage();
        // Only the red channel is compared, at a pixel just inside the top left corner.
        QCOMPARE(painted.pixelColor(2, 2).red(), 232);
        // For 320 x 480 the point is x = 160, y = int(240 - 320 * 0.36 * 1.05) = int(119.04) =
        // 119, which must be pure white.
        QCOMPARE(painted.pixelColor(size.width() / 2, int(size.height() / 2 - size.width() * 0.36 * 1.05)),
                 QColor(Qt::white));
    }

    void guardShowsTheSplashOnly()
    {
        // isFirst false gives the guard, which must show the splash and do nothing else.
        QVTIntroViewController* guard = showIntro(false);
        settle();
        // No spinner, no start-up speech, no push status written, no request and no hand-over.
        QVERIFY(!guard->indicator());
        QCOMPARE(m_shell->delegate.callsStartingWith(QStringLiteral("textToSpeech 시작")), QStringList());
        QCOMPARE(Settings::pushStatus(), std::nullopt);
        QCOMPARE(m_service->service->requestLog().size(), 0);
        QCOMPARE(m_handedOver, 0);
    }

    void storedSessionHandsOverWithoutARequest()
    {
        storeUsableSession();
        QVTIntroViewController* intro = showIntro();
        // The spinner is already running right after showIntro, before any event has been
        // processed.
        QVERIFY(intro->indicator() && intro->indicator()->isAnimating());
        QVERIFY(m_shell->delegate.calls.contains(QStringLiteral("textToSpeech 시작중입니다.")));
        // Written at load as "Y" because nothing was stored; pushStatusKeptWhenSet shows that a
        // stored value is kept instead.
        QCOMPARE(Settings::pushStatus(), std::optional<QString>(QStringLiteral("Y"))); // stored at load
        // The hand-over is deferred, so it has not happened until settle runs the queued steps.
        QCOMPARE(m_handedOver, 0);
        settle();
        QCOMPARE(m_handedOver, 1);
        // The spinner is removed once the hand-over has happened.
        QVERIFY(!intro->indicator());
        QCOMPARE(m_service->service->requestLog().size(), 0);
    }

    // Each start-up step waits 0.5 s, read on the timers' clock: the session check at 0.5 s, the
    // hand-over 0.5 s after it.
    void stepsWaitHalfASecondEach()
    {
        // Delays now run on the fake timers, which move only when advance is called.
        ui::MainLoop::setDelayClock(m_shell->timers);
        // Restores the real delay clock even if a check returns early.
        const auto restore = qScopeGuard([] { ui::MainLoop::setDelayClock(nullptr); });
        test::LogCapture log("hc.app");
        storeUsableSession();
        showIntro();
        // Handles pending events without moving the fake timers, so no delayed step fires yet.
        settle();
        m_shell->timers->advance(0.499);
        QCOMPARE(log.count(QStringLiteral("내부세션키 생성 : Start!!")), 0);
        m_shell->timers->advance(0.001);
        // 0.499 + 0.001 = 0.5 s, the first step's delay, which starts the session check.
        QCOMPARE(log.count(QStringLiteral("내부세션키 생성 : Start!!")), 1);
        m_shell->timers->advance(0.499);
        QCOMPARE(m_handedOver, 0);
        m_shell->timers->advance(0.001);
        // At 1.0 s, which is 0.5 s after the check, the hand-over runs.
        QCOMPARE(m_handedOver, 1);
        QCOMPARE(m_service->service->requestLog().size(), 0);
    }

    void pushStatusKeptWhenSet()
    {
        // Set before the intro loads, so the load finds a value and must leave it unchanged.
        Settings::setPushStatus(QStringLiteral("N"));
        storeUsableSession();
        showIntro();
        settle();
        QCOMPARE(Settings::pushStatus(), std::optional<QString>(QStringLiteral("N")));
    }

    void setUpSucceeds()
    {
        showIntro();
        // QTRY because the set-up request goes to the local service over a real connection.
        QTRY_COMPARE(m_handedOver, 1);
        QCOMPARE(m_service->service->requestLog().size(), 1);
        // The stored session ID is the one the service logged for the single request.
        QCOMPARE(Settings::E2ESessionID(),
                 std::optional<QString>(m_service->service->requestLog().first().sessionId));
        QVERIFY(m_shell->popups().isEmpty());
    }

    void setUpFailures_data()
    {
        QTest::addColumn<QString>("fault"); // a stand-in fault, "wifi" or "down"
        QTest::addColumn<QString>("message");
        QTest::addColumn<QStringList>("buttons");
        QTest::newRow("server authentication fails (empty answer)")
            << "emptySetupBody" << kAuthFailureText << QStringList{"닫기", "안내"};
        QTest::newRow("server authentication fails (another CA)")
            << "otherCaCertificate" << kAuthFailureText << QStringList{"닫기", "안내"};
        QTest::newRow("an answer of two fields (not readable)")
            << "twoFieldSetup" << kAuthFailureText << QStringList{"닫기", "안내"};
        QTest::newRow("on Wi-Fi") << "wifi"
                                  << "WiFi에서는 실행할 수 없습니다." << QStringList{"확인"};
        QTest::newRow("no server") << "down" << kConnectionRefusedText << QStringList{"확인"};
    }
    void setUpFailures()
    {
        QFETCH(QString, fault);
        QFETCH(QString, message);
        QFETCH(QStringList, buttons);
        // Wi-Fi is set through reachability, "down" stops the service, and any other row's name is
        // mapped to a service fault.
        if (fault == QLatin1String("wifi"))
            m_service->reachability->setKind(NetworkKind::WiFi);
        else if (fault == QLatin1String("down"))
            m_service->service->stop();
        else
            m_service->service->setFault(*localservice::faultFromName(fault));
        showIntro();
        QTRY_VERIFY(m_shell->lastPopup());
        // Settles after the first popup appears, so a second popup, if any, would show up before
        // the count is taken.
        settle();
        QCOMPARE(m_shell->popups().size(), 1); // the common reply step adds nothing for the set-up
        QVTPopupView* popup = m_shell->lastPopup();
        QCOMPARE(popup->title(), QStringLiteral("알림"));
        QCOMPARE(test::popupMessage(popup), message);
        QCOMPARE(popup->buttonTitles(), buttons);
        QCOMPARE(m_handedOver, 0);
        // A failed set-up leaves no session ID stored.
        QCOMPARE(Settings::E2ESessionID(), std::nullopt);
        // Button 0 ("닫기" or "확인") ends the app.
        expectTermination(popup, 0);
    }

    void authFailureOffersTheNoticeThatEndsTheApp()
    {
        m_service->service->setFault(localservice::Fault::EmptySetupBody);
        showIntro();
        QTRY_VERIFY(m_shell->lastPopup());
        // Cleared so the check below shows that pressing "안내" causes no termination calls by
        // itself.
        m_shell->control->calls.clear();
        press(m_shell->lastPopup(), 1); // 안내
        // The delegate is asked for notice A009 at a URL built from the service's server IP.
        QCOMPARE(m_shell->delegate.callsStartingWith(QStringLiteral("showEmergencyNoticeView")),
                 QStringList{QStringLiteral("showEmergencyNoticeView A009 http://%1/vemona/page/notice YES")
                                 .arg(m_service->serverIP())});
        QCOMPARE(m_shell->control->calls, QStringList()); // the notice's close ends the app
    }

    // A stored session that is too old or incomplete is dropped and made again at start.
    void staleOrIncompleteSessionIsMadeAgain_data()
    {
        QTest::addColumn<QString>("fault");
        QTest::addColumn<QString>("why");
        QTest::newRow("older than the maximum age") << "old"
                                                    << "older than 24 hours";
        QTest::newRow("key lost with the secure store") << "noKey"
                                                        << "key is missing";
    }
    void staleOrIncompleteSessionIsMadeAgain()
    {
        QFETCH(QString, fault);
        QFETCH(QString, why);
        // A fresh session is stored first, then made unusable in the way the row names.
        storeUsableSession();
        // 24 * 3600 + 1 = 86401 s after the save time, one second past the maximum age.
        if (fault == QLatin1String("old"))
            m_clock.setNow(m_clock.now().addSecs(24 * 3600 + 1));
        else
            m_shell->platform.secureStore->removeSecret(SettingsKey::E2ESessionKey);
        // The expected info message must contain the row's reason; it is escaped so that reason
        // matches literally.
        QTest::ignoreMessage(QtInfoMsg,
                             QRegularExpression(QStringLiteral("^stored session not used: .*%1.*; a new one "
                                                               "is made$")
                                                    .arg(QRegularExpression::escape(why))));
        showIntro();
        QTRY_COMPARE(m_handedOver, 1);
        QCOMPARE(m_service->service->requestLog().size(), 1);
        QCOMPARE(Settings::E2ESessionID(),
                 std::optional<QString>(m_service->service->requestLog().first().sessionId));
        // The new session is complete (the client dates it by the real clock).
        QCOMPARE(StoredSession::whyNotUsable(QDateTime::currentDateTimeUtc()), std::nullopt);
        QVERIFY(m_shell->popups().isEmpty());
    }

    // A settings file that cannot be written (a folder in its place) is reported as the device's
    // storage, not as the server's authentication.
    void storageThatCannotBeWrittenSaysSo()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("settings.json"));
        // A directory at the settings file path, so the JSON store can neither read nor write that
        // file.
        QVERIFY(QDir().mkdir(path));
        // Expected when the store is built on that path.
        QTest::ignoreMessage(QtCriticalMsg, QRegularExpression(QStringLiteral(
                                                "^settings file cannot be read, refusing to overwrite")));
        Platform::Services services;
        services.settings = std::make_shared<JsonSettingsStore>(path);
        Platform::install(std::move(services));
        // Expected after the session is made and saving it fails.
        QTest::ignoreMessage(QtCriticalMsg,
                             "session made but not stored: the device's storage cannot be written");
        showIntro();
        QTRY_VERIFY(m_shell->lastPopup());
        settle();
        QCOMPARE(m_shell->popups().size(), 1);
        QVTPopupView* popup = m_shell->lastPopup();
        QCOMPARE(popup->title(), QStringLiteral("알림"));
        // The storage failure text, not the authentication failure text.
        QCOMPARE(test::popupMessage(popup), kStorageFailureText);
        QCOMPARE(popup->buttonTitles(), QStringList{QStringLiteral("확인")});
        QCOMPARE(m_handedOver, 0);
        expectTermination(popup, 0);
    }

    // A secure store file that cannot be read is moved aside and the start makes a new session
    // instead of failing at every start.
    void unreadableSecureStoreIsMovedAsideAndASessionMade()
    {
        storeUsableSession(); // its key is in the fake store, replaced below
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("secure-store.json"));
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        // Bytes that do not parse as JSON.
        file.write("\x00\x01 not json");
        file.close();
        QTest::ignoreMessage(QtCriticalMsg,
                             QRegularExpression(QStringLiteral("^secure store file cannot be read .*; "
                                                               "moved aside to ")));
        Platform::Services services;
        services.secureStore = std::make_shared<FileSecureStore>(path);
        Platform::install(std::move(services));
        showIntro();
        QTRY_COMPARE(m_handedOver, 1);
        QCOMPARE(m_service->service->requestLog().size(), 1);
        QVERIFY(m_shell->popups().isEmpty());
        // The new session is complete (the client dates it by the real clock).
        QCOMPARE(StoredSession::whyNotUsable(QDateTime::currentDateTimeUtc()), std::nullopt);
        // A new FileSecureStore on the same path reads the new key, so it was written to the file
        // on disk.
        QVERIFY(FileSecureStore(path).secret(SettingsKey::E2ESessionKey)); // the new key, in a new file
        // Exactly one file moved aside with the ".corrupt-" suffix.
        QCOMPARE(QDir(dir.path()).entryList({QStringLiteral("secure-store.json.corrupt-*")}).size(), 1);
    }

    void statusLineUnderTheSpinner()
    {
        storeUsableSession();
        QVTIntroViewController* intro = showIntro();
        const QPoint centre = m_shell->window->rect().center();
        // Setting a text adds the status line under the spinner and moves the spinner up.
        intro->setTextForIndicator(QStringLiteral("세션 준비 중"));
        QLabel* line = intro->indicatorText();
        QVERIFY(line);
        QCOMPARE(line->text(), QStringLiteral("세션 준비 중"));
        QCOMPARE(line->font().pixelSize(), 16);
        const QPoint half(QVTActivityIndicator::kSize / 2, QVTActivityIndicator::kSize / 2);
        // With a text, the spinner's centre sits 30 px above the window's centre.
        QCOMPARE(intro->indicator()->pos(), centre - QPoint(0, 30) - half);
        // QRect::bottom is inclusive, hence + 1: with the spinner's top at 100 and kSize 40,
        // bottom() is 139, so the line starts at 150, 10 px below.
        QCOMPARE(line->y(), intro->indicator()->geometry().bottom() + 1 + 10);
        // Full window width, 20 px high.
        QCOMPARE(line->size(), QSize(m_shell->window->width(), 20));
        // An empty text removes the line, keeps the spinner and centres it again.
        intro->setTextForIndicator(QString());
        QVERIFY(!intro->indicatorText());
        QVERIFY(intro->indicator());
        QCOMPARE(intro->indicator()->pos(), centre - half);
    }
};

// Creates the application object and runs every private slot as a test, with init and cleanup
// around each one.
QTEST_MAIN(TestIntro)
#include "tst_intro.moc"
