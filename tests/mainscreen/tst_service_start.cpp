// The service start screen against the in-process stand-in with scripted replies: the service
// buttons by agency count, flow "H" (agency step with one and several agencies, the all-day
// question, the "11" request's fields, the stored visit in progress, approval and logout) and flow
// "S" (care-worker step, "15", no stored visit), the duplicate warnings, the battery warning and the
// attempt that a "취소" or an empty reply ends.
#include "app/support/AppTestKit.h"
#include "ui/support/ShellTestKit.h"

#include "localservice/LocalService.h"
#include "model/Settings.h"
#include "model/VisitRecords.h"
#include "platform/ui/NavigationController.h"
#include "ui/QVTPlaceholderViewController.h"
#include "ui/QVTScreenFactory.h"
#include "visit/QVTPaySelectViewController.h"

#include <QRegularExpression>
#include <QtTest>

using namespace hc;
using hc::test::popupMessage;
using hc::test::press;
using hc::test::settle;

namespace {
// beaconID^name^tagType^start^care cnt/code/name^bath^nurse^24^dup^bathdup^reciveNumber
QString record(const QString& care, const QString& bath = QStringLiteral("0"),
               const QString& nurse = QStringLiteral("0"), const QString& tail = QStringLiteral("N^N^N^RN1"))
{
    // Fills the care, bath and nurse counts and the trailing flags into one fixed record;
    // record("1") has care count 1, the other counts "0" and the flags "N^N^N^RN1".
    return QStringLiteral("B1^홍길동^05^20261214100000^%1^A0001^행복^%2^A0002^사랑^%3^A0003^푸른^%4")
        .arg(care, bath, nurse, tail);
}

// Popup messages may carry markup, so tests compare text with tags removed.
QString plain(const QString& text)
{
    QString t = text;
    // Removes every tag, and the next line turns each &nbsp; into a blank; "<b>a</b>&nbsp;b"
    // becomes "a b".
    t.remove(QRegularExpression(QStringLiteral("<[^>]*>")));
    return t.replace(QStringLiteral("&nbsp;"), QStringLiteral(" "));
}
} // namespace

// Each test pushes one service start screen over a placeholder main screen and scripts the
// service's replies per work code before pressing a service button.
class TestServiceStart : public QObject
{
    Q_OBJECT

    std::unique_ptr<test::ScreenFixture> m_env;
    QPointer<ui::NavigationController> m_stack;
    // A QPointer so a screen already popped and deleted reads as null.
    QPointer<QVTPaySelectViewController> m_screen;

    // Parses the record and hands it to the screen under the start record's dictionary key, with
    // the access type choosing flow "H" or "S".
    void open(const QString& text, const QString& accessType)
    {
        QVTBeaconProcess_Start start;
        start.initWithString(text);
        m_screen = new QVTPaySelectViewController(
            {{QVTBeaconProcess_Start::dictionaryKey(), QVariant::fromValue(start)}}, accessType);
        m_stack->pushViewController(m_screen, false);
        settle();
        // Calls are cleared after appearing, so tests never see the appearing speech;
        // speechOnAppearing pushes its own screen for that reason.
        m_env->shell.delegate.calls.clear();
    }
    QString lastMessage() const { return plain(popupMessage(m_env->shell.lastPopup())); }
    // Reads the popup's title through its "text" property from the child named "popupTitle"; with
    // no popup or no such child the result is empty.
    QString lastTitle() const
    {
        QVTPopupView* popup = m_env->shell.lastPopup();
        auto* label = popup ? popup->findChild<QWidget*>(QStringLiteral("popupTitle")) : nullptr;
        return label ? label->property("text").toString() : QString();
    }
    // Chooses row in the open choice and presses "확인".
    void pick(int row)
    {
        // Calls the row's button action directly with that row's button, then confirms.
        m_screen->popupSelectArrayButtonAction(m_screen->selectRowButtons().at(row));
        press(m_env->shell.lastPopup(), 1);
    }

private Q_SLOTS:
    void init()
    {
        m_env = std::make_unique<test::ScreenFixture>();
        QVERIFY(m_env->service.setUpSession());
        m_stack = new ui::NavigationController(new QVTPlaceholderViewController(
            QStringLiteral("QVTMainViewController"), QStringLiteral("메인")));
        m_env->shell.delegate.mainNavigation = m_stack;
        m_env->showStack(m_stack);
        // A battery value of "0" keeps the low-battery warning off unless a test sets another.
        m_env->shell.delegate.batteryValue = QStringLiteral("0");
        // A stored visit left by an earlier test would change the flow, so it is cleared here and
        // in cleanup.
        Settings::setServiceStart(QString());
        settle();
    }
    void cleanup()
    {
        delete m_stack.data();
        settle();
        Settings::setServiceStart(QString());
        m_env.reset();
    }

    void buttonsByCount_data()
    {
        QTest::addColumn<QString>("care");
        QTest::addColumn<bool>("enabled");
        // As the rows show, a count enables its button when its text, after any leading blanks,
        // begins with a number above zero, even with letters after it.
        QTest::newRow("0") << "0" << false;
        QTest::newRow("empty") << "" << false;
        QTest::newRow("x1") << "x1" << false;
        QTest::newRow("1") << "1" << true;
        QTest::newRow("3abc") << "3abc" << true;
        QTest::newRow(" 2") << " 2" << true;
    }
    void buttonsByCount()
    {
        QFETCH(QString, care);
        QFETCH(bool, enabled);
        open(record(care), QStringLiteral("H"));
        QCOMPARE(m_screen->btnServiceCare()->isEnabled(), enabled);
        // The bath count in the record is "0", so the bath button stays off in every row.
        QVERIFY(!m_screen->btnServiceBath()->isEnabled());
        // White when it can start, grey when not, from the button's own palette.
        const QColor grey(QStringLiteral("gray"));
        // A button's colour is checked in its own palette's Button role.
        QCOMPARE(m_screen->btnServiceCare()->palette().color(QPalette::Button), enabled ? QColor(Qt::white) : grey);
        QCOMPARE(m_screen->btnServiceBath()->palette().color(QPalette::Button), grey);
        // The info line is made from the record's name and its start field, with the date dotted
        // and the time in brackets.
        QCOMPARE(m_screen->lbInfo()->text(), QStringLiteral("홍길동 2026.12.14 (10:00:00)"));
    }

    void malformedRecordEnablesNothing()
    {
        // Only three fields, so no count can be read and every service button stays off.
        open(QStringLiteral("B1^홍길동^05"), QStringLiteral("H"));
        QVERIFY(!m_screen->btnServiceCare()->isEnabled());
        QVERIFY(!m_screen->btnServiceBath()->isEnabled());
        QVERIFY(!m_screen->btnServiceNurse()->isEnabled());
    }

    void speechOnAppearing_data()
    {
        QTest::addColumn<QString>("access");
        QTest::addColumn<QString>("speech");
        QTest::newRow("H") << "H"
                           << "써비스를 시작합니다, 급여종류를 선택하세요.";
        QTest::newRow("S") << "S"
                           << "업무를 시작합니다, 급여종류를 선택하세요.";
    }
    void speechOnAppearing()
    {
        QFETCH(QString, access);
        QFETCH(QString, speech);
        QVTBeaconProcess_Start start;
        start.initWithString(record(QStringLiteral("1")));
        auto* screen = new QVTPaySelectViewController(
            {{QVTBeaconProcess_Start::dictionaryKey(), QVariant::fromValue(start)}}, access);
        m_stack->pushViewController(screen, false);
        settle();
        // Flow "S" speaks a different opening than flow "H".
        QVERIFY(m_env->shell.delegate.calls.contains(QStringLiteral("textToSpeech ") + speech));
    }

    // Flow "H": count 1, no "07"; the request's fields; "12" stores the visit; approval; logout.
    void flowCareWorker()
    {
        open(record(QStringLiteral("1")), QStringLiteral("H"));
        // "11" is answered with work code "12" and data whose field 1 is "RN9".
        m_env->service.script(QStringLiteral("11"), QStringLiteral("12"), QStringLiteral("x^RN9"));
        m_screen->careButtonAction();
        settle();
        QCOMPARE(lastMessage(),
                 QStringLiteral("홍길동님의 방문요양 서비스를 시작합니다.\n2026.12.14 10:00:00"));
        // Button 1 confirms the start question.
        press(m_env->shell.lastPopup(), 1);
        m_env->waitForReplies(QStringLiteral("11"));
        // With a care count of 1 in flow "H", neither the agency request "07" nor the care-worker
        // request "18" goes out.
        QCOMPARE(m_env->service.sent(QStringLiteral("07")), QStringList());
        QCOMPARE(m_env->service.sent(QStringLiteral("18")), QStringList());
        // The "11" data: beacon ID, tag type, service kind, start, agency code, three zero values,
        // the all-day flag, the record's last field and a fixed field.
        QCOMPARE(m_env->service.sent(QStringLiteral("11")),
                 QStringList{QStringLiteral(
                     "B1^05^001^20261214100000^A0001^0.000000^0.000000^0.000000^N^RN1^20190612^")});
        // Approval stores the beacon ID joined to field 1 of the reply as the visit in progress.
        QCOMPARE(Settings::isServiceStart(), std::optional<QString>(QStringLiteral("B1^RN9")));
        QVERIFY(m_env->shell.delegate.calls.contains(QStringLiteral("startBeaconRegionForMonitoring")));
        QVERIFY(m_env->shell.delegate.calls.contains(QStringLiteral("textToSpeech 승인 되었습니다.")));
        QCOMPARE(lastMessage(), QStringLiteral("홍길동님의 방문요양 서비스 시작이 승인되었습니다."));
        QVERIFY(popupMessage(m_env->shell.lastPopup()).contains(QStringLiteral("승인")));
        QVERIFY(!m_env->shell.delegate.calls.contains(QStringLiteral("logout")));
        // Closing the approval with button 0 logs out exactly once.
        press(m_env->shell.lastPopup(), 0);
        QCOMPARE(m_env->shell.delegate.callsStartingWith(QStringLiteral("logout")).size(), 1);
    }

    void agencyStep_data()
    {
        QTest::addColumn<QString>("count");
        QTest::addColumn<QString>("agencies");
        QTest::addColumn<int>("row");
        QTest::addColumn<QString>("agency");
        QTest::newRow("count 3, one agency: no question") << "3"
                                                          << "E5^A0005^다섯" << -1 << "A0005";
        QTest::newRow("two agencies, second chosen") << "2"
                                                     << "E5^A0005^다섯|E6^A0006^여섯" << 1 << "A0006";
        QTest::newRow("two agencies, no touch: first") << "2"
                                                       << "E5^A0005^다섯|E6^A0006^여섯" << 0 << "A0005";
        // With a code repeated, the first agency holding it wins, unlike the schedule screen,
        // which takes the last.
        QTest::newRow("same code twice: the first") << "2"
                                                    << "E5^A0005^다섯|E6^A0005^여섯" << 1 << "A0005";
    }
    void agencyStep()
    {
        QFETCH(QString, count);
        QFETCH(QString, agencies);
        QFETCH(int, row);
        QFETCH(QString, agency);
        // Care count 0 and the bath count from the row, so the bath button is the one pressed.
        open(record(QStringLiteral("0"), count), QStringLiteral("H"));
        m_env->service.script(QStringLiteral("07"), QString(), agencies);
        m_env->service.script(QStringLiteral("11"), QStringLiteral("12"), QStringLiteral("x^RN9"));
        m_screen->bathButtonAction();
        m_env->waitForReplies(QStringLiteral("07"));
        // The agency request carries the beacon ID and the bath service kind.
        QCOMPARE(m_env->service.sent(QStringLiteral("07")), QStringList{QStringLiteral("B1^002^")});
        if (row >= 0) {
            QCOMPARE(lastTitle(), QVTPaySelectViewController::kAgencyTitle);
            QCOMPARE(lastMessage(), QVTPaySelectViewController::kAgencyTextH);
            QVERIFY(
                m_env->shell.delegate.calls.contains(QStringLiteral("textToSpeech 재가기관을 선택하세요.")));
            if (row > 0)
                pick(row);
            else
                press(m_env->shell.lastPopup(), 1);
        }
        // The chosen agency's code replaces the record's bath agency code before the confirmation
        // is shown.
        QCOMPARE(m_screen->record().bath_Agency_Code(), agency);
        press(m_env->shell.lastPopup(), 1); // the confirmation
        m_env->waitForReplies(QStringLiteral("11"));
        // Field 4 of the "11" data is that agency code.
        QCOMPARE(m_env->service.sent(QStringLiteral("11")).value(0).section(u'^', 4, 4), agency);
    }

    void cancelledAgencyChoiceEndsTheAttempt()
    {
        open(record(QStringLiteral("2")), QStringLiteral("S"));
        m_env->service.script(QStringLiteral("07"), QString(), QStringLiteral("E5^A0005^다섯|E6^A0006^여섯"));
        m_screen->careButtonAction();
        m_env->waitForReplies(QStringLiteral("07"));
        QCOMPARE(lastMessage(), QVTPaySelectViewController::kAgencyTextS);
        // Cancelling the agency list closes it without a new popup and sends no "18".
        press(m_env->shell.lastPopup(), 0);
        QVERIFY(!m_env->shell.lastPopup());
        QCOMPARE(m_env->service.sent(QStringLiteral("18")), QStringList());
        // An empty agency list ends it silently.
        m_env->service.script(QStringLiteral("07"), QString(), QString());
        m_screen->careButtonAction();
        // The second "07" reply, with an empty list, ends the attempt without any popup.
        m_env->waitForReplies(QStringLiteral("07"), 2);
        QVERIFY(!m_env->shell.lastPopup());
    }

    void allDayCare_data()
    {
        QTest::addColumn<QString>("access");
        QTest::addColumn<int>("row");
        QTest::addColumn<QString>("field9");
        QTest::newRow("H general") << "H" << 0 << "N";
        QTest::newRow("H all-day") << "H" << 1 << "Y";
        QTest::newRow("S all-day: the care worker's code") << "S" << 1 << "H0001";
    }
    void allDayCare()
    {
        QFETCH(QString, access);
        QFETCH(int, row);
        QFETCH(QString, field9);
        // The first tail flag is "Y", so a care-kind question comes before the start.
        open(record(QStringLiteral("1"), QStringLiteral("0"), QStringLiteral("0"),
                    QStringLiteral("Y^N^N^RN1")),
             access);
        m_env->service.script(QStringLiteral("18"), QString(), QStringLiteral("H0001^김요양"));
        m_env->service.script(QStringLiteral("11"), QStringLiteral("12"), QStringLiteral("x^RN9"));
        m_env->service.script(QStringLiteral("15"), QStringLiteral("16"), QStringLiteral("x^RN9"));
        m_screen->careButtonAction();
        // Flow "S" first asks for care workers; the single one in the reply is taken without a
        // question.
        if (access == QLatin1String("S"))
            m_env->waitForReplies(QStringLiteral("18"));
        settle();
        QCOMPARE(lastTitle(), QVTPaySelectViewController::kCareKindTitle);
        QStringList titles;
        for (const QVariantMap& r : m_screen->popupContentSelectArray())
            titles << r.value(QStringLiteral("title")).toString();
        QCOMPARE(titles, (QStringList{QStringLiteral("일반 방문요양"), QStringLiteral("종일방문요양")}));
        pick(row);
        press(m_env->shell.lastPopup(), 1);
        const QString code = access == QLatin1String("S") ? QStringLiteral("15") : QStringLiteral("11");
        m_env->waitForReplies(code);
        // Field 8 is "N" or "Y" in flow "H"; in flow "S" an all-day choice carries the care
        // worker's code instead.
        QCOMPARE(m_env->service.sent(code).value(0).section(u'^', 8, 8), field9);
    }

    // Flow "S": several care workers, "15", a "16" approval stores nothing.
    void flowServiceManager()
    {
        // Only the nurse count is 1, and flow "S" uses "18" and "15" instead of "11".
        open(record(QStringLiteral("1"), QStringLiteral("0"), QStringLiteral("1")), QStringLiteral("S"));
        m_env->service.script(QStringLiteral("18"), QString(), QStringLiteral("H0001^김요양|H0002^이돌봄"));
        m_env->service.script(QStringLiteral("15"), QStringLiteral("16"), QStringLiteral("x^RN9"));
        m_screen->nurseButtonAction();
        m_env->waitForReplies(QStringLiteral("18"));
        // The care-worker request carries the beacon ID, tag type and the nurse agency code.
        QCOMPARE(m_env->service.sent(QStringLiteral("18")), QStringList{QStringLiteral("B1^05^A0003^")});
        QCOMPARE(lastMessage(), QVTPaySelectViewController::kHelperText);
        // Picking row 1 takes the second worker, whose code appears as field 8 of the "15" data.
        pick(1);
        QCOMPARE(lastMessage(),
                 QStringLiteral("홍길동님의 방문간호 업무를 시작합니다.\n2026.12.14 10:00:00"));
        press(m_env->shell.lastPopup(), 1);
        m_env->waitForReplies(QStringLiteral("15"));
        QCOMPARE(m_env->service.sent(QStringLiteral("15")),
                 QStringList{QStringLiteral(
                     "B1^05^003^20261214100000^A0003^0.000000^0.000000^0.000000^H0002^RN1^20190612^")});
        // A "16" approval leaves no visit stored.
        QCOMPARE(Settings::isServiceStart(), std::optional<QString>(QString()));
        QCOMPARE(lastMessage(), QStringLiteral("홍길동님의 방문간호 업무 시작이 승인되었습니다."));
        press(m_env->shell.lastPopup(), 0);
        QCOMPARE(m_env->shell.delegate.callsStartingWith(QStringLiteral("logout")).size(), 1);
    }

    void duplicateWarnings_data()
    {
        QTest::addColumn<QString>("flags");
        QTest::addColumn<QString>("warning");
        // The second and third flags both "Y" give the two-hour warning, while only the third
        // gives the one-visit-a-day bath warning.
        QTest::newRow("both: two hours")
            << "N^Y^Y^RN1"
            << "홍길동님의 이전서비스 종료시간부터 2시간이 경과되지 않았습니다.\n시작할까요?";
        QTest::newRow("bath") << "N^N^Y^RN1"
                              << "방문목욕은 동일 수급자에게 1일 1회만 서비스가 가능합니다.\n시작할까요?";
    }
    void duplicateWarnings()
    {
        QFETCH(QString, flags);
        QFETCH(QString, warning);
        open(record(QStringLiteral("0"), QStringLiteral("0"), QStringLiteral("1"), flags),
             QStringLiteral("H"));
        m_env->service.script(QStringLiteral("11"), QStringLiteral("12"), QStringLiteral("x^RN9"));
        m_screen->nurseButtonAction();
        // The warning comes after the start question is confirmed.
        press(m_env->shell.lastPopup(), 1);
        QCOMPARE(lastMessage(), warning);
        press(m_env->shell.lastPopup(), 0); // "취소" ends the attempt
        settle();
        QCOMPARE(m_env->service.sent(QStringLiteral("11")), QStringList());
        // A second attempt confirms both popups, the start question and the warning, and "11" then
        // goes out.
        m_screen->nurseButtonAction();
        press(m_env->shell.lastPopup(), 1);
        press(m_env->shell.lastPopup(), 1);
        m_env->waitForReplies(QStringLiteral("11"));
    }

    void batteryWarningBeforeLogout_data()
    {
        QTest::addColumn<QString>("battery");
        QTest::addColumn<bool>("warns");
        QTest::newRow("0") << "0" << false;
        QTest::newRow("empty") << "" << false;
        // Only the first "|" field counts: "2|0" warns, while "0|3" does not.
        QTest::newRow("2|0: the first only") << "2|0" << true;
        QTest::newRow("0|3") << "0|3" << false;
    }
    void batteryWarningBeforeLogout()
    {
        QFETCH(QString, battery);
        QFETCH(bool, warns);
        open(record(QStringLiteral("1")), QStringLiteral("H"));
        m_env->shell.delegate.batteryValue = battery;
        m_screen->batteryCheckPopup();
        settle();
        if (warns) {
            QCOMPARE(lastMessage(), QVTPaySelectViewController::kLowBatteryText);
            QVERIFY(!m_env->shell.delegate.calls.contains(QStringLiteral("logout")));
            press(m_env->shell.lastPopup(), 0);
        }
        // Logout happens exactly once in every row, after the warning is closed when there is one.
        QCOMPARE(m_env->shell.delegate.callsStartingWith(QStringLiteral("logout")).size(), 1);
    }

    void refusedOrOtherReplyEndsTheAttempt_data()
    {
        QTest::addColumn<QString>("replyWorkCode");
        QTest::addColumn<QString>("responseCode");
        QTest::addColumn<QString>("data");
        QTest::addColumn<QString>("message");
        QTest::newRow("refused") << "12"
                                 << "E1"
                                 << "x^RN9"
                                 << "처리할 수 없습니다.\n[E1]";
        // A reply with another work code leaves no popup message at all.
        QTest::newRow("other work code") << "13"
                                         << "00"
                                         << "x^RN9"
                                         << "";
        // A "12" reply lacking field 1 still shows the approval but stores nothing.
        QTest::newRow("12 without field 1") << "12"
                                            << "00"
                                            << "x"
                                            << "홍길동님의 방문요양 서비스 시작이 승인되었습니다.";
    }
    void refusedOrOtherReplyEndsTheAttempt()
    {
        QFETCH(QString, replyWorkCode);
        QFETCH(QString, responseCode);
        QFETCH(QString, data);
        QFETCH(QString, message);
        open(record(QStringLiteral("1")), QStringLiteral("H"));
        m_env->service.script(QStringLiteral("11"), replyWorkCode, data, responseCode);
        m_screen->careButtonAction();
        press(m_env->shell.lastPopup(), 1);
        m_env->waitForReplies(QStringLiteral("11"));
        QCOMPARE(lastMessage(), message);
        // In every row the attempt ends with no visit stored.
        QCOMPARE(Settings::isServiceStart(), std::optional<QString>(QString()));
    }

    void cancelButtonPops()
    {
        open(record(QStringLiteral("1")), QStringLiteral("H"));
        m_screen->tagCancelButtonAction();
        settle();
        // The cancel button pops the screen, leaving only the placeholder main screen.
        QCOMPARE(m_stack->viewControllers().size(), 1);
    }
};

QTEST_MAIN(TestServiceStart)
#include "tst_service_start.moc"
