// The settings screen against the in-process stand-in: the rows with and without the notification
// permission, the push switch read from the server ("96") and changed on it ("97"; the switch and
// the stored status move only on "00"), and the voice-guidance switch with its spoken guidance.
#include "account/support/AccountTestKit.h"

#include "account/QVTEnvSettingViewController.h"
#include "app/AppScreens.h"
#include "localservice/LocalService.h"
#include "localservice/PushSettingBook.h"
#include "model/Settings.h"
#include "platform/fake/FakeReachability.h"
#include "ui/QVTScreenFactory.h"

#include <QtTest>

using namespace hc;
using hc::test::AccountFixture;
using hc::test::popupMessage;
using hc::test::press;
using hc::test::settle;
using Screen = QVTEnvSettingViewController;

namespace {
// The words that label() puts into a format's %1; the switches' accessible names are compared
// against the results.
const QString kOn = QStringLiteral("on");
const QString kOff = QStringLiteral("off");
} // namespace

// Each test gets a new AccountFixture from init(), and the screen's platform hooks read and write
// this object's m_permitted and m_settingsOpened, so a test sets m_permitted before it shows the
// screen or calls setSettingUI().
class TestSettingsScreen : public QObject
{
    Q_OBJECT

    std::unique_ptr<AccountFixture> m_fx;
    // The answer the screen's notificationsPermitted hook gives; false shows the permission row in
    // place of the push row and keeps "96" from being sent.
    bool m_permitted = true;
    // How many times the screen called its openSystemSettings hook; init() sets it back to 0.
    int m_settingsOpened = 0;

    // Each call builds a new screen and hands it to the fixture; the tests call it once each.
    Screen* showScreen() { return m_fx->show(new Screen); }
    // Waits until n requests of workCode went out.
    bool waitForSent(const QString& workCode, int n)
    {
        // qWaitFor keeps processing events and retries the lambda until it returns true or 10 s
        // pass. The whole log is counted on each try, so requests sent before the call count
        // towards n too.
        return QTest::qWaitFor(
            [&] {
                int count = 0;
                for (const test::SentRequest& request : m_fx->sent())
                    count += request.workCode == workCode;
                return count >= n;
            },
            10000);
    }
    // Waits until the reply was handled: done() holds, or a popup more than before shows.
    bool waitForOutcome(const std::function<bool()>& done, qsizetype popupsBefore)
    {
        // A popup beyond popupsBefore also ends the wait, so a reply that only raises an error
        // popup does not run into the 10 s timeout.
        return QTest::qWaitFor([&] { return done() || m_fx->shell.popups().size() > popupsBefore; }, 10000);
    }
    QString storedPush() const { return Settings::pushStatus().value_or(QStringLiteral("<none>")); }
    // A switch's state is its "selected" property, not the checked state of the button.
    static bool isOn(QPushButton* button) { return button->property("selected").toBool(); }
    // For a format "X %1", on = true gives "X on" and on = false gives "X off".
    static QString label(const QString& format, bool on) { return format.arg(on ? kOn : kOff); }
    // Clicks the button, checks that exactly one popup appeared with the fixed title, the screen's
    // change question and the two button titles in this order, then presses the button at index
    // and lets events run. A failing QCOMPARE returns only from this helper, but the test is
    // already marked as failed.
    void confirmChange(QPushButton* button, int index)
    {
        const qsizetype before = m_fx->shell.popups().size();
        button->click();
        // The click must add exactly one popup. Counting before and after keeps earlier popups out
        // of the check.
        QCOMPARE(m_fx->shell.popups().size(), before + 1);
        QCOMPARE(m_fx->shell.lastPopup()->title(), QStringLiteral("알림"));
        QCOMPARE(popupMessage(m_fx->shell.lastPopup()), Screen::kChangeQuestion);
        QCOMPARE(m_fx->shell.lastPopup()->buttonTitles(),
                 (QStringList{QStringLiteral("취소"), QStringLiteral("확인")}));
        // Index 0 is the first of the two titles checked above. The data rows use it for "cancel"
        // and 1 for going ahead.
        press(m_fx->shell.lastPopup(), index);
        settle();
    }

private Q_SLOTS:
    // Builds a new fixture for every test and installs the hooks before any screen exists. Stored
    // push and voice guidance both start at "Y".
    void init()
    {
        m_fx = std::make_unique<AccountFixture>();
        m_permitted = true;
        m_settingsOpened = 0;
        Screen::platformHooks().notificationsPermitted = [this] { return m_permitted; };
        Screen::platformHooks().openSystemSettings = [this] { ++m_settingsOpened; };
        Settings::setPushStatus(QStringLiteral("Y"));
        Settings::setTTSEnableYN(QStringLiteral("Y"));
    }
    // The fixture goes first while the hooks still point at this object. Then the hooks are
    // emptied so that no later code calls back into a finished test.
    void cleanup()
    {
        m_fx.reset();
        Screen::platformHooks() = {};
    }

    // The rows follow the permission; only with it is "96" sent. Coming back with the permission
    // granted, the push row replaces the permission row.
    void rowsFollowThePermission()
    {
        // Without the permission: the permission row sits at the top and the voice row at the
        // screen's fixed offset, the real/test row stays hidden, and the content ends exactly at
        // the voice row.
        m_permitted = false;
        auto* screen = showScreen();
        QVERIFY(!screen->settingViewPush()->isVisible());
        QVERIFY(screen->settingViewPushDeviceNo()->isVisible());
        QCOMPARE(screen->settingViewPushDeviceNo()->y(), 0);
        QVERIFY(screen->settingViewTTS()->isVisible());
        QCOMPARE(screen->settingViewTTS()->y(), Screen::kVoiceRowTopWithoutPermission);
        QVERIFY(screen->settingViewRealTest()->isHidden());
        // geometry().bottom() is top + height - 1, so adding 1 gives the height the content must
        // have to end right under the voice row.
        QCOMPARE(screen->scrollContent()->height(), screen->settingViewTTS()->geometry().bottom() + 1);
        // While the permission is missing, the screen sends nothing at all.
        QCOMPARE(m_fx->sentCount(), 0);
        // Showing the screen speaks its guidance sentence. The calls are matched by prefix, so any
        // text after it is allowed.
        QVERIFY(!m_fx->delegate.callsStartingWith(QStringLiteral("textToSpeech 환경설정 입니다.")).isEmpty());
        // The permission row's button must go through the openSystemSettings hook, exactly once.
        widget(screen, "btnMoveSetting")->click();
        QCOMPARE(m_settingsOpened, 1);

        // Granting the permission and rebuilding with setSettingUI() acts out a return from the
        // system settings.
        m_permitted = true;
        screen->setSettingUI();
        QVERIFY(screen->settingViewPush()->isVisible());
        QVERIFY(!screen->settingViewPushDeviceNo()->isVisible());
        QCOMPARE(screen->settingViewPush()->y(), 0);
        // The voice row moves up to sit directly under the push row.
        QCOMPARE(screen->settingViewTTS()->y(), screen->settingViewPush()->height());
        // Only now, with the permission, is "96" sent. Nothing went out before, so first() is that
        // request, and its data must be empty.
        QVERIFY(waitForSent(Screen::kReadPushWorkCode, 1));
        QCOMPARE(m_fx->sent().first().data, QString());
    }

    // The "96" reply decides the switch, and its value becomes the stored push status.
    void readSettingSetsSwitchAndStoredStatus_data()
    {
        // Each row scripts the "96" reply (response code and data) and gives the switch state and
        // stored status expected after it.
        QTest::addColumn<QString>("responseCode");
        QTest::addColumn<QString>("data");
        QTest::addColumn<bool>("on");
        QTest::addColumn<QString>("stored");
        QTest::newRow("Y") << "00"
                           << "Y^" << true << "Y";
        QTest::newRow("Y and more fields") << "00"
                                           << "Y^N^x^" << true << "Y";
        QTest::newRow("N") << "00"
                           << "N^" << false << "N";
        // Only an upper-case "Y" in the first field turns the switch on. A lower-case "y" or empty
        // data stores "N", just as "N" does.
        QTest::newRow("lower-case y") << "00"
                                      << "y^" << false << "N";
        QTest::newRow("empty") << "00"
                               << "" << false << "N";
        // On "99" the switch keeps its off state and the stored "Y" stays, even though the data
        // says "Y".
        QTest::newRow("refused: nothing changes") << "99"
                                                  << "Y^" << false << "Y";
    }
    void readSettingSetsSwitchAndStoredStatus()
    {
        QFETCH(QString, responseCode);
        QFETCH(QString, data);
        QFETCH(bool, on);
        QFETCH(QString, stored);
        // The reply is scripted before the screen is shown, so the first "96" already receives it.
        // Its message only matters when the code is a refusal.
        localservice::WorkCodeReply reply;
        reply.responseCode = responseCode;
        reply.message = QStringLiteral("거절");
        reply.data = data;
        m_fx->service.service->setWorkCodeReply(Screen::kReadPushWorkCode, reply);
        // Stored "Y" is the baseline: the wait below ends once the status moves away from it.
        Settings::setPushStatus(QStringLiteral("Y"));
        auto* screen = showScreen();
        QVERIFY(waitForSent(Screen::kReadPushWorkCode, 1));
        // The wait ends once the label leaves its off text, the stored status leaves "Y", or any
        // popup shows (popupsBefore 0). In the refused row neither condition changes, so only the
        // refusal's popup can end it.
        QVERIFY(waitForOutcome(
            [&] {
                return screen->btnPushYn()->accessibleName() != label(Screen::kPushLabel, false) ||
                       storedPush() != QLatin1String("Y");
            },
            0));
        // Settling after the first sign of the reply lets the rest of its handling finish before
        // the comparisons.
        settle();
        QCOMPARE(isOn(screen->btnPushYn()), on);
        QCOMPARE(screen->btnPushYn()->accessibleName(), label(Screen::kPushLabel, on));
        QCOMPARE(storedPush(), stored);
    }

    // "97" with the new value: the switch and the stored status move only on "00"; a refusal or
    // the cellular refusal leaves both (and the server) as they were. Cancel sends nothing.
    void pushChange_data()
    {
        // serverValue is the server's push value before the change, sentData the expected "97"
        // data (empty when no "97" may go out), and on/stored the outcome.
        QTest::addColumn<QString>("serverValue");
        QTest::addColumn<QString>("failure"); // "", "refused", "wifi", "cancel"
        QTest::addColumn<QString>("sentData");
        QTest::addColumn<bool>("on");
        QTest::addColumn<QString>("stored");
        // A change sends the opposite of the server's value followed by "^": "Y" gives "N^", and
        // the switch and stored status follow on "00".
        QTest::newRow("on to off") << "Y"
                                   << ""
                                   << "N^" << false << "N";
        QTest::newRow("off to on") << "N"
                                   << ""
                                   << "Y^" << true << "Y";
        QTest::newRow("refused") << "Y"
                                 << "refused"
                                 << "N^" << true << "Y";
        QTest::newRow("refused, off") << "N"
                                      << "refused"
                                      << "Y^" << false << "N";
        // With Wi-Fi as the network kind, the screen refuses with a popup and sends no "97".
        QTest::newRow("not on cellular") << "Y"
                                         << "wifi"
                                         << "" << true << "Y";
        QTest::newRow("cancelled") << "Y"
                                   << "cancel"
                                   << "" << true << "Y";
    }
    void pushChange()
    {
        QFETCH(QString, serverValue);
        QFETCH(QString, failure);
        QFETCH(QString, sentData);
        QFETCH(bool, on);
        QFETCH(QString, stored);
        // The book holds the server's side of the push value, here under the empty key; the last
        // line checks that it matches the stored status.
        localservice::PushSettingBook& book = m_fx->service.service->pushSettings();
        book.setValue(QString(), serverValue);
        // "<unread>" matches none of the server values, so the wait below proves that the "96"
        // reply wrote the server's value.
        Settings::setPushStatus(QStringLiteral("<unread>"));
        auto* screen = showScreen();
        QVERIFY(waitForSent(Screen::kReadPushWorkCode, 1));
        QVERIFY(QTest::qWaitFor([&] { return storedPush() == serverValue; }, 10000));
        // The refusal is scripted only after the read, so "96" still succeeds and only "97" is
        // refused.
        if (failure == QLatin1String("refused")) {
            localservice::WorkCodeReply reply;
            reply.responseCode = QStringLiteral("99");
            reply.message = QStringLiteral("거절");
            m_fx->service.service->setWorkCodeReply(Screen::kWritePushWorkCode, reply);
        } else if (failure == QLatin1String("wifi")) {
            // The network kind changes after the read, so only the change meets the Wi-Fi refusal.
            m_fx->service.reachability->setKind(NetworkKind::WiFi);
        }
        // The popup count is taken before the change question, so the refusal's popup can be told
        // apart from the earlier ones.
        const qsizetype popupsBefore = m_fx->shell.popups().size();
        confirmChange(screen->btnPushYn(), failure == QLatin1String("cancel") ? 0 : 1);
        if (!sentData.isEmpty()) {
            QVERIFY(waitForSent(Screen::kWritePushWorkCode, 1));
            // sent() lists the "96" first, so last() is the "97".
            QCOMPARE(m_fx->sent().last().data, sentData);
            // The wait ends when the switch leaves the server's old value (success) or a further
            // popup shows (refusal).
            QVERIFY(waitForOutcome(
                [&] { return isOn(screen->btnPushYn()) != (serverValue == QLatin1String("Y")); },
                popupsBefore));
        } else {
            // Only the earlier "96" went out: a cancel or a Wi-Fi refusal sends no "97".
            QCOMPARE(m_fx->sentCount(), 1);
        }
        if (failure == QLatin1String("wifi"))
            QVERIFY(m_fx->waitForPopups(popupsBefore + 1)); // the cellular refusal
        settle();
        QCOMPARE(isOn(screen->btnPushYn()), on);
        QCOMPARE(screen->btnPushYn()->accessibleName(), label(Screen::kPushLabel, on));
        QCOMPARE(storedPush(), stored);
        // The server's value must equal the stored status: a refusal or cancel leaves the server
        // as it was.
        QCOMPARE(book.value(QString()), stored);
    }

    // The voice switch: stored at once, nothing sent; only turning it on speaks.
    void voiceSwitch_data()
    {
        // before is the stored voice setting ("" for none), button the popup index pressed, after
        // the expected stored value, spoken whether guidance is heard.
        QTest::addColumn<QString>("before");
        QTest::addColumn<int>("button");
        QTest::addColumn<QString>("after");
        QTest::addColumn<bool>("spoken");
        QTest::newRow("on to off") << "Y" << 1 << "N" << false;
        QTest::newRow("off to on") << "N" << 1 << "Y" << true;
        // An absent setting shows as off, and confirming turns it on like "N" does.
        QTest::newRow("absent to on") << "" << 1 << "Y" << true;
        QTest::newRow("cancelled") << "N" << 0 << "N" << false;
    }
    void voiceSwitch()
    {
        QFETCH(QString, before);
        QFETCH(int, button);
        QFETCH(QString, after);
        QFETCH(bool, spoken);
        // Without the permission no "96" is sent, so the sent count of 0 at the end concerns only
        // the voice switch.
        m_permitted = false; // no "96" in the way
        // An empty before stores an empty Text(), so the screen starts with no value at all.
        Settings::setTTSEnableYN(before.isEmpty() ? Settings::Text() : Settings::Text(before));
        auto* screen = showScreen();
        const bool wasOn = before == QLatin1String("Y");
        QCOMPARE(isOn(screen->btnTTSEnableYn()), wasOn);
        QCOMPARE(screen->btnTTSEnableYn()->accessibleName(), label(Screen::kVoiceLabel, wasOn));
        // The guidance spoken on showing the screen is cleared, so only speech caused by the
        // change is counted.
        m_fx->delegate.calls.clear();
        confirmChange(screen->btnTTSEnableYn(), button);
        // The new value is stored as soon as the popup is pressed, with no server round trip.
        QCOMPARE(Settings::TTSEnableYN().value_or(QString()), after);
        QCOMPARE(isOn(screen->btnTTSEnableYn()), after == QLatin1String("Y"));
        QCOMPARE(screen->btnTTSEnableYn()->accessibleName(),
                 label(Screen::kVoiceLabel, after == QLatin1String("Y")));
        // Turning the setting on speaks exactly one sentence, kVoiceOnSpeech. Turning it off or
        // cancelling speaks nothing.
        QCOMPARE(m_fx->delegate.callsStartingWith(QStringLiteral("textToSpeech ")),
                 spoken ? QStringList{QStringLiteral("textToSpeech ") + Screen::kVoiceOnSpeech}
                        : QStringList());
        QCOMPARE(m_fx->sentCount(), 0);
    }

    // The hidden real/test switch: after its alert the server set flips, the stored session id
    // empties and the app logs out; only switching to the test set speaks.
    void realTestSwitch_data()
    {
        // test is the switch's selected state before the click; message and spoken belong to the
        // alert of that direction.
        QTest::addColumn<bool>("test");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("serverSet");
        QTest::addColumn<QStringList>("spoken");
        QTest::newRow("to test") << false << Screen::kTestOnText << "1"
                                 << QStringList{QStringLiteral("textToSpeech ") + Screen::kTestOnSpeech};
        QTest::newRow("to real") << true << Screen::kTestOffText << "2" << QStringList();
    }
    void realTestSwitch()
    {
        QFETCH(bool, test);
        QFETCH(QString, message);
        QFETCH(QString, serverSet);
        QFETCH(QStringList, spoken);
        m_permitted = false;
        auto* screen = showScreen();
        QVERIFY(screen->settingViewRealTest()->isHidden());
        // Setting the property directly puts the switch in its test state without another click.
        if (test)
            screen->btnRealTestYn()->setProperty("selected", true);
        m_fx->delegate.calls.clear();
        // The click flips the label at once, before the alert is answered.
        screen->btnRealTestYn()->click();
        QCOMPARE(screen->btnRealTestYn()->accessibleName(), label(Screen::kRealTestLabel, !test));
        QCOMPARE(m_fx->delegate.callsStartingWith(QStringLiteral("textToSpeech ")), spoken);
        QCOMPARE(popupMessage(m_fx->shell.lastPopup()), message);
        // Nothing logs out while the alert is still open.
        QVERIFY(m_fx->delegate.callsStartingWith(QStringLiteral("logout")).isEmpty());
        // Only pressing the alert's first button flips the server set, empties the session id and
        // logs out.
        press(m_fx->shell.lastPopup(), 0);
        settle();
        // Going to the test set stores "1" and going to the real set stores "2".
        QCOMPARE(Settings::networkStatus().value_or(QString()), serverSet);
        QCOMPARE(Settings::E2ESessionID().value_or(QStringLiteral("<none>")), QString());
        QCOMPARE(m_fx->delegate.callsStartingWith(QStringLiteral("logout")),
                 QStringList{QStringLiteral("logout")});
    }

    // The app's screen factory makes this screen (the side menu opens it through the factory).
    void theAppInstallsTheScreen()
    {
        // Starts from the default table and adds the built screens; settings() returns a new
        // controller, which the unique_ptr deletes.
        QVTScreenFactory factory = QVTScreenFactory::defaults();
        installBuiltScreens(factory);
        std::unique_ptr<ui::ViewController> screen(factory.settings());
        QVERIFY(qobject_cast<Screen*>(screen.get()));
        // The same object must also implement SettingsScreenRole.
        QVERIFY(dynamic_cast<SettingsScreenRole*>(screen.get()));
    }

private:
    // Looks the button up by object name anywhere under the screen's view. A missing name stops
    // the whole program with qFatal instead of returning null.
    static QPushButton* widget(ui::ViewController* screen, const char* name)
    {
        auto* found = screen->view()->findChild<QPushButton*>(QLatin1String(name));
        if (!found)
            qFatal("no widget %s", name);
        return found;
    }
};

// QTEST_MAIN gives the program its main(), which creates the application object and runs every
// private slot of TestSettingsScreen.
QTEST_MAIN(TestSettingsScreen)
#include "tst_settings_screen.moc"
