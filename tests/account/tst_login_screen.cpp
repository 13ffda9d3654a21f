// The login screen against the in-process stand-in, with scripted replies: the input checks, the
// outcomes of the login reply (alert texts and the next screen), a reply without its header, the
// master mode behind its settings, the pending push that picks a role only for the user's own
// recipient or agency, the PIN-reset link with the operation test, and the appearance.
#include "app/support/AppTestKit.h"
#include "ui/support/ShellTestKit.h"

#include "account/QVTLoginViewController.h"
#include "localservice/LocalService.h"
#include "model/Settings.h"
#include "platform/ui/LongPressRecognizer.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/SecureKeypad.h"
#include "ui/DimmedView.h"
#include "ui/QVTPlaceholderViewController.h"
#include "ui/QVTScreenFactory.h"
#include "ui/QVTTermsAgreeWebViewController.h"
#include "ui/QVTUserTypeChooser.h"

#include <QPushButton>
#include <QtTest>

using namespace hc;
using hc::test::popupMessage;
using hc::test::press;
using hc::test::settle;

namespace {
// Every scripted reply carries this server message, so the refused row of loginOutcomes expects
// exactly this text followed by the response code in brackets.
const QString kMessage = QStringLiteral("계정을 확인하세요.");

// A missing popup gives an empty list, so a comparison fails with a readable difference instead of
// dereferencing null.
QStringList buttonTitles(const QVTPopupView* popup)
{
    return popup ? popup->buttonTitles() : QStringList();
}
} // namespace

class TestLoginScreen : public QObject
{
    Q_OBJECT

    std::unique_ptr<test::ShellFixture> m_shell;
    // Holds the in-process service, the app info, the reachability and the request log. Every
    // scripted reply and every check on sent requests goes through it.
    std::unique_ptr<test::ServiceFixture> m_service;
    // The QPointer fields become null once their objects are deleted, so cleanup and appearing can
    // call delete on data() even after the stack has already taken the screens down.
    QPointer<ui::NavigationController> m_stack;
    QPointer<QVTLoginViewController> m_login;
    QPointer<QVTPlaceholderViewController> m_main;

    // This is the user record the screen reads and writes. Tests seed roles, lists and the login
    // ID on it, then check what the screen left there.
    QVTUserInfo& user() { return m_service->appInfo->userInfo(); }

    // Registers a canned reply for one work code: the given response code and data, always with
    // kMessage. Every later request with that work code gets this reply until it is replaced.
    void script(const QString& workCode, const QString& responseCode, const QString& data)
    {
        localservice::WorkCodeReply reply;
        reply.responseCode = responseCode;
        reply.message = kMessage;
        reply.data = data;
        m_service->service->setWorkCodeReply(workCode, reply);
    }
    // Keeps only entries on the API route, in the order they were sent, so tests can compare the
    // exact sequence of work codes such as {"98", "06"}.
    QStringList apiWorkCodes() const
    {
        QStringList codes;
        for (const localservice::RequestLogEntry& entry : m_service->service->requestLog()) {
            if (entry.route == localservice::Route::Api)
                codes << entry.workCode;
        }
        return codes;
    }
    // Opens the secure keypad through the PIN field's button and clicks one digit key per
    // character. The PIN therefore arrives the way a user enters it, not by setText.
    void typePin(const QString& digits)
    {
        m_login->btnInputPW()->click();
        QVERIFY(m_login->numPad());
        for (const QChar c : digits)
            m_login->numPad()->digitKey(c.digitValue())->click();
    }
    // With held set, one fake-timer tick runs between press and release, so the recognizer's hold
    // time passes. Without it, the release comes before any tick and counts as a press let go too
    // early.
    void longPress(QWidget* button, bool held)
    {
        QTest::mousePress(button, Qt::LeftButton);
        if (held)
            m_shell->timers->tick();
        QTest::mouseRelease(button, Qt::LeftButton);
    }
    // Null unless the placeholder standing for the certification screen is on top of the login
    // stack, so QTRY_VERIFY can poll it until the push happens.
    QVTPlaceholderViewController* certificationOnTop() const
    {
        return QVTPlaceholderViewController::as(m_stack->topViewController(),
                                                QStringLiteral("QVTPhoneCertificationViewController"));
    }
    // The role chooser is looked up inside the shared dimmed view. A missing or hidden dimmed view
    // means no chooser is showing, even if the widget still exists.
    QWidget* chooserShown() const
    {
        ui::View* dimmed = DimmedView::shared();
        if (!dimmed || dimmed->isHidden())
            return nullptr;
        return dimmed->findChild<QWidget*>(QStringLiteral("login_selectUserTypeView"));
    }

private Q_SLOTS:
    // Order matters here. The shell comes first, then the service, whose address the server table
    // must point to. Cellular is set so that the network check passes by default, and the session
    // is set up before any screen exists.
    void init()
    {
        m_shell = std::make_unique<test::ShellFixture>();
        // The screen chooses the server anew on appearing: the server table must lead to the stand-in.
        m_service = std::make_unique<test::ServiceFixture>(QStringLiteral("127.0.0.81"));
        m_service->reachability->setKind(NetworkKind::Cellular);
        QVERIFY(m_service->setUpSession());
        QVTScreenFactory::reset();
        // The main screen is a named placeholder handed to the delegate, so a move to the main
        // screen shows up as a recorded "moveToMain" call rather than a real screen.
        m_main =
            new QVTPlaceholderViewController(QStringLiteral("QVTMainViewController"), QStringLiteral("메인"));
        m_shell->delegate.mainScreen = m_main;
        // The login screen is the root of its own navigation stack. That stack is registered as
        // the delegate's login navigation, so screens the login pushes, such as certification,
        // land on it.
        m_login = new QVTLoginViewController;
        m_stack = new ui::NavigationController(m_login);
        m_shell->delegate.loginNavigation = m_stack;
        m_shell->window->setRootViewController(m_stack);
        m_shell->window->makeKeyAndVisible();
        // Settling runs the appearing work first. Clearing the delegate calls and the request log
        // afterwards means each test sees only what it triggers itself.
        settle();
        m_shell->delegate.calls.clear();
        m_service->service->clearRequestLog();
    }
    // The stack and the main placeholder are deleted, and settle() runs the deferred deletions
    // before the factory is reset. The service is released before the shell, the reverse of the
    // order init built them in.
    void cleanup()
    {
        delete m_stack.data();
        delete m_main.data();
        settle();
        QVTScreenFactory::reset();
        m_service.reset();
        m_shell.reset();
    }

    // Rows with an alert must stop before any API request. Rows with an empty alert must send work
    // code 06. Across the rows, the PIN is checked before the ID, and both before the network
    // kind.
    void inputChecksComeBeforeAnyRequest_data()
    {
        QTest::addColumn<QString>("pin");
        QTest::addColumn<QString>("id");
        QTest::addColumn<int>("network");
        QTest::addColumn<QString>("alert");
        const QString pinText = QVTLoginViewController::kPinFormatText;
        const QString idText = QVTLoginViewController::kIdFormatText;
        const int cellular = int(NetworkKind::Cellular);
        // With both fields empty only the PIN alert appears, which shows that the PIN check runs
        // first and stops the chain.
        QTest::newRow("both empty: only the PIN") << ""
                                                  << "" << cellular << pinText;
        QTest::newRow("five digits") << "12345"
                                     << "01012345678" << cellular << pinText;
        QTest::newRow("seven digits") << "1234567"
                                      << "01012345678" << cellular << pinText;
        QTest::newRow("letters in the PIN") << "12a456"
                                            << "01012345678" << cellular << pinText;
        QTest::newRow("empty ID") << "123456"
                                  << "" << cellular << idText;
        QTest::newRow("prefix outside the list") << "123456"
                                                 << "02012345678" << cellular << idText;
        // PIN and ID both pass their format checks here, so the network kind alone produces the
        // alert: Wi-Fi gives the Wi-Fi text, and no network gives the mobile-data text.
        QTest::newRow("Wi-Fi") << "123456"
                               << "01012345678" << int(NetworkKind::WiFi) << kWiFiInUseText;
        QTest::newRow("no network") << "123456"
                                    << "01012345678" << int(NetworkKind::None) << kMobileDataText;
        // An ID of 010 followed by seven digits is ten digits long, and it passes just as the
        // eleven-digit form does.
        QTest::newRow("010 and seven digits") << "123456"
                                              << "0101234567" << cellular << "";
        // The hyphens are neither rejected nor removed. The ID is stored and sent exactly as
        // typed.
        QTest::newRow("hyphens kept as typed") << "123456"
                                               << "010-1234-5678" << cellular << "";
    }
    // Work code 06 is scripted as a refusal, so a request that gets through produces a request log
    // entry but no next screen. A rejected row must show exactly one popup and, after settling, no
    // API request at all.
    void inputChecksComeBeforeAnyRequest()
    {
        QFETCH(QString, pin);
        QFETCH(QString, id);
        QFETCH(int, network);
        QFETCH(QString, alert);
        script(QStringLiteral("06"), QStringLiteral("E7"), QString());
        m_service->reachability->setKind(NetworkKind(network));
        m_login->tfID()->setText(id);
        m_login->tfPW()->setText(pin);
        m_login->btnLogin()->click();
        if (!alert.isEmpty()) {
            QCOMPARE(popupMessage(m_shell->lastPopup()), alert);
            QCOMPARE(m_shell->popups().size(), 1);
            settle();
            QVERIFY(apiWorkCodes().isEmpty());
            return;
        }
        QTRY_COMPARE(apiWorkCodes(), QStringList{"06"});
        // The stored login ID is the text as typed, hyphens included.
        QCOMPARE(user().loginID(), id); // as typed
        // The header is caret-separated. Looking for "^id^" checks that the ID sits in the header
        // as one whole field.
        QVERIFY(m_service->service->requestLog().last().header.contains(QStringLiteral("^%1^").arg(id)));
    }

    // The data is a caret-separated reply body. As the rows use it, the second field is the
    // failure count, the third a suspension flag Y/N, the fourth the role permission string and
    // the fifth the terms agreement. An empty pressed value of -1 means no alert is answered, and
    // loginCnt is "-" when nothing was stored.
    void loginOutcomes_data()
    {
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("data");
        QTest::addColumn<QString>("alert");
        QTest::addColumn<QStringList>("buttons");
        QTest::addColumn<int>("pressed");
        QTest::addColumn<QString>("next");
        QTest::addColumn<QString>("loginCnt");
        const QStringList ok{"확인"};
        const QString wrong = QVTLoginViewController::kWrongPinText;
        // In the permission string, a 1 in the first slot alone means a care worker only. That
        // single role goes straight to the main screen without the chooser.
        QTest::newRow("00 care worker only") << "00"
                                             << "N^0^N^1000000000^Y"
                                             << "" << QStringList() << -1 << "main"
                                             << "-";
        // Only four fields are given. The missing agreement field counts as agreed, so the flow is
        // the same as the row above.
        QTest::newRow("00 agreement field absent reads Y") << "00"
                                                           << "N^0^N^1000000000"
                                                           << "" << QStringList() << -1 << "main"
                                                           << "-";
        // Recipient (third slot) and agency manager (fifth slot) together mean more than one role,
        // so the chooser appears instead of the main screen.
        QTest::newRow("00 recipient and agency manager") << "00"
                                                         << "N^0^N^0010100000^Y"
                                                         << "" << QStringList() << -1 << "chooser"
                                                         << "-";
        // A Y in the third field stops the login with the suspended alert, even though the role
        // would otherwise go to main.
        QTest::newRow("00 suspended")
            << "00"
            << "N^0^Y^1000000000^Y" << QVTLoginViewController::kSuspendedText << ok << 0 << "login"
            << "-";
        // An all-zero permission gives the no-role alert. Pressing its second button opens the
        // emergency notice A010 and leaves the app logged out.
        QTest::newRow("00 no role") << "00"
                                    << "N^0^N^0000000000^Y" << QVTLoginViewController::kNoRoleText
                                    << QStringList{"닫기", "안내"} << 1 << "notice A010"
                                    << "-";
        // An N in the agreement field opens the terms page on the delegate's agree navigation
        // instead of going to main.
        QTest::newRow("00 terms not agreed")
            << "00"
            << "N^0^N^1000000000^N" << QVTLoginViewController::kTermsNeededText << ok << 0 << "terms"
            << "-";
        // A success code with an empty body shows nothing and stays on the login screen.
        QTest::newRow("00 empty data") << "00"
                                       << ""
                                       << "" << QStringList() << -1 << "login"
                                       << "-";
        // The count from the reply is put into the wrong-PIN text and stored as loginCnt. The
        // second row shows that a non-numeric "x" is used unchanged in both places.
        QTest::newRow("P3 count 4") << "P3"
                                    << "N^4^N^^Y" << wrong.arg("4") << ok << 0 << "login"
                                    << "4";
        QTest::newRow("P3 count not a number") << "P3"
                                               << "N^x^N^^Y" << wrong.arg("x") << ok << 0 << "login"
                                               << "x";
        // P4 with count 5 goes straight to certification without any alert.
        QTest::newRow("P4 count 5: certification without an alert")
            << "P4"
            << "N^5^N^^Y"
            << "" << QStringList() << -1 << "certification"
            << "5";
        // P5 asks with 취소/재설정. Pressing index 1 opens certification; index 0 leaves the user on
        // the login screen. The count of 5 is stored either way.
        QTest::newRow("P5") << "P5"
                            << "N^5^N^^Y" << QVTLoginViewController::kFiveFailuresText
                            << QStringList{"취소", "재설정"} << 1 << "certification"
                            << "5";
        QTest::newRow("P5 cancelled") << "P5"
                                      << "N^5^N^^Y" << QVTLoginViewController::kFiveFailuresText
                                      << QStringList{"취소", "재설정"} << 0 << "login"
                                      << "5";
        // P3 with an empty body has no count to show. It falls back to the connection failure
        // alert, and loginCnt stays unset.
        QTest::newRow("P3 without a count")
            << "P3"
            << "" << QVTBaseViewController::kConnectionFailureText << ok << 0 << "login"
            << "-";
        // A code the screen does not handle shows the server message with the code in brackets,
        // with 닫기/확인 buttons.
        QTest::newRow("refused") << "E7"
                                 << "" << kMessage + "\n[E7]" << QStringList{"닫기", "확인"} << 0 << "login"
                                 << "-";
    }
    // The agency and recipient lists are seeded with one entry each, as if left from an earlier
    // login. The main and chooser branches then check that they are cleared to null. The PIN is
    // entered through the keypad, and the field must show the six digits before login.
    void loginOutcomes()
    {
        QFETCH(QString, code);
        QFETCH(QString, data);
        QFETCH(QString, alert);
        QFETCH(QStringList, buttons);
        QFETCH(int, pressed);
        QFETCH(QString, next);
        QFETCH(QString, loginCnt);
        script(QStringLiteral("06"), code, data);
        // The lists of an earlier login.
        user().setAgencyList(QList<QVTAgency>{QVTAgency()});
        user().setReciverList(QList<QVTReciver>{QVTReciver()});
        m_login->tfID()->setText(QStringLiteral("01012345678"));
        typePin(QStringLiteral("135790"));
        QCOMPARE(m_login->tfPW()->text(), QStringLiteral("135790"));
        m_login->btnLogin()->click();
        QTRY_COMPARE(apiWorkCodes(), QStringList{"06"});

        if (!alert.isEmpty()) {
            // Any alert must exist before its text, its buttons and the press are checked. The
            // pressed button decides where the flow continues.
            QTRY_VERIFY(m_shell->lastPopup());
            QCOMPARE(popupMessage(m_shell->lastPopup()), alert);
            QCOMPARE(buttonTitles(m_shell->lastPopup()), buttons);
            press(m_shell->lastPopup(), pressed);
        }
        if (next == QLatin1String("main")) {
            // The main branch expects the care-worker role, the ID saved as the last login ID, and
            // no chooser.
            QTRY_VERIFY(m_shell->delegate.calls.contains("moveToMain"));
            QCOMPARE(user().selectUserType(), int(QVTUserType_Helper));
            // Entered as the care-worker row is placed and again as the single role.
            QCOMPARE(m_shell->delegate.calls.count("moveToMain"), 2);
            QCOMPARE(Settings::lastLoginID(), QStringLiteral("01012345678"));
            QVERIFY(!chooserShown());
            QVERIFY(!user().agencyList() && !user().reciverList()); // not this user's
        } else if (next == QLatin1String("chooser")) {
            // The chooser is announced by speech with the fixed prompt, and the flow does not
            // reach main while the chooser waits.
            QTRY_VERIFY(chooserShown());
            QVERIFY(!user().agencyList() && !user().reciverList());
            QVERIFY(!m_shell->delegate.calls.contains("moveToMain"));
            QVERIFY(m_shell->delegate.calls.contains("textToSpeech 사용자를 선택하세요."));
        } else if (next == QLatin1String("certification")) {
            QTRY_VERIFY(certificationOnTop());
            // The certification screen is opened in the reset role (isStartFirst false), not as a
            // first set-up.
            QCOMPARE(certificationOnTop()->parameters().value("isStartFirst").toBool(), false);
        } else if (next == QLatin1String("terms")) {
            // The terms screen is the top of the delegate's agree navigation. Its page URL comes
            // from the service's hidden-key page path, and its title is the login screen's terms
            // title.
            QTRY_VERIFY(m_shell->delegate.agreeNavigation);
            auto* terms = qobject_cast<QVTTermsAgreeWebViewController*>(
                m_shell->delegate.agreeNavigation->topViewController());
            QVERIFY(terms);
            QCOMPARE(terms->sViewTitle(), QVTLoginViewController::kTermsTitle);
            QCOMPARE(terms->request()->url.toString(), m_service->pageURL(HiddenKey::TermsPagePath));
            QVERIFY(!m_shell->delegate.calls.contains("moveToMain"));
        } else if (next.startsWith(QLatin1String("notice"))) {
            // Exactly one notice call for A010 is made, and the app info must not count as logged
            // in afterwards.
            QVERIFY(m_shell->delegate.callsStartingWith("showEmergencyNoticeView A010 ").size() == 1);
            QVERIFY(!QVTBaseViewController::appInfo().isLogin());
        }
        // No outcome except the main row may reach the main screen. The login rows also require
        // the login screen to stay on top.
        if (next != QLatin1String("main"))
            QVERIFY(!m_shell->delegate.calls.contains("moveToMain"));
        if (next == QLatin1String("login"))
            QCOMPARE(m_stack->topViewController(), m_login.data());
        // value_or("-") lets rows that expect no stored count compare against "-".
        QCOMPARE(Settings::loginCnt().value_or("-"), loginCnt);
    }

    // 06 is the login work code and 98 the master-mode one (see masterModeNeedsItsSettings). Only
    // a missing header on 06 ends the app.
    void replyWithoutHeader_data()
    {
        QTest::addColumn<QString>("workCode");
        QTest::addColumn<QString>("alert");
        QTest::addColumn<bool>("ends");
        QTest::newRow("06: encryption error, ends the app")
            << "06" << QVTBaseViewController::kEncryptionErrorText << true;
        QTest::newRow("98: connection alert")
            << "98" << QVTBaseViewController::kConnectionFailureText << false;
    }
    // Calls loginResult directly with a one-entry body and no header, bypassing the network. A
    // session ID is stored first. It must be emptied only when the app ends ("exit 0" recorded by
    // the control), and be kept after the connection alert.
    void replyWithoutHeader()
    {
        QFETCH(QString, workCode);
        QFETCH(QString, alert);
        QFETCH(bool, ends);
        Settings::setE2ESessionID(QStringLiteral("kept"));
        QVTOrderedDictionary reply;
        reply.append({QStringLiteral("D"), QString()});
        m_login->loginResult(workCode, reply, std::nullopt);
        QCOMPARE(m_shell->popups().size(), 1);
        QCOMPARE(popupMessage(m_shell->lastPopup()), alert);
        press(m_shell->lastPopup(), 0);
        QCOMPARE(m_shell->control->calls.contains("exit 0"), ends);
        QCOMPARE(Settings::E2ESessionID().value_or("-"), ends ? QString() : QStringLiteral("kept"));
        QVERIFY(!m_shell->delegate.calls.contains("moveToMain"));
    }

    // Both work codes are scripted as refusals, so each login attempt is visible only as a request
    // log entry plus an alert. Without a master passcode and marker in Settings, even a held press
    // does nothing.
    void masterModeNeedsItsSettings()
    {
        script(QStringLiteral("98"), QStringLiteral("E7"), QString());
        script(QStringLiteral("06"), QStringLiteral("E7"), QString());
        QWidget* button = m_login->btnMasterMode();
        longPress(button, true);
        QVERIFY(!m_login->isMasterMode()); // no passcode and marker: no master mode at all

        // With both settings present, a press released before any tick still does nothing. A held
        // press turns master mode on, makes the ID field editable and sets the button's
        // hcMasterModeOn property.
        Settings::setMasterPasscode(QStringLiteral("900000"));
        Settings::setMasterMarker(QStringLiteral("ABCDE"));
        longPress(button, false); // let go too early
        QVERIFY(!m_login->isMasterMode());
        longPress(button, true);
        QVERIFY(m_login->isMasterMode());
        QVERIFY(!m_login->tfID()->isReadOnly());
        QVERIFY(button->property("hcMasterModeOn").toBool());

        m_login->tfID()->setText(QStringLiteral("01012345678"));
        // Typing the master passcode as the PIN sends work code 98 instead of 06.
        typePin(QStringLiteral("900000"));
        m_login->btnLogin()->click();
        QTRY_COMPARE(apiWorkCodes(), QStringList{"98"});
        QTRY_VERIFY(m_shell->lastPopup());
        // The refusal alert is dismissed first, so the next login starts without a popup in the
        // way.
        press(m_shell->lastPopup(), 0);
        // Any other PIN sends the ordinary 06 even while master mode is on. The log accumulates,
        // so it reads 98 then 06.
        typePin(QStringLiteral("123456")); // another PIN in master mode: an ordinary login
        m_login->btnLogin()->click();
        QTRY_COMPARE(apiWorkCodes(), (QStringList{"98", "06"}));

        // A second held press turns master mode off and makes the ID read-only again, even though
        // no last login ID was stored in this test.
        longPress(button, true);
        QVERIFY(!m_login->isMasterMode());
        QVERIFY(m_login->tfID()->isReadOnly()); // off: not editable, even without a last login ID
    }

    // The push is caret-separated and starts with its kind. A recipient push names a recipient by
    // the fields that match a record from work code 86 (ENC2^A2 picks 이순자). An agency push does
    // the same with a record from 81 (AE2^G2 picks 둘째기관). The requests column lists which lists
    // were fetched.
    void pendingPushPicksOnlyTheUsersOwn_data()
    {
        QTest::addColumn<QString>("permission");
        QTest::addColumn<QString>("push");
        QTest::addColumn<int>("userType");
        QTest::addColumn<QString>("chosen");
        QTest::addColumn<bool>("pushKept");
        QTest::addColumn<QStringList>("requests");
        const QString recipientPush = "002^제목^/x^ENC2^A2^7^19450101^^^^^02^";
        QTest::newRow("002, own recipient") << "1010000000" << recipientPush << int(QVTUserType_Receiver)
                                            << "이순자" << true << QStringList{"86"};
        // 86 is fetched because the permission has the recipient slot, but ENC9^Z9 matches no
        // record. The role stays care worker and the push is cleared.
        QTest::newRow("004, not the user's recipient: dropped")
            << "1010000000"
            << "004^제목^/x^ENC9^Z9^7^19450101^^^^^02^" << int(QVTUserType_Helper) << "" << false
            << QStringList{"86"};
        // Without the recipient slot nothing is fetched at all, and the recipient push is cleared
        // unread.
        QTest::newRow("002 without the recipient slot: dropped")
            << "1000000000" << recipientPush << int(QVTUserType_Helper) << "" << false << QStringList();
        QTest::newRow("005, own agency")
            << "1000100000"
            << "005^제목^/x^^^^^AE2^G2^둘째기관^^03^" << int(QVTUserType_AgencyManager) << "둘째기관" << true
            << QStringList{"81"};
        // A 006 push matches no list. It causes no request and is left pending for later.
        QTest::newRow("006 stays pending")
            << "1000000000"
            << "006^공지^/x^^^^^^^^^01^" << int(QVTUserType_Helper) << "" << true << QStringList();
    }
    // The 86 and 81 replies each hold two '|'-separated records. The push is placed on the
    // delegate as if it had arrived before login. agreeAfterProcess is called directly to run the
    // steps after terms agreement, which must end at main.
    void pendingPushPicksOnlyTheUsersOwn()
    {
        QFETCH(QString, permission);
        QFETCH(QString, push);
        QFETCH(int, userType);
        QFETCH(QString, chosen);
        QFETCH(bool, pushKept);
        QFETCH(QStringList, requests);
        script(QStringLiteral("86"), QStringLiteral("00"),
               QStringLiteral("ENC1^A1^3^19400101^김영희|ENC2^A2^7^19450101^이순자"));
        script(QStringLiteral("81"), QStringLiteral("00"), QStringLiteral("AE1^G1^첫기관|AE2^G2^둘째기관"));
        m_shell->delegate.pushData = push;
        m_shell->delegate.pushMessage = QStringLiteral("알림 내용");
        m_shell->delegate.pushMsgID = QStringLiteral("P-1");
        user().setLoginID(QStringLiteral("01012345678"));
        user().setPermission(permission);
        m_login->agreeAfterProcess();
        QTRY_VERIFY(m_shell->delegate.calls.contains("moveToMain"));
        settle();
        QCOMPARE(apiWorkCodes(), requests);
        QCOMPARE(user().selectUserType(), userType);
        if (userType == QVTUserType_Receiver)
            QCOMPARE(user().selectReciverInfo()->name(), chosen);
        if (userType == QVTUserType_AgencyManager) {
            QCOMPARE(user().selectAgencyInfo()->name(), chosen);
            // When an agency is picked from the push, the main screen is asked exactly once to
            // load that agency manager page.
            QCOMPARE(m_main->calls(QStringLiteral("setSAgencyManager_LoadPage 2")), 1);
        }
        // The push data and the message ID are kept or cleared together.
        QCOMPARE(!m_shell->delegate.pushData.isEmpty(), pushKept);
        QCOMPARE(!m_shell->delegate.pushMsgID.isEmpty(), pushKept);
    }

    // A recipient-only permission with no role selected makes 86 return two recipients, so a
    // picker popup opens. The receiver role is set while it shows, and cancelling (index 0) puts
    // the role back to none without going to main.
    void recipientPickCancelledRestoresTheRole()
    {
        script(QStringLiteral("86"), QStringLiteral("00"),
               QStringLiteral("ENC1^A1^3^19400101^김영희|ENC2^A2^7^19450101^이순자"));
        user().setPermission(QStringLiteral("0010000000"));
        user().setSelectUserType(QVTUserType_None);
        m_login->agreeAfterProcess();
        QTRY_VERIFY(m_shell->lastPopup());
        QCOMPARE(m_shell->lastPopup()->title(), QVTUserTypeChooser::kRecipientPopupTitle);
        QCOMPARE(user().selectUserType(), int(QVTUserType_Receiver));
        press(m_shell->lastPopup(), 0); // 취소
        QCOMPARE(user().selectUserType(), int(QVTUserType_None));
        QVERIFY(!m_shell->delegate.calls.contains("moveToMain"));
    }

    // When passcode is set, it matches the typed PIN 777777, and the PIN link asks the
    // operation-test question instead of the reset question. The first alert is answered with
    // answer, any later one with 0. serverSet is the expected networkStatus value, or
    // "certification" for the reset path.
    void resetLink_data()
    {
        QTest::addColumn<QString>("passcode");
        QTest::addColumn<int>("network");
        QTest::addColumn<int>("answer");
        QTest::addColumn<QStringList>("alerts");
        QTest::addColumn<QString>("serverSet");
        QTest::addColumn<bool>("toast");
        const QString question = QVTLoginViewController::kOperationTestQuestionText;
        QTest::newRow("no operation-test passcode: reset")
            << "" << int(NetworkKind::Cellular) << 1
            << QStringList{QVTLoginViewController::kResetQuestionText} << "certification" << false;
        // On Wi-Fi, the toast with the mobile-network text is expected right after the tap, before
        // any alert is answered.
        QTest::newRow("operation test on, over Wi-Fi")
            << "777777" << int(NetworkKind::WiFi) << 1
            << QStringList{question, QVTLoginViewController::kOperationTestOnText} << "1" << true;
        QTest::newRow("operation test off")
            << "777777" << int(NetworkKind::Cellular) << 0
            << QStringList{question, QVTLoginViewController::kOperationTestOffText} << "2" << false;
    }
    // A session ID is stored first. The reset path must keep it and open certification. Both
    // operation-test answers must clear it, store the network status and log out.
    void resetLink()
    {
        QFETCH(QString, passcode);
        QFETCH(int, network);
        QFETCH(int, answer);
        QFETCH(QStringList, alerts);
        QFETCH(QString, serverSet);
        QFETCH(bool, toast);
        if (!passcode.isEmpty())
            Settings::setOperationTestPasscode(passcode);
        Settings::setE2ESessionID(QStringLiteral("kept"));
        m_service->reachability->setKind(NetworkKind(network));
        m_login->tfPW()->setText(QStringLiteral("777777"));
        m_login->btnPWLink()->click();
        QCOMPARE(m_shell->delegate.calls.contains("showToastView " +
                                                  QVTLoginViewController::kOperationTestMobileText),
                 toast);
        QStringList shown;
        for (int i = 0; i < alerts.size(); ++i) {
            // Each expected alert must be on top before it is read and answered. The collected
            // texts are then compared in order against the table.
            QVERIFY(m_shell->lastPopup());
            shown << popupMessage(m_shell->lastPopup());
            press(m_shell->lastPopup(), i == 0 ? answer : 0);
        }
        QCOMPARE(shown, alerts);
        if (serverSet == QLatin1String("certification")) {
            QTRY_VERIFY(certificationOnTop());
            QCOMPARE(Settings::E2ESessionID(), QStringLiteral("kept"));
            return;
        }
        QCOMPARE(Settings::networkStatus(), serverSet);
        QCOMPARE(Settings::E2ESessionID(), QString());
        QVERIFY(m_shell->delegate.calls.contains("logout"));
    }

    // The screen is rebuilt after storing a last login ID and a failure count of 5, so the
    // appearing code reads them. The ID field shows the saved ID read-only, and the version label
    // is built from the app version.
    void appearing()
    {
        delete m_stack.data();
        settle();
        Settings::setLastLoginID(QStringLiteral("01099998888"));
        Settings::setLoginCnt(QStringLiteral("5"));
        m_login = new QVTLoginViewController;
        m_stack = new ui::NavigationController(m_login);
        m_shell->delegate.loginNavigation = m_stack;
        m_shell->window->setRootViewController(m_stack);
        settle();
        QCOMPARE(m_login->tfID()->text(), QStringLiteral("01099998888"));
        QVERIFY(m_login->tfID()->isReadOnly());
        QCOMPARE(m_login->lbVersion()->text(),
                 QStringLiteral("버전  %1").arg(QVTBaseViewController::appInfo().deviceInfo().appVersion));
        // With a stored count of 5, appearing shows the five-failure alert with only 재설정, and the
        // spoken login guide is held back. Its one button opens certification, and the exit flag
        // is N.
        QCOMPARE(popupMessage(m_shell->lastPopup()), QVTLoginViewController::kFiveFailuresText);
        QCOMPARE(buttonTitles(m_shell->lastPopup()), QStringList{"재설정"});
        QVERIFY(!m_shell->delegate.calls.contains("textToSpeech " + QVTLoginViewController::kLoginGuideText));
        press(m_shell->lastPopup(), 0);
        QTRY_VERIFY(certificationOnTop());
        QCOMPARE(QVTBaseViewController::appInfo().exitFlag(), QStringLiteral("N"));
    }

    // There are 24 sentences and 26 taps. Taps 1–24 speak each sentence in order, tap 25 speaks an
    // empty text, and tap 26 starts again at the first sentence.
    void speechTestWrapsAfterTheLastSentence()
    {
        const QStringList sentences = QVTLoginViewController::kSpeechTestSentences;
        QCOMPARE(sentences.size(), 24);
        for (int i = 0; i < 26; ++i)
            m_login->btnTTSTest()->click();
        QStringList spoken = m_shell->delegate.callsStartingWith("textToSpeech ");
        QCOMPARE(spoken.size(), 26);
        QCOMPARE(spoken.at(0), "textToSpeech " + sentences.first());
        QCOMPARE(spoken.at(23), "textToSpeech " + sentences.last());
        QCOMPARE(spoken.at(24), QStringLiteral("textToSpeech "));
        QCOMPARE(spoken.at(25), "textToSpeech " + sentences.first());
    }
};

QTEST_MAIN(TestLoginScreen)
#include "tst_login_screen.moc"
