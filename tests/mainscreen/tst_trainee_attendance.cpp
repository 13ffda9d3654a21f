// The trainee's QR attendance on the main screen against the in-process stand-in with scripted
// replies: the scan (the scanner stack presented and kept, the codes from the fake scanner's
// worker thread handled on the main thread, the scanner stopped), the one-shot rule (two codes in
// one detection, a second scan after the QR button), the texts that are not sent (3 characters or
// fewer, separators, control characters, more than 256 bytes), the "63" reply (the trainee
// signature, refusals with their two popups, a Wi-Fi refusal) and the day's attendance ("62":
// marks, messages, its own refusal texts, short data).
#include "app/support/AppTestKit.h"
#include "ui/support/ShellTestKit.h"

#include "localservice/LocalService.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Services.h"
#include "platform/ui/fake/FakeQrScanner.h"
#include "ui/QVTPlaceholderViewController.h"
#include "ui/QVTPopupView.h"
#include "ui/QVTScreenFactory.h"
#include "visit/QVTMainViewController.h"
#include "visit/QVTQRAttendanceViewController.h"
#include "visit/TraineeAttendance.h"

#include <QtTest>

#include <thread>

using namespace hc;
using hc::test::popupMessage;
using hc::test::press;
using hc::test::settle;

// Each test function gets a new fixture, scanner factory and main screen, and scripted replies
// decide what the service answers for the "62" and "63" work codes.
class TestTraineeAttendance : public QObject
{
    Q_OBJECT

    std::unique_ptr<test::ScreenFixture> m_env;
    QPointer<ui::NavigationController> m_stack;
    QPointer<QVTMainViewController> m_main;
    // Ownership passes to Services in init. The raw pointer is kept only to read made() and
    // last().
    ui::FakeQrScannerFactory* m_scanners = nullptr;

    // Reorders the arguments for service.script. By default the reply is accepted ("00") and has
    // no reply work code of its own.
    void script(const QString& workCode, const QString& data,
                const QString& responseCode = QStringLiteral("00"), const QString& replyWorkCode = QString())
    {
        m_env->service.script(workCode, replyWorkCode, data, responseCode);
    }
    QStringList popupMessages() const
    {
        QStringList out;
        for (QVTPopupView* popup : m_env->shell.popups())
            out << popupMessage(popup);
        return out;
    }
    // Presses the first button of the last popup until no popup is left.
    void closePopups()
    {
        while (QVTPopupView* popup = m_env->shell.lastPopup())
            press(popup, 0);
    }
    // The newest scanner made by the factory. The tests check that only one is made.
    ui::FakeQrScanner* scanner() const { return m_scanners->last(); }
    // The QR button up to a running scanner.
    void openScanner()
    {
        m_main->qrButtonAction();
        settle();
        // Polls until the scanner reports it is running, because presenting it is not finished
        // when the action returns.
        QTRY_VERIFY(scanner()->isRunning());
    }
    // Codes read by the scanner on a worker thread, handled on the main thread.
    void detect(const QStringList& texts)
    {
        // Each text becomes one code object, and the whole list arrives as a single detection.
        QList<ui::QrCodeObject> codes;
        for (const QString& text : texts)
            codes.append({text});
        ui::FakeQrScanner* fake = scanner();
        bool injected = false;
        // The worker is joined before injected is read. The settle that follows lets the main
        // thread handle what the injection queued.
        std::thread worker([&] { injected = fake->inject(codes); }); // the scanner's own thread
        worker.join();
        QVERIFY(injected);
        settle();
    }
    // The screen on top of the main stack, with its values.
    QString top() const
    {
        // Returns "main" when the top is not a placeholder. Otherwise it returns the screen name,
        // sign type, service type and QR parameter, for example "QVTSignatureViewController 900004
        // 400004 HCEDU-2026-0001-1".
        auto* screen = qobject_cast<QVTPlaceholderViewController*>(m_stack->topViewController());
        if (!screen)
            return QStringLiteral("main");
        const QVariantMap p = screen->parameters();
        return QStringLiteral("%1 %2 %3 %4")
            .arg(
                screen->screenName(), p.value(QStringLiteral("signType")).toString(),
                p.value(QStringLiteral("serviceType")).toString(),
                p.value(QStringLiteral("paramDic")).toMap().value(TraineeAttendance::kQRParamKey).toString());
    }

private Q_SLOTS:
    void init()
    {
        // The scanner factory is installed before the main screen exists, so the screen's scanner
        // comes from it. The QR attendance factory builds the real scan screen around that
        // scanner. The day reply is scripted with both marks at 0, so the day request made by the
        // trainee layout shows no popup. Clearing the delegate calls at the end leaves each test
        // only its own calls.
        m_env = std::make_unique<test::ScreenFixture>();
        m_scanners = new ui::FakeQrScannerFactory;
        ui::Services::setQrScanners(std::unique_ptr<ui::QrScannerFactory>(m_scanners));
        QVERIFY(m_env->service.setUpSession());
        QVTScreenFactory::shared().qrAttendance = [](ui::QrScanner& s) {
            return new QVTQRAttendanceViewController(s);
        };
        script(QStringLiteral("62"), QStringLiteral("교육^오늘^0^0"));
        m_main = new QVTMainViewController;
        m_stack = new ui::NavigationController(m_main);
        m_env->shell.delegate.mainNavigation = m_stack;
        m_env->shell.delegate.mainScreen = m_main;
        m_env->showStack(m_stack);
        m_env->service.appInfo->userInfo().setPermission(QStringLiteral("0000000010"));
        m_env->service.appInfo->userInfo().setSelectUserType(QVTUserType_Student);
        m_main->makeViewForUserType();
        m_env->waitForReplies(QStringLiteral("62"), 1); // every trainee layout asks for the day
        QVERIFY(m_env->shell.popups().isEmpty());
        m_env->shell.delegate.calls.clear();
        QCOMPARE(m_scanners->made(), 1); // one scanner for the screen's life
    }
    void cleanup()
    {
        // The scanner stack is deleted along with the main stack. qrSent is static, so it is reset
        // here or it would carry over into the next test.
        delete m_env->shell.delegate.reportNavigation.data();
        delete m_stack.data();
        settle();
        TraineeAttendance::setQrSent(false);
        m_env.reset();
    }

    // A qrSent left true is cleared by the QR button. The scanner stack is presented through the
    // delegate's reportNavigation with the overCurrentContext style, and its screen wraps the
    // factory's scanner. Closing it stops the scanner, drops the stack, sends nothing and makes no
    // new scanner.
    void qrButtonPresentsTheScannerAndKeepsItsStack()
    {
        TraineeAttendance::setQrSent(true);
        openScanner();
        QVERIFY(!TraineeAttendance::qrSent()); // cleared by the button
        ui::NavigationController* stack = m_main->traineeAttendance()->scannerStack();
        QVERIFY(stack);
        QCOMPARE(m_env->shell.delegate.reportNavigation.data(), stack);
        QCOMPARE(stack->property(TraineeAttendance::kPresentationStyleProperty).toString(),
                 QStringLiteral("overCurrentContext"));
        auto* screen = qobject_cast<QVTQRAttendanceViewController*>(stack->topViewController());
        QVERIFY(screen);
        QCOMPARE(&screen->scanner(), static_cast<ui::QrScanner*>(scanner()));
        // "닫기" dismisses the scan; nothing is sent.
        screen->btnClose()->click();
        settle();
        QVERIFY(!scanner()->isRunning());
        QVERIFY(!m_main->traineeAttendance()->scannerStack());
        QVERIFY(m_env->service.sent(QStringLiteral("63")).isEmpty());
        QCOMPARE(m_scanners->made(), 1);
    }

    // A text is sent only if it has more than three characters, contains no '^', '|' or control
    // character, and is no longer than 256 copies of 'A' (257 is refused). Only the first sendable
    // code of a detection is sent: in "short then long", AB is skipped and CODE-2 goes out.
    void detectedTexts_data()
    {
        QTest::addColumn<QStringList>("codes");
        QTest::addColumn<QStringList>("sent");
        QTest::newRow("4 characters") << QStringList{"ABCD"} << QStringList{"ABCD"};
        QTest::newRow("3 characters") << QStringList{"ABC"} << QStringList();
        QTest::newRow("empty text") << QStringList{""} << QStringList();
        QTest::newRow("two codes, one request") << QStringList{"CODE-1", "CODE-2"} << QStringList{"CODE-1"};
        QTest::newRow("short then long") << QStringList{"AB", "CODE-2"} << QStringList{"CODE-2"};
        QTest::newRow("field separator") << QStringList{"CODE^1"} << QStringList();
        QTest::newRow("record separator") << QStringList{"CODE|1"} << QStringList();
        QTest::newRow("control character") << QStringList{"CODE\t1"} << QStringList();
        QTest::newRow("257 bytes") << QStringList{QString(257, u'A')} << QStringList();
        QTest::newRow("256 bytes") << QStringList{QString(256, u'A')} << QStringList{QString(256, u'A')};
        QTest::newRow("Hangul, unchanged") << QStringList{"출석코드 1차"} << QStringList{"출석코드 1차"};
    }
    void detectedTexts()
    {
        QFETCH(QStringList, codes);
        QFETCH(QStringList, sent);
        // The reply is a refusal, so these rows test what is sent, not a signature. Even when
        // nothing is sent, the scanner is stopped and its stack dismissed.
        script(QStringLiteral("63"), QString(), QStringLiteral("6301"));
        openScanner();
        detect(codes);
        QVERIFY(!scanner()->isRunning());
        QVERIFY(!m_main->traineeAttendance()->scannerStack()); // dismissed
        m_env->waitForReplies(QStringLiteral("63"), int(sent.size()));
        QCOMPARE(m_env->service.sent(QStringLiteral("63")), sent); // the text itself, no "^" added
        // qrSent is set only when a text actually went out.
        QCOMPARE(TraineeAttendance::qrSent(), !sent.isEmpty());
        if (sent.isEmpty())
            QVERIFY(m_env->shell.popups().isEmpty()); // no message either
    }

    // A detection with no codes leaves the scanner stack presented and sends nothing.
    void anEmptyDetectionDoesNothing()
    {
        openScanner();
        scanner()->injectAnyway({});
        settle();
        QVERIFY(m_main->traineeAttendance()->scannerStack());
        QVERIFY(m_env->service.sent(QStringLiteral("63")).isEmpty());
    }

    // After a send, a late code on the same scanner is ignored. Pressing the QR button again
    // reuses the one scanner, and the next code is sent.
    void aSecondScanSendsAgain()
    {
        script(QStringLiteral("63"), QString(), QStringLiteral("6301"));
        openScanner();
        detect({QStringLiteral("CODE-1")});
        m_env->waitForReplies(QStringLiteral("63"), 1);
        closePopups();
        // A late code of the same scan sends nothing.
        scanner()->injectAnyway({{QStringLiteral("CODE-LATE")}});
        settle();
        QCOMPARE(m_env->service.sent(QStringLiteral("63")).size(), 1);
        openScanner();
        detect({QStringLiteral("CODE-2")});
        m_env->waitForReplies(QStringLiteral("63"), 2);
        QCOMPARE(m_env->service.sent(QStringLiteral("63")), (QStringList{"CODE-1", "CODE-2"}));
        QCOMPARE(m_scanners->made(), 1);
    }

    void attendanceReply_data()
    {
        QTest::addColumn<QString>("responseCode");
        QTest::addColumn<QString>("replyWorkCode");
        QTest::addColumn<QString>("top");
        QTest::addColumn<QStringList>("popups");
        // An accepted reply opens the signature with the detected text under the QR key, whatever
        // the reply work code. Refusal 6301 shows the coded message and then the generic one,
        // while P3 shows only the generic one. Neither refusal leaves the main screen.
        const QString signature =
            QStringLiteral("QVTSignatureViewController 900004 400004 HCEDU-2026-0001-1");
        QTest::newRow("accepted") << "00"
                                  << "" << signature << QStringList();
        QTest::newRow("accepted, other reply work code") << "00"
                                                         << "99" << signature << QStringList();
        QTest::newRow("refused") << "6301"
                                 << ""
                                 << "main"
                                 << QStringList{"처리할 수 없습니다.\n[6301]", "처리할 수 없습니다."};
        QTest::newRow("refused, passing code") << "P3"
                                               << ""
                                               << "main" << QStringList{"처리할 수 없습니다."};
    }
    void attendanceReply()
    {
        QFETCH(QString, responseCode);
        QFETCH(QString, replyWorkCode);
        script(QStringLiteral("63"), QString(), responseCode, replyWorkCode);
        openScanner();
        detect({QStringLiteral("HCEDU-2026-0001-1")});
        m_env->waitForReplies(QStringLiteral("63"), 1);
        QTEST(top(), "top");
        QTEST(popupMessages(), "popups");
    }

    // On Wi-Fi the scan still ends with qrSent true, but no signature follows. The only popup is
    // the Wi-Fi text.
    void attendanceOffCellular()
    {
        openScanner();
        m_env->service.reachability->setKind(NetworkKind::WiFi);
        detect({QStringLiteral("HCEDU-2026-0001-1")});
        // The refusal comes with the work code "00" (the common step shows nothing), then the
        // screen shows the error text.
        QCOMPARE(popupMessages(), QStringList{kWiFiInUseText});
        QVERIFY(TraineeAttendance::qrSent()); // the scan is over
        QCOMPARE(top(), QStringLiteral("main"));
    }

    // The day data reads title^date^first^second, and the popup shows "title date" with an O for
    // each field equal to 1. Fields after the fourth are ignored. With fewer than four fields, or
    // with both marks at 0, no popup appears. Codes 6215 and 6216 add their own text after the
    // coded message, and 6216 shows no marks even though it has data.
    void day_data()
    {
        QTest::addColumn<QString>("responseCode");
        QTest::addColumn<QString>("data");
        QTest::addColumn<QStringList>("popups");
        QTest::addColumn<QStringList>("marks");
        QTest::newRow("first") << "00"
                               << "치매교육^2026.12.14^1^0" << QStringList{"치매교육 2026.12.14"}
                               << QStringList{"O", ""};
        QTest::newRow("second") << "00"
                                << "a^b^0^1" << QStringList{"a b"} << QStringList{"", "O"};
        QTest::newRow("both") << "00"
                              << "a^b^1^1^extra" << QStringList{"a b"} << QStringList{"O", "O"};
        QTest::newRow("none") << "00"
                              << "a^b^0^0" << QStringList() << QStringList();
        QTest::newRow("empty data") << "00"
                                    << "" << QStringList() << QStringList();
        QTest::newRow("three fields") << "00"
                                      << "a^b^1" << QStringList() << QStringList();
        QTest::newRow("not a trainee")
            << "6215"
            << "" << QStringList{"처리할 수 없습니다.\n[6215]", TraineeAttendance::kNotTraineeText}
            << QStringList();
        QTest::newRow("lookup error")
            << "6216"
            << "a^b^1^1" << QStringList{"처리할 수 없습니다.\n[6216]", TraineeAttendance::kLookupErrorText}
            << QStringList();
        QTest::newRow("other refusal") << "6299"
                                       << "" << QStringList{"처리할 수 없습니다.\n[6299]"} << QStringList();
    }
    void day()
    {
        QFETCH(QString, responseCode);
        QFETCH(QString, data);
        QFETCH(QStringList, marks);
        // This request is the second "62"; the first came from the layout in init. The speech is
        // expected only when marks are shown.
        script(QStringLiteral("62"), data, responseCode);
        m_main->checkStudentSendDayInfo();
        m_env->waitForReplies(QStringLiteral("62"), 2);
        QTEST(popupMessages(), "popups");
        const bool spoken = m_env->shell.delegate.calls.contains(QStringLiteral("textToSpeech ") +
                                                                 TraineeAttendance::kDaySpeech);
        QCOMPARE(spoken, !marks.isEmpty());
        if (marks.isEmpty())
            return;
        // The marks are read from the two labels of the last popup.
        QVTPopupView* popup = m_env->shell.lastPopup();
        auto* value1 = popup->findChild<QLabel*>(QStringLiteral("studentValue1"));
        auto* value2 = popup->findChild<QLabel*>(QStringLiteral("studentValue2"));
        QVERIFY(value1 && value2);
        QCOMPARE((QStringList{value1->text(), value2->text()}), marks);
    }

    void dayAtEveryTraineeLayout()
    {
        // Building the layout again asks for the day again, and neither request carries data.
        m_main->makeViewForUserType();
        m_env->waitForReplies(QStringLiteral("62"), 2);
        QCOMPARE(m_env->service.sent(QStringLiteral("62")), (QStringList{QString(), QString()})); // no data
    }
};

QTEST_MAIN(TestTraineeAttendance)
#include "tst_trainee_attendance.moc"
