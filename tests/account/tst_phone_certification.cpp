// Phone certification: the check orders and messages of both buttons, what is stored and sent
// (read back as the server reads it), the resend throttle on the app's countdown with fake timers,
// refused and failed requests, the two roles and the screen's appearance. Against the in-process
// stand-in.
#include "account/support/AccountTestKit.h"

#include "account/AccountInputChecks.h"
#include "account/QVTPWSettingViewController.h"
#include "account/QVTPhoneCertificationViewController.h"
#include "localservice/LocalService.h"
#include "model/QVTAppInfo.h"
#include "model/Settings.h"
#include "net/TransportFailure.h"
#include "platform/ui/KeyboardService.h"
#include "platform/ui/NavigationController.h"

#include <QtTest>

using namespace hc;
using hc::test::popupMessage;
using hc::test::press;
using hc::test::settle;
namespace checks = hc::AccountInputChecks;

namespace {
const QString kCertificationSent; // the table's "no message": the request goes out
// This is the single button shared by every check alert and by the sent-SMS alert.
const QStringList kCertificationOk = {QStringLiteral("확인")};
} // namespace

class TestPhoneCertification : public QObject
{
    Q_OBJECT

    std::unique_ptr<test::AccountFixture> m_fx;

    // The first set-up has the screen as the root of the login stack; a reset pushes it over the
    // login screen.
    QVTPhoneCertificationViewController* showScreen(bool isStartFirst)
    {
        auto* screen = new QVTPhoneCertificationViewController;
        screen->setIsStartFirst(isStartFirst);
        return m_fx->show(screen, isStartFirst);
    }
    // A missing widget aborts the whole run with qFatal instead of returning null, so callers can
    // chain ->click() directly.
    template <class T = QPushButton> T* widget(QVTPhoneCertificationViewController* screen, const char* name)
    {
        T* found = screen->view()->findChild<T*>(QLatin1String(name));
        if (!found)
            qFatal("no widget %s", name);
        return found;
    }
    QVTPopupView* lastPopup() const { return m_fx->shell.lastPopup(); }
    // Starts the app's countdown and lets it run until secondsLeft remain.
    void countdownTo(int secondsLeft)
    {
        m_fx->delegate.startCertificationTimer();
        m_fx->shell.timers->tick(AppTimers::kCertificationSeconds - secondsLeft);
        QCOMPARE(m_fx->delegate.certificationButtonTimerCnt(), secondsLeft);
    }

private Q_SLOTS:
    void init() { m_fx = std::make_unique<test::AccountFixture>(); }
    void cleanup() { m_fx.reset(); }

    // The rows fix the order of the checks. An empty number is reported even while counting down,
    // a bad format comes before the pending check, and the pending check applies only while more
    // than 1 second is left: 2 left is refused, 1 left sends. The accepted forms include hyphens
    // and blanks, and a ten-digit 011 number.
    void smsButtonChecksInOrder_data()
    {
        QTest::addColumn<QString>("phone");
        QTest::addColumn<int>("secondsLeft"); // of a running countdown; 0: none runs
        QTest::addColumn<QString>("message");
        QTest::newRow("empty") << "" << 0 << checks::kPhoneEmptyText;
        QTest::newRow("empty, counting down") << "" << 300 << checks::kPhoneEmptyText;
        QTest::newRow("nine digits") << "010123456" << 0 << checks::kPhoneFormatText;
        QTest::newRow("prefix 012") << "012-3456-7890" << 0 << checks::kPhoneFormatText;
        QTest::newRow("letters") << "전화번호" << 0 << checks::kPhoneFormatText;
        QTest::newRow("not mobile, counting down") << "0101234" << 300 << checks::kPhoneFormatText;
        QTest::newRow("counting down, 300 left") << "010-1234-5678" << 300 << checks::kSmsPendingText;
        QTest::newRow("counting down, 2 left") << "010-1234-5678" << 2 << checks::kSmsPendingText;
        QTest::newRow("counting down, 1 left") << "010-1234-5678" << 1 << kCertificationSent;
        QTest::newRow("eleven digits") << "01012345678" << 0 << kCertificationSent;
        QTest::newRow("ten digits with blanks") << "011 123 4567" << 0 << kCertificationSent;
    }
    // A rejected row must show exactly one 알림 alert with 확인, send nothing and store no login ID.
    void smsButtonChecksInOrder()
    {
        QFETCH(QString, phone);
        QFETCH(int, secondsLeft);
        QFETCH(QString, message);
        auto* screen = showScreen(true);
        if (secondsLeft > 0)
            countdownTo(secondsLeft);
        widget<QLineEdit>(screen, "tfPhoneNum")->setText(phone);
        widget(screen, "btnSendPhoneNum")->click();

        if (message != kCertificationSent) {
            QCOMPARE(m_fx->shell.popups().size(), 1);
            QCOMPARE(lastPopup()->title(), QStringLiteral("알림"));
            QCOMPARE(popupMessage(lastPopup()), message);
            QCOMPARE(lastPopup()->buttonTitles(), kCertificationOk);
            QCOMPARE(m_fx->sentCount(), 0);
            QCOMPARE(Settings::lastLoginID(), std::nullopt); // nothing stored either
            return;
        }
        // The number as typed is the login ID, stored before the request leaves.
        QCOMPARE(Settings::lastLoginID(), std::optional<QString>(phone));
        QCOMPARE(m_fx->service.appInfo->userInfo().loginID(), phone);
        const QList<test::SentRequest> sent = m_fx->sent();
        QCOMPARE(sent.size(), 1);
        // The SMS request is work code 34 with the number as typed in header field 4 and no data.
        QCOMPARE(sent.first().workCode, QStringLiteral("34"));
        QCOMPARE(sent.first().header.value(4), phone);
        QCOMPARE(sent.first().data, QString());

        // After the reply, the sent alert appears and the app's countdown runs from 300 again,
        // including in the row that had 1 second left.
        QVERIFY(m_fx->waitForPopups(1));
        QCOMPARE(popupMessage(lastPopup()), QVTPhoneCertificationViewController::kSmsSentText);
        QCOMPARE(lastPopup()->buttonTitles(), kCertificationOk);
        QVERIFY(m_fx->delegate.isCertificationTimerRunning());
        QCOMPARE(m_fx->delegate.certificationButtonTimerCnt(), 300); // a resend starts it again
    }

    // The certification number is checked before the phone. Both empty reports the number, and
    // only after that is an empty phone reported. The data sent is number^Y^ for a first set-up
    // and number^N^ for a reset.
    void confirmButtonChecksInOrder_data()
    {
        QTest::addColumn<QString>("number");
        QTest::addColumn<QString>("phone");
        QTest::addColumn<bool>("isStartFirst");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("data");
        QTest::newRow("both empty") << ""
                                    << "" << true << checks::kCertificationEmptyText << "";
        QTest::newRow("number empty") << ""
                                      << "01012345678" << true << checks::kCertificationEmptyText << "";
        QTest::newRow("phone empty") << "123456"
                                     << "" << false << checks::kPhoneEmptyText << "";
        // No form check here: a phone number that is not a mobile number is sent all the same.
        QTest::newRow("phone not a mobile number") << "123456"
                                                   << "12345" << false << kCertificationSent << "123456^N^";
        QTest::newRow("first set-up") << "654321"
                                      << "010-9876-5432" << true << kCertificationSent << "654321^Y^";
        QTest::newRow("reset") << "654321"
                               << "010-9876-5432" << false << kCertificationSent << "654321^N^";
    }
    void confirmButtonChecksInOrder()
    {
        QFETCH(QString, number);
        QFETCH(QString, phone);
        QFETCH(bool, isStartFirst);
        QFETCH(QString, message);
        QFETCH(QString, data);
        auto* screen = showScreen(isStartFirst);
        // The stack depth is taken before the request, so success must push exactly one screen on
        // top of it.
        const qsizetype depth = m_fx->stack->viewControllers().size();
        widget<QLineEdit>(screen, "tfPhoneNum")->setText(phone);
        widget<QLineEdit>(screen, "tfCertificationNum")->setText(number);
        widget(screen, "btnSendCertificationNum")->click();

        if (message != kCertificationSent) {
            QCOMPARE(popupMessage(lastPopup()), message);
            QCOMPARE(lastPopup()->buttonTitles(), kCertificationOk);
            QCOMPARE(m_fx->sentCount(), 0);
            QCOMPARE(Settings::lastLoginID(), std::nullopt);
            return;
        }
        QCOMPARE(Settings::lastLoginID(), std::optional<QString>(phone)); // before the reply
        const QList<test::SentRequest> sent = m_fx->sent();
        QCOMPARE(sent.size(), 1);
        // Certification is work code 01, with the phone in header field 4 and the role flag in the
        // data.
        QCOMPARE(sent.first().workCode, QStringLiteral("01"));
        QCOMPARE(sent.first().header.value(4), phone);
        QCOMPARE(sent.first().data, data);

        // Success: the PIN setting screen with the same role, on the login stack.
        QTRY_COMPARE_WITH_TIMEOUT(m_fx->stack->viewControllers().size(), depth + 1, 10000);
        auto* next = qobject_cast<QVTPWSettingViewController*>(m_fx->stack->topViewController());
        QVERIFY(next);
        QCOMPARE(next->isStartFirst(), isStartFirst);
        // Success stops the app's countdown exactly once and shows no popup.
        QCOMPARE(m_fx->delegate.callsStartingWith(QStringLiteral("stopCertificationTimer")).size(), 1);
        QCOMPARE(m_fx->shell.popups().size(), 0);
    }

    // The keyboard's room at the bottom of the form (the scroll view's inset) shows the form's
    // background, not a blank block.
    void keyboardRoomShowsTheBackground()
    {
        // The keyboard is shown with a focused field, so the scroll view's bottom inset must equal
        // the keyboard's default height.
        auto* screen = showScreen(true);
        widget<QLineEdit>(screen, "tfPhoneNum")->setFocus();
        m_fx->shell.keyboard->show();
        settle();
        QCOMPARE(screen->scrollView()->contentInset().bottom(), ui::KeyboardService::kDefaultHeight);
        const QImage shown = screen->view()->grab().toImage();
        const int insetTop = screen->view()->height() - ui::KeyboardService::kDefaultHeight;
        // Pixels at x = 5 are compared. A point 10 px above the inset top is the reference, and
        // points 10 px inside the inset and 5 px from the bottom must have the same color.
        const QColor background = shown.pixelColor(5, insetTop - 10); // below the form, above the inset
        QCOMPARE(shown.pixelColor(5, insetTop + 10), background);
        QCOMPARE(shown.pixelColor(5, shown.height() - 5), background);
    }

    // After a sent SMS a new request waits while the countdown has more than 1 second left, and
    // the screen shows the time left; the countdown is the app's, so a new screen sees it too;
    // success stops it.
    void resendWaitsForTheCountdown()
    {
        // The countdown label stays hidden until an SMS has gone out. With the count at 300 it
        // reads 4:59, and ten ticks later 4:49.
        auto* screen = showScreen(true);
        QLabel* countdown = widget<QLabel>(screen, "lbCertificationTime");
        QVERIFY(!countdown->isVisible());
        widget<QLineEdit>(screen, "tfPhoneNum")->setText(QStringLiteral("01012345678"));
        widget(screen, "btnSendPhoneNum")->click();
        QVERIFY(m_fx->waitForPopups(1));
        press(lastPopup(), 0);
        QCOMPARE(m_fx->delegate.certificationButtonTimerCnt(), 300);
        QVERIFY(countdown->isVisible());
        QCOMPARE(countdown->text(), QStringLiteral("인증번호 재요청은 4:59 후에 할 수 있습니다."));

        m_fx->shell.timers->tick(10);
        QCOMPARE(countdown->text(), QStringLiteral("인증번호 재요청은 4:49 후에 할 수 있습니다."));
        widget(screen, "btnSendPhoneNum")->click();
        QCOMPARE(popupMessage(lastPopup()), checks::kSmsPendingText);
        press(lastPopup(), 0);

        // Leaving the screen does not reset it.
        auto* again = new QVTPhoneCertificationViewController;
        m_fx->stack->pushViewController(again, false);
        settle();
        QCOMPARE(widget<QLineEdit>(again, "tfPhoneNum")->text(), QStringLiteral("01012345678"));
        widget(again, "btnSendPhoneNum")->click();
        QCOMPARE(popupMessage(lastPopup()), checks::kSmsPendingText);
        press(lastPopup(), 0);
        m_fx->stack->popViewController(false);
        settle();
        QCOMPARE(m_fx->sentCount(), 1);

        // 10 + 289 = 299 ticks after the first request leave 1 second, which hides the label and
        // lets a second request go. That send restarts the count at 300.
        m_fx->shell.timers->tick(289); // 1 left: 299 seconds after the first request
        QCOMPARE(m_fx->delegate.certificationButtonTimerCnt(), 1);
        QVERIFY(!countdown->isVisible()); // a new request may go
        widget(screen, "btnSendPhoneNum")->click();
        QVERIFY(m_fx->waitForPopups(1));
        QCOMPARE(popupMessage(lastPopup()), QVTPhoneCertificationViewController::kSmsSentText);
        press(lastPopup(), 0);
        QCOMPARE(m_fx->sentCount(), 2);
        QCOMPARE(m_fx->delegate.certificationButtonTimerCnt(), 300);

        // A successful certification stops the shared countdown and hides the label on the first
        // screen.
        widget<QLineEdit>(screen, "tfCertificationNum")->setText(QStringLiteral("123456"));
        widget(screen, "btnSendCertificationNum")->click();
        QTRY_VERIFY_WITH_TIMEOUT(qobject_cast<QVTPWSettingViewController*>(m_fx->stack->topViewController()),
                                 10000);
        QVERIFY(!m_fx->delegate.isCertificationTimerRunning());
        QVERIFY(countdown->isHidden());
    }

    // A refusal shows the server's message and code through the common step and nothing more:
    // no countdown, no next screen.
    void refusedRequestsLeaveTheScreen_data()
    {
        QTest::addColumn<QString>("workCode");
        QTest::newRow("SMS request") << "34";
        QTest::newRow("certification") << "01";
    }
    void refusedRequestsLeaveTheScreen()
    {
        // Both fields are filled with valid values, so either button passes its checks and reaches
        // the server, which refuses with E5. The screen opens in the reset role.
        QFETCH(QString, workCode);
        localservice::WorkCodeReply refusal;
        refusal.responseCode = QStringLiteral("E5");
        refusal.message = QStringLiteral("요청을 처리할 수 없습니다.");
        m_fx->service.service->setWorkCodeReply(workCode, refusal);
        auto* screen = showScreen(false);
        widget<QLineEdit>(screen, "tfPhoneNum")->setText(QStringLiteral("01012345678"));
        widget<QLineEdit>(screen, "tfCertificationNum")->setText(QStringLiteral("123456"));
        widget(screen, workCode == QLatin1String("34") ? "btnSendPhoneNum" : "btnSendCertificationNum")
            ->click();
        QVERIFY(m_fx->waitForPopups(1));
        settle();
        // After settling exactly one popup remains, the countdown never started and the screen is
        // still on top.
        QCOMPARE(m_fx->shell.popups().size(), 1);
        QCOMPARE(popupMessage(lastPopup()), QStringLiteral("요청을 처리할 수 없습니다.\n[E5]"));
        QCOMPARE(lastPopup()->buttonTitles(), (QStringList{QStringLiteral("닫기"), QStringLiteral("확인")}));
        QVERIFY(!m_fx->delegate.isCertificationTimerRunning());
        QCOMPARE(m_fx->stack->topViewController(), screen);
    }

    // Without a reply one alert: off the cellular network the client's refusal (the common step
    // is silent for it), after a dropped connection the common step's connection alert alone.
    void failuresWithoutAReply_data()
    {
        QTest::addColumn<bool>("wifi");
        QTest::addColumn<QStringList>("messages");
        QTest::newRow("wifi") << true << QStringList{kWiFiInUseText};
        QTest::newRow("dropped connection")
            << false << QStringList{QVTBaseViewController::kConnectionFailureText};
    }
    void failuresWithoutAReply()
    {
        // On Wi-Fi the client refuses before sending, so nothing reaches the service. A dropped
        // connection sends one request that gets no reply. In both cases the alerts are collected
        // in the order they were shown.
        QFETCH(bool, wifi);
        QFETCH(QStringList, messages);
        if (wifi)
            m_fx->service.reachability->setKind(NetworkKind::WiFi);
        else
            m_fx->service.service->setFault(localservice::Fault::DropConnection);
        auto* screen = showScreen(true);
        widget<QLineEdit>(screen, "tfPhoneNum")->setText(QStringLiteral("01012345678"));
        widget(screen, "btnSendPhoneNum")->click();
        QVERIFY(m_fx->waitForPopups(messages.size()));
        settle();
        QStringList shown;
        for (QVTPopupView* popup : m_fx->shell.popups())
            shown.append(popupMessage(popup));
        QCOMPARE(shown, messages);
        QVERIFY(!m_fx->delegate.isCertificationTimerRunning());
        QCOMPARE(m_fx->sentCount(), wifi ? 0 : 1);
    }

    void rolesDecideTheButtons_data()
    {
        QTest::addColumn<bool>("isStartFirst");
        QTest::newRow("first set-up") << true;
        QTest::newRow("reset") << false;
    }
    // The role fixes the buttons. A first set-up hides Back and labels the exit button 종료. A reset
    // shows Back and labels it 취소.
    void rolesDecideTheButtons()
    {
        QFETCH(bool, isStartFirst);
        auto* screen = showScreen(isStartFirst);
        auto* back = widget(screen, "btnBack");
        auto* exit = widget(screen, "btnExitApp");
        QCOMPARE(back->isHidden(), isStartFirst);
        QCOMPARE(exit->text(), isStartFirst ? QStringLiteral("종료") : QStringLiteral("취소"));

        exit->click();
        if (isStartFirst) {
            // 종료 asks 종료할까요? with 아니요/예. Declining must not log out.
            QCOMPARE(popupMessage(lastPopup()), QStringLiteral("종료할까요?"));
            QCOMPARE(lastPopup()->buttonTitles(),
                     (QStringList{QStringLiteral("아니요"), QStringLiteral("예")}));
            press(lastPopup(), 0);
            QVERIFY(m_fx->delegate.callsStartingWith(QStringLiteral("logout")).isEmpty());
            return;
        }
        // In the reset role, both the cancel button and Back ask 취소할까요?. Declining keeps the
        // screen, and confirming pops back to the root login screen, leaving one entry on the
        // stack.
        QCOMPARE(popupMessage(lastPopup()), QStringLiteral("취소할까요?"));
        QCOMPARE(lastPopup()->buttonTitles(), (QStringList{QStringLiteral("취소"), QStringLiteral("확인")}));
        press(lastPopup(), 0);
        QCOMPARE(m_fx->stack->topViewController(), screen);
        back->click();
        QCOMPARE(popupMessage(lastPopup()), QStringLiteral("취소할까요?"));
        press(lastPopup(), 1);
        QCOMPARE(m_fx->stack->viewControllers().size(), 1); // back at the login screen
        QCOMPARE(m_fx->stack->topViewController(), m_fx->root.data());
    }

    void appearing()
    {
        // The stored last login ID prefills the phone field, and the spoken guide is played when
        // the screen appears.
        Settings::setLastLoginID(QStringLiteral("010-5555-6666"));
        auto* screen = showScreen(false);
        QCOMPARE(screen->lbTitle()->text(), QStringLiteral("휴대폰 인증"));
        QCOMPARE(widget<QLineEdit>(screen, "tfPhoneNum")->text(), QStringLiteral("010-5555-6666"));
        QVERIFY(m_fx->delegate.calls.contains(QStringLiteral("textToSpeech ") +
                                              QVTPhoneCertificationViewController::kSpokenGuide));
        // These layout values pin the positions of the content and SMS info views, and the form's
        // scroll height, for this screen.
        QCOMPARE(screen->contentsView()->y(), 0);
        QCOMPARE(screen->smsInfoMessage()->y(), 240);
        QCOMPARE(screen->scrollView()->widget()->height(),
                 QVTPhoneCertificationViewController::kFormHeight + 130);
        QCOMPARE(screen->scrollViewForVisible(), screen->scrollView());

        // Appearing again empties the certification number only.
        auto* number = widget<QLineEdit>(screen, "tfCertificationNum");
        // Covering and uncovering the screen makes it appear again. That empties the certification
        // number, while the phone number stays.
        number->setText(QStringLiteral("123456"));
        m_fx->stack->pushViewController(new QVTBaseViewController, false);
        settle();
        m_fx->stack->popViewController(false);
        settle();
        QCOMPARE(number->text(), QString());
        QCOMPARE(widget<QLineEdit>(screen, "tfPhoneNum")->text(), QStringLiteral("010-5555-6666"));

        // Return in a field runs its button.
        QTest::keyClick(number, Qt::Key_Return);
        QCOMPARE(popupMessage(lastPopup()), checks::kCertificationEmptyText);
    }
};

QTEST_MAIN(TestPhoneCertification)
#include "tst_phone_certification.moc"
