// Push messages in the application delegate: the routing matrix (program, push setting, role,
// permission slot and the stack in view -> popup and the second button's action, with the landing
// address and the user's own lists), the message a fetch takes (handed over from a worker
// thread), the device token, and the payload path against the fetch path.
#include "app/support/AppTestKit.h"
#include "ui/support/Settle.h"

#include "app/QVTAppDelegate.h"
#include "model/QVTClock.h"
#include "model/QVTUserInfo.h"
#include "model/Settings.h"
#include "model/StoredSession.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Services.h"
#include "platform/ui/Window.h"
#include "push/PushClient.h"
#include "push/PushRouting.h"
#include "ui/EmergencyNotice.h"
#include "ui/QVTPlaceholderViewController.h"
#include "ui/QVTPopupView.h"
#include "ui/QVTScreenFactory.h"

#include <QLoggingCategory>
#include <QMutex>
#include <QRegularExpression>
#include <QThread>
#include <QtTest>

using namespace hc;
using hc::test::settle;

namespace {
// Every test's fixed clock starts at this instant, and launch() stores the session with the
// clock's now(), so the delegate sees the same time in every run.
const QDateTime kRoutingStart = QDateTime::fromSecsSinceEpoch(1'800'000'000);
// The alert text of every routed record; routingMatrix expects it as the popup message, with the
// role-switch hint appended on the rows marked hint.
const QString kText = QStringLiteral("알림 내용");

// The push client as the delegate sees it: the test answers a fetch from a worker thread.
class FakePushClient : public push::PushClient
{
public:
    // Both setters only record their argument; deviceToken() and registrationFailureIsLogged()
    // read appId and token back to see what the delegate passed on at launch and after
    // registration.
    void setAppId(const QString& id) override { appId = id; }
    void setDeviceToken(const QString& value) override { token = value; }
    // A fetch never answers by itself: it counts the request and keeps only the report block,
    // dropping the log and error blocks, so the test decides when and with which messages the
    // fetch ends by calling reportFromWorker(). A later fetch replaces the kept block.
    void requestMessages(push::APNSManager::ReportBlock block, push::APNSManager::LogBlock,
                         push::APNSManager::ErrorBlock) override
    {
        ++requests;
        report = std::move(block);
    }
    // Records each message the delegate confirms as read and finishes at once by calling the
    // completion on the caller's thread, skipping an empty one; fetchTakesAMessage counts these to
    // tell a routed fetch from one that took nothing.
    void readCheck(push::ReportDataPtr message, push::ReadChecker::CompleteBlock complete,
                   push::ReadChecker::LogBlock, push::ReadChecker::ErrorBlock) override
    {
        readChecks << message;
        if (complete)
            complete();
    }
    // Calls the last fetch's report block on a worker thread and waits for that thread.
    void reportFromWorker(const QList<push::ReportDataPtr>& messages)
    {
        // The lambda copies the list and calls the kept block off the main thread. wait() blocks
        // until the block returns, so afterwards the delegate has had its report, but anything it
        // posts to the main thread has not run yet; the test checks exactly that before settle().
        QThread* worker = QThread::create([this, messages] { report(messages); });
        worker->start();
        worker->wait();
        // The thread has finished once wait() returns, so deleting it here does not destroy a
        // running QThread.
        delete worker;
    }

    // What setAppId() last received; launch is expected to set it.
    QString appId;
    QString token;
    // Counts requestMessages() calls; notificationWithoutDictionary compares it before and after
    // each delivery to see whether and when a fetch started.
    int requests = 0;
    // The block of the latest fetch, empty until the delegate asks; reportFromWorker() calls it
    // and fetchTakesAMessage checks it is set first.
    push::APNSManager::ReportBlock report;
    // Messages passed to readCheck(), in call order; a fetched message is confirmed only through
    // this path, while payloads report through the sendReadPush dependency.
    QList<push::ReportDataPtr> readChecks;
};

// A PushDataRecord of 13 fields: the recipient "R-1" (seq 7) and the agency "A-1".
QString record(const QString& program, const QString& moveUrl = QString())
{
    // Field 0 is the program, field 2 the landing address, fields 4 and 5 the recipient and its
    // seq, field 6 the text logsNameIdsNotTexts swaps for its marker, field 8 the agency. Example:
    // record("006") gives "006^제목^^ENC^R-1^7^19400101^AENC^A-1^기관^0900^02^B1", whose first '^'
    // section answeredMessageIsDone reads back as "006".
    return QStringList{program, QStringLiteral("제목"), moveUrl, "ENC", "R-1", "7", "19400101", "AENC",
                       "A-1",   QStringLiteral("기관"), "0900",  "02",  "B1"}
        .join(QLatin1Char('^'));
}

// Builds one fetched message; msgID is the id compared with the launch notification's id, and the
// text and data are stored as UTF-8 bytes.
push::ReportDataPtr message(const QString& id, const QString& text, const QString& data)
{
    auto m = std::make_shared<push::ReportData>();
    m->msgID = id;
    // pushID is padded with NUL characters to 32 characters: "push-57" has 7, so it gets 25 of
    // them.
    m->pushID = QStringLiteral("push-%1").arg(id).leftJustified(32, QChar(0));
    m->message = text.toUtf8();
    m->userData = data.toUtf8();
    m->replyType = 2;
    return m;
}

// A list entry for allowNum with seq "7", the record's seq; allowNumEnc gets an "ENC-" prefix that
// differs from the record's field 3 ("ENC"), so routingMatrix can tell the list's entry from one
// built out of the message.
QVTReciver recipient(const QString& allowNum)
{
    QVTReciver r;
    r.setAllowNum(allowNum);
    r.setAllowNumEnc(QStringLiteral("ENC-") + allowNum);
    r.setNum(QStringLiteral("7"));
    return r;
}

// An agency list entry built the same way, its encoded code prefixed "ENC-" while the record
// carries "AENC".
QVTAgency agency(const QString& code)
{
    QVTAgency a;
    a.setCode(code);
    a.setCodeEnc(QStringLiteral("ENC-") + code);
    a.setName(QStringLiteral("기관"));
    return a;
}
} // namespace

// Drives QVTAppDelegate with an injected clock, push client and read-report callback; each test
// builds a fresh fixture in init() and launches the delegate itself, to the intro, the login stack
// or the main stack.
class TestPushRouting : public QObject
{
    Q_OBJECT

    std::unique_ptr<test::AppFixture> m_app;
    // cleanup() resets this first, so the delegate goes before the push client and fixture it
    // uses.
    std::unique_ptr<QVTAppDelegate> m_delegate;
    // Handed to the delegate as a raw pointer, so it must outlive m_delegate; init() replaces it
    // only after cleanup() has destroyed the delegate.
    std::unique_ptr<QVTFixedClock> m_clock;
    // Shared with the delegate through Dependencies, so the test and the delegate see the same
    // fake.
    std::shared_ptr<FakePushClient> m_push;
    // Each sendReadPush call as {pushId, serverType}; payloadAgainstFetch expects one entry per
    // routed payload and none for fetched messages.
    QList<QStringList> m_readReports;

    // Without a stored session the intro stays the root while it sets one up.
    void launch(bool withSession = true)
    {
        // The stored session lets the intro hand over to the login stack; without it the intro
        // stays root, which the intro row of the routing matrix relies on. Failing to store ends
        // the whole run through qFatal, not just one test.
        if (withSession &&
            !StoredSession::save(QStringLiteral("stored-session"), QStringLiteral("KEY^IV"), m_clock->now()))
            qFatal("the session was not stored");
        // The read-report lambda captures this, so the delegate must not outlive the test object;
        // cleanup() destroys it first.
        QVTAppDelegate::Dependencies deps;
        deps.clock = m_clock.get();
        deps.pushClient = m_push;
        deps.sendReadPush = [this](const QString& pushId, const QString& serverType) {
            m_readReports << QStringList{pushId, serverType};
        };
        m_delegate = std::make_unique<QVTAppDelegate>(std::move(deps));
        // Nothing is settled yet here, so callers that need the login stack go through
        // launchToLoginStack().
        m_delegate->didFinishLaunchingWithOptions();
    }
    void launchToLoginStack()
    {
        launch();
        // settle(30) lets the intro's delayed hand-over run before the root is checked.
        settle(30);
        if (m_delegate->window()->rootViewController() != m_delegate->loginNavigationController())
            qFatal("the intro did not hand over");
    }
    void launchToMain(int screens = 1)
    {
        launchToLoginStack();
        // moveToMain() replaces the login stack; the extra placeholders give "main3" a stack of
        // three, so the routing rows can see whether a push popped back to the main screen.
        m_delegate->moveToMain();
        for (int i = 1; i < screens; ++i)
            m_delegate->mainNavigationController()->pushViewController(
                new QVTPlaceholderViewController(QStringLiteral("Deeper%1").arg(i), QStringLiteral("화면")),
                false);
        settle();
    }
    QList<QVTPopupView*> popups() const { return test::popupsOf(*m_delegate); }
    QVTPlaceholderViewController* mainScreen() const
    {
        // The cast gives null if the main screen is no placeholder; routingMatrix relies on it
        // being one to count calls such as makeViewForUserType.
        return qobject_cast<QVTPlaceholderViewController*>(m_delegate->mainViewController());
    }
    QVTPlaceholderViewController* menu() const
    {
        // The left menu, whose moveNoticeList calls mark the "notices" action.
        return qobject_cast<QVTPlaceholderViewController*>(m_delegate->leftMenuViewController());
    }
    // The shared user info behind every base view controller; the tests write role, permission and
    // lists into it before a push is routed.
    QVTUserInfo& user() const { return QVTBaseViewController::appInfo().userInfo(); }

private Q_SLOTS:
    void init()
    {
        // Each test gets its own fixture on a distinct loopback address, with the first set-up
        // marked done before any launch.
        m_app = std::make_unique<test::AppFixture>(QStringLiteral("127.0.0.67"));
        m_app->platform->settings->setText(SettingsKey::FirstLaunch, QStringLiteral("PWSetting Once"));
        m_clock = std::make_unique<QVTFixedClock>(kRoutingStart);
        m_push = std::make_shared<FakePushClient>();
        // Read reports from a previous test are dropped.
        m_readReports.clear();
    }
    void cleanup()
    {
        // The delegate goes first because it holds the push client and the fixture's services.
        m_delegate.reset();
        m_push.reset();
        m_app.reset();
    }

    // Each row names the pending push and the screen under it, and the popup and second-button
    // outcome the delegate must produce.
    void routingMatrix_data()
    {
        QTest::addColumn<QString>("program");
        QTest::addColumn<QString>("setting");
        QTest::addColumn<int>("role");
        QTest::addColumn<QString>("permission");
        QTest::addColumn<QString>("screen");      // main, main3 (three screens), report, login, intro
        QTest::addColumn<QString>("lists");       // listed, unlisted, none
        QTest::addColumn<QString>("moveUrl");     // the landing address of the message
        QTest::addColumn<QStringList>("buttons"); // empty: no popup
        QTest::addColumn<bool>("hint");
        QTest::addColumn<QString>("action"); // what the second button did

        // Roles as ints, because the role column is int.
        const int helper = QVTUserType_Helper;
        const int receiver = QVTUserType_Receiver;
        const int manager = QVTUserType_AgencyManager;
        const int service = QVTUserType_ServiceManager;
        // A permission string has one slot every second character, slot n at character 2n: slot1
        // "0010000000" sets character 2, slot03 "1000001000" sets characters 0 and 6, slot12 sets
        // characters 2 and 4.
        const QString slot0 = "1000000000", slot1 = "0010000000", slot2 = "0000100000";
        const QString slot01 = "1010000000", slot03 = "1000001000", slot12 = "0010100000";
        // Button title lists: close and guide for the notice, cancel and move, a single confirm,
        // and none for no popup at all.
        const QStringList guide{"닫기", "안내"}, move{"취소", "이동"}, ok{"확인"}, none;
        // Returns the QTestData reference so each row chains its ten values with <<, in column
        // order.
        auto row = [](const char* name) -> QTestData& { return QTest::newRow(name); };

        // The emergency notice, anywhere a stack is in view; the landing address only as a path.
        row("007 main: the landing page")
            << "007"
            << "N" << helper << slot0 << "main"
            << "none"
            << "/notice/a.do?x=1" << guide << false << "notice /notice/a.do?x=1";
        // Only a path on the app's own server is accepted: a protocol-relative host, user info and
        // a full address with scheme all leave the action empty, and the refusal must be logged as
        // a warning.
        row("007 main: another host refused") << "007"
                                              << "Y" << helper << slot0 << "main"
                                              << "none"
                                              << "//elsewhere.example/x" << guide << false << "";
        row("007 main: user info refused") << "007"
                                           << "Y" << helper << slot0 << "main"
                                           << "none"
                                           << "@elsewhere.example/x" << guide << false << "";
        row("007 main: a whole address refused") << "007"
                                                 << "Y" << helper << slot0 << "main"
                                                 << "none"
                                                 << "http://elsewhere.example/" << guide << false << "";
        // An empty landing address still shows the notice popup, but the second button opens
        // nothing.
        row("007 main: no address") << "007"
                                    << "Y" << helper << slot0 << "main"
                                    << "none"
                                    << "" << guide << false << "";
        // With a report presented the notice still opens, with the same buttons and no hint.
        row("007 report") << "007"
                          << "N" << receiver << slot1 << "report"
                          << "none"
                          << "/n" << guide << false << "notice /n";
        row("007 login") << "007"
                         << "N" << helper << slot0 << "login"
                         << "none"
                         << "/n" << guide << false << "notice /n";
        // During the intro no stack is in view, so even the emergency notice shows no popup.
        row("007 intro: no stack, nothing") << "007"
                                            << "Y" << helper << slot0 << "intro"
                                            << "none"
                                            << "/n" << none << false << "";
        // Recipients.
        row("002 recipient, listed") << "002"
                                     << "Y" << receiver << slot1 << "main3"
                                     << "listed"
                                     << "" << move << false << "recipient R-1, popped, layout";
        // With one screen nothing is popped, so the expected action lacks "popped".
        row("004 recipient, listed, one screen") << "004"
                                                 << "Y" << receiver << slot1 << "main"
                                                 << "listed"
                                                 << "" << move << false << "recipient R-1, layout";
        // A recipient absent from the list, or no list at all, keeps the popup but the move is
        // refused and logged.
        row("002 recipient, not in the list") << "002"
                                              << "Y" << receiver << slot1 << "main3"
                                              << "unlisted"
                                              << "" << move << false << "";
        row("002 recipient, no list loaded") << "002"
                                             << "Y" << receiver << slot1 << "main3"
                                             << "none"
                                             << "" << move << false << "";
        // A role other than recipient with slot 1 set gets only 확인 plus the hint to switch user;
        // without slot 1 nothing shows.
        row("002 other role with slot 1") << "002"
                                          << "Y" << helper << slot01 << "main"
                                          << "listed"
                                          << "" << ok << true << "";
        row("002 other role without slot 1") << "002"
                                             << "Y" << helper << slot0 << "main"
                                             << "listed"
                                             << "" << none << false << "";
        // Push setting N silences recipient pushes entirely.
        row("002 setting N") << "002"
                             << "N" << receiver << slot1 << "main"
                             << "listed"
                             << "" << none << false << "";
        // Agencies.
        row("005 agency manager, listed") << "005"
                                          << "Y" << manager << slot2 << "main3"
                                          << "listed"
                                          << "" << move << false << "agency A-1, page 2, popped, layout";
        // For the agency manager the move also loads page 2 of the main screen; the parts follow
        // the order routingMatrix collects its checks in.
        row("005 agency manager, one screen") << "005"
                                              << "Y" << manager << slot2 << "main"
                                              << "listed"
                                              << "" << move << false << "agency A-1, page 2, layout";
        row("005 agency, not in the list") << "005"
                                           << "Y" << manager << slot2 << "main3"
                                           << "unlisted"
                                           << "" << move << false << "";
        row("005 agency, no list loaded") << "005"
                                          << "Y" << manager << slot2 << "main"
                                          << "none"
                                          << "" << move << false << "";
        // The same role-mismatch rule as for 002: a recipient with slot 2 gets 확인 and the hint.
        row("005 recipient role with slot 2") << "005"
                                              << "Y" << receiver << slot12 << "main"
                                              << "listed"
                                              << "" << ok << true << "";
        row("005 setting N") << "005"
                             << "N" << manager << slot2 << "main"
                             << "listed"
                             << "" << none << false << "";
        // Notices.
        row("006 setting N, three screens") << "006"
                                            << "N" << helper << slot0 << "main3"
                                            << "none"
                                            << "" << move << false << "popped, notices";
        // Notices route to the notice list through the left menu with setting Y as well as N, so
        // the push setting does not gate them.
        row("006 one screen") << "006"
                              << "Y" << receiver << slot1 << "main"
                              << "none"
                              << "" << move << false << "notices";
        // Care workers.
        row("001 care worker") << "001"
                               << "Y" << helper << slot0 << "main"
                               << "none"
                               << "" << ok << false << "";
        // Programs 001 and 003 both need slot 0: the service manager with slot 0 gets the hint,
        // the care worker none.
        row("003 service manager with slot 0") << "003"
                                               << "Y" << service << slot03 << "main"
                                               << "none"
                                               << "" << ok << true << "";
        row("001 without slot 0") << "001"
                                  << "Y" << receiver << slot1 << "main"
                                  << "none"
                                  << "" << none << false << "";
        row("001 setting N") << "001"
                             << "N" << helper << slot0 << "main"
                             << "none"
                             << "" << none << false << "";
        // 008 shows for any role, permission and push setting.
        row("008 for everybody") << "008"
                                 << "N" << receiver << slot1 << "main"
                                 << "none"
                                 << "" << ok << false << "";
        // An unknown program shows nothing.
        row("009 unknown") << "009"
                           << "Y" << helper << slot0 << "main"
                           << "none"
                           << "" << none << false << "";
        // A report is open.
        row("report: 002 slot 1, any role") << "002"
                                            << "Y" << helper << slot01 << "report"
                                            << "listed"
                                            << "" << ok << false << "";
        // Under an open report only the slot counts: rows with the slot get 확인 without the hint
        // whatever the role, and 004 without slot 1 gets nothing.
        row("report: 004 without slot 1") << "004"
                                          << "Y" << receiver << slot0 << "report"
                                          << "listed"
                                          << "" << none << false << "";
        row("report: 005 slot 2") << "005"
                                  << "Y" << manager << slot2 << "report"
                                  << "listed"
                                  << "" << ok << false << "";
        row("report: 006") << "006"
                           << "N" << helper << slot0 << "report"
                           << "none"
                           << "" << ok << false << "";
        row("report: 008") << "008"
                           << "N" << helper << slot0 << "report"
                           << "none"
                           << "" << ok << false << "";
        row("report: 001 slot 0") << "001"
                                  << "Y" << receiver << slot01 << "report"
                                  << "none"
                                  << "" << ok << false << "";
        // Setting N still silences care-worker programs under a report.
        row("report: 003 setting N") << "003"
                                     << "N" << helper << slot0 << "report"
                                     << "none"
                                     << "" << none << false << "";
        // The login stack.
        row("login: 006") << "006"
                          << "Y" << helper << slot0 << "login"
                          << "none"
                          << "" << ok << false << "";
        // On the login stack notices and 008 show only 확인, while 002 and 001 show nothing.
        row("login: 008") << "008"
                          << "N" << helper << slot0 << "login"
                          << "none"
                          << "" << ok << false << "";
        row("login: 002 recipient") << "002"
                                    << "Y" << receiver << slot1 << "login"
                                    << "listed"
                                    << "" << none << false << "";
        row("login: 001 care worker") << "001"
                                      << "Y" << helper << slot0 << "login"
                                      << "none"
                                      << "" << none << false << "";
    }
    // Builds the requested stack, writes the row's setting, role, permission and lists, sets a
    // pending push and runs pushProcess(), then checks the popup and presses its second button to
    // collect what happened.
    void routingMatrix()
    {
        QFETCH(QString, program);
        QFETCH(QString, setting);
        QFETCH(int, role);
        QFETCH(QString, permission);
        QFETCH(QString, screen);
        QFETCH(QString, lists);
        QFETCH(QString, moveUrl);
        QFETCH(QStringList, buttons);
        QFETCH(bool, hint);
        QFETCH(QString, action);

        // The intro row launches without a stored session so the intro stays root; the class-name
        // check makes sure the row really covers that case.
        if (screen == QLatin1String("intro")) {
            launch(false);
            QCOMPARE(m_delegate->window()->rootViewController()->className(), "QVTIntroViewController");
        } else if (screen == QLatin1String("login"))
            launchToLoginStack();
        else
            launchToMain(screen == QLatin1String("main3") ? 3 : 1);
        if (screen == QLatin1String("report")) {
            // An open report is a stack presented over the main stack, registered with the
            // delegate and with its timer running.
            auto* report = new ui::NavigationController(new QVTPlaceholderViewController("Report", "보고서"));
            m_delegate->mainNavigationController()->present(report, false);
            m_delegate->setReportNavigationController(report);
            m_delegate->startReportTimer();
            settle();
        }
        Settings::setPushStatus(setting);
        user().setSelectUserType(role);
        user().setPermission(permission);
        // Selections are cleared so any recipient or agency seen afterwards was chosen by the
        // push.
        user().setSelectReciverInfo(std::nullopt);
        user().setSelectAgencyInfo(std::nullopt);
        // listed has R-1 and A-1 as second entries; unlisted has only the R-0 and A-0 decoys.
        if (lists == QLatin1String("listed")) {
            user().setReciverList(QList<QVTReciver>{recipient("R-0"), recipient("R-1")});
            user().setAgencyList(QList<QVTAgency>{agency("A-0"), agency("A-1")});
        } else if (lists == QLatin1String("unlisted")) {
            user().setReciverList(QList<QVTReciver>{recipient("R-0")});
            user().setAgencyList(QList<QVTAgency>{agency("A-0")});
        } else {
            user().setReciverList(std::nullopt);
            user().setAgencyList(std::nullopt);
        }
        // Baselines taken after the setup, so "layout" and "popped" count only what the push
        // caused.
        const int layouts = mainScreen()->calls(QStringLiteral("makeViewForUserType"));
        const qsizetype depth = m_delegate->mainNavigationController()->viewControllers().size();

        // The pending push fields as a fetch would leave them; pushProcess() routes from them.
        m_delegate->setSPushMsgID(QStringLiteral("41"));
        m_delegate->setSPushMessage(kText);
        m_delegate->setSPushData(record(program, moveUrl));
        m_delegate->pushProcess();
        settle();

        const QList<QVTPopupView*> shown = popups();
        // Exactly one popup, or none when the row lists no buttons.
        QCOMPARE(shown.size(), buttons.isEmpty() ? 0 : 1);
        if (buttons.isEmpty())
            return;
        QVTPopupView* popup = shown.first();
        QCOMPARE(popup->title(), QStringLiteral("Push 알림"));
        // The hint follows the text after a blank line.
        QCOMPARE(popup->message(),
                 hint ? kText + QStringLiteral("\n\n사용자변경을 통해서 내용을 확인하세요.") : kText);
        QCOMPARE(popup->buttonTitles(), buttons);
        QCOMPARE(m_delegate->pushInfo()->program_id, program);
        // A single-button popup has no second action to check.
        if (buttons.size() < 2)
            return;

        // QTest::ignoreMessage also fails the test if the warning never arrives, so an empty
        // action demands one of these logged refusals.
        if (action.isEmpty()) // the refusal is logged
            QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral(
                                                   "^push: (landing address refused|the (recipient|"
                                                   "agency) is not in the user's list)")));
        // bottomButtonAction() runs the button's handler directly; index 1 is 안내 or 이동 in these
        // rows.
        popup->bottomButtonAction(popup->buttons().at(1));
        settle();
        // Answered on the main screen: nothing stays for the main screen's next appearance.
        if (screen.startsWith(QLatin1String("main"))) {
            QCOMPARE(m_delegate->sPushData(), QString(""));
            QCOMPARE(m_delegate->sPushMessage(), QString(""));
        }
        // The checks run in a fixed order and their labels are joined with ", ", so an action
        // string lists its parts as notice, recipient, agency, page 2, popped, layout, notices.
        QStringList did;
        if (m_delegate->emergencyNotice().overlay()) {
            const QString page = m_delegate->emergencyNotice().webView()->url().toString();
            const QString server = QStringLiteral("http://") + QVTBaseViewController::appInfo().serverIP();
            QVERIFY2(page.startsWith(server), qPrintable(page));
            did << QStringLiteral("notice ") + page.mid(server.size());
        }
        if (const auto chosen = user().selectReciverInfo())
            did << QStringLiteral("recipient ") + chosen->allowNum();
        if (const auto chosen = user().selectAgencyInfo())
            did << QStringLiteral("agency ") + chosen->code();
        // Any call with argument 2 counts as loading page 2.
        if (mainScreen()->calls(QStringLiteral("setSAgencyManager_LoadPage 2")))
            did << QStringLiteral("page 2");
        // Popped means the stack got shorter, e.g. from three screens back to one.
        if (m_delegate->mainNavigationController()->viewControllers().size() < depth)
            did << QStringLiteral("popped");
        if (mainScreen()->calls(QStringLiteral("makeViewForUserType")) > layouts)
            did << QStringLiteral("layout");
        if (menu()->calls(QStringLiteral("moveNoticeList")))
            did << QStringLiteral("notices");
        QCOMPARE(did.join(QStringLiteral(", ")), action);
        // The chosen recipient must be the list's record, whose encoded number is "ENC-R-1", not
        // one built from the message's "ENC".
        if (action.startsWith(QLatin1String("recipient")))
            QCOMPARE(user().selectReciverInfo()->allowNumEnc(),
                     QStringLiteral("ENC-R-1")); // the list's record
    }

    // A notice message declined on the main screen is not taken up later: nothing stays pending,
    // while one answered under an open report stays pending for the main screen.
    void answeredMessageIsDone_data()
    {
        // report decides whether the notice arrives under an open report; pending is the program
        // still held in sPushData afterwards.
        QTest::addColumn<bool>("report");
        QTest::addColumn<QString>("pending");
        QTest::newRow("main screen, 취소") << false << "";
        QTest::newRow("report open, 확인") << true << "006";
    }
    void answeredMessageIsDone()
    {
        QFETCH(bool, report);
        QFETCH(QString, pending);
        launchToMain();
        if (report) {
            auto* stack = new ui::NavigationController(new QVTPlaceholderViewController("Report", "보고서"));
            m_delegate->mainNavigationController()->present(stack, false);
            m_delegate->setReportNavigationController(stack);
            m_delegate->startReportTimer();
            settle();
        }
        m_delegate->setSPushMsgID(QStringLiteral("41"));
        m_delegate->setSPushMessage(kText);
        m_delegate->setSPushData(record(QStringLiteral("006")));
        m_delegate->pushProcess();
        settle();
        QCOMPARE(popups().size(), 1);
        // The first button is 취소 on the main stack and the lone 확인 under a report.
        popups().first()->bottomButtonAction(popups().first()->buttons().first());
        settle();
        // Section 0 of the pending record is its program: empty after the main-screen answer,
        // "006" while it waits for the main screen.
        QCOMPARE(m_delegate->sPushData().section(QLatin1Char('^'), 0, 0), pending);
        // Neither answer opens the notice list.
        QCOMPARE(menu()->calls(QStringLiteral("moveNoticeList")), 0);
    }

    void fetchTakesAMessage_data()
    {
        QTest::addColumn<QVariant>("launchId"); // the launch notification's "id"; invalid: none
        QTest::addColumn<QStringList>("ids");   // the fetched messages, in list order
        QTest::addColumn<QString>("lastData");  // the data text of the last message ("" a record)
        QTest::addColumn<int>("taken");         // index of the message taken, -1 none
        QTest::addColumn<QString>("pushMsgId"); // sPushMsgID afterwards
        QTest::addColumn<bool>("routed");       // read confirmation and popup

        // Three fetched ids; the launch id picks among them.
        const QStringList list{"55", "57", "58"};
        // A number, text and a floating number as launch id all match the message "57".
        QTest::newRow("id 57 as a number") << QVariant(57) << list << "" << 1 << "57" << true;
        QTest::newRow("id 57 as text") << QVariant(QStringLiteral("57")) << list << "" << 1 << "57" << true;
        QTest::newRow("id 57 as a floating number") << QVariant(57.0) << list << "" << 1 << "57" << true;
        // With two matches the row expects index 1, the later one.
        QTest::newRow("id 57 twice: the last")
            << QVariant(57) << QStringList{"57", "57", "58"} << "" << 1 << "57" << true;
        // Without a launch id the last message is taken and sPushMsgID ends empty.
        QTest::newRow("no id: the last message") << QVariant() << list << "" << 2 << "" << true;
        // With no match nothing is taken, yet the unmatched launch id still lands in sPushMsgID.
        QTest::newRow("no match: nothing taken, nothing routed")
            << QVariant(99) << list << "" << -1 << "99" << false;
        // A data text that is no '^' record is taken but neither confirmed nor shown.
        QTest::newRow("data without a record: not routed")
            << QVariant() << list << "plain words" << 2 << "" << false;
        // taken -2 marks the empty list, for which nothing changes at all.
        QTest::newRow("empty list: nothing changes")
            << QVariant(57) << QStringList() << "" << -2 << "" << false;
    }
    void fetchTakesAMessage()
    {
        QFETCH(QVariant, launchId);
        QFETCH(QStringList, ids);
        QFETCH(QString, lastData);
        QFETCH(int, taken);
        QFETCH(QString, pushMsgId);
        QFETCH(bool, routed);

        // Set before launch, which reads its id into msgId().
        if (launchId.isValid())
            m_app->platform->remoteNotifications->setLaunchNotification(
                QVariantMap{{QStringLiteral("id"), launchId}});
        launchToMain();
        // toLongLong() gives 57 for 57, "57" and 57.0 alike, so all three rows expect the text
        // "57".
        const QString launchText =
            launchId.isValid() ? QStringLiteral("%1").arg(launchId.toLongLong()) : QString();
        QCOMPARE(m_delegate->msgId(), launchText);
        Settings::setPushStatus(QStringLiteral("Y"));

        QList<push::ReportDataPtr> list;
        for (qsizetype i = 0; i < ids.size(); ++i) {
            const bool last = i == ids.size() - 1;
            // Every message carries record("008"), shown to any user, except that the last may
            // carry the row's data text instead.
            list << message(ids.at(i), QStringLiteral("message %1").arg(i),
                            last && !lastData.isEmpty() ? lastData : record(QStringLiteral("008")));
        }
        // A marker value, so any change made by the fetch shows.
        m_delegate->setSPushMsgID(QStringLiteral("old"));
        m_delegate->requestToServer();
        QVERIFY(m_push->report);
        m_push->reportFromWorker(list);
        QCOMPARE(m_delegate->sPushMsgID(), QStringLiteral("old")); // untouched until the main thread takes it
        settle();

        if (taken == -2) { // an empty list
            QCOMPARE(m_delegate->sPushMsgID(), QStringLiteral("old"));
            QCOMPARE(m_delegate->msgId(), launchText);
            QVERIFY(popups().isEmpty());
            return;
        }
        // Any non-empty fetch clears the launch id, matched or not.
        QCOMPARE(m_delegate->msgId(), QString());
        QCOMPARE(m_delegate->sPushMsgID(), pushMsgId);
        // targetData() must be the very message object taken, compared as a pointer.
        QCOMPARE(m_delegate->targetData(), taken >= 0 ? list.at(taken) : nullptr);
        QCOMPARE(m_delegate->sPushMessage(),
                 taken >= 0 ? QStringLiteral("message %1").arg(taken) : QString());
        QCOMPARE(m_push->readChecks.size(), routed ? 1 : 0);
        QCOMPARE(popups().size(), routed ? 1 : 0);
        QVERIFY(m_readReports.isEmpty()); // a fetched message is confirmed over TCP only
        if (routed) {
            QCOMPARE(m_push->readChecks.first(), list.at(taken));
            // Taking a message marks it read on the shared object.
            QVERIFY(list.at(taken)->isRead);
            QCOMPARE(popups().first()->message(), QStringLiteral("message %1").arg(taken));
        }
    }

    void deviceToken_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("token"); // "": a failed registration
        // The rows expect outer blanks trimmed, every pair of outer brackets stripped, inner
        // blanks removed and inner brackets kept; "< >" leaves nothing.
        QTest::newRow("brackets and blanks") << "<1a2b3c4d 5e6f7a8b>"
                                             << "1a2b3c4d5e6f7a8b";
        QTest::newRow("plain hex") << "1a2b3c4d"
                                   << "1a2b3c4d";
        QTest::newRow("blanks outside the brackets") << "  < ab cd >  "
                                                     << "abcd";
        QTest::newRow("doubled brackets") << "<<ab>>"
                                          << "ab";
        QTest::newRow("inner brackets stay") << "a<b>c"
                                             << "a<b>c";
        QTest::newRow("nothing left") << "< >"
                                      << "";
    }
    void deviceToken()
    {
        QFETCH(QString, text);
        QFETCH(QString, token);
        launch();
        // Launch passes the app id to the push client and asks for exactly one registration.
        QCOMPARE(m_push->appId, QStringLiteral("0000000010"));
        QCOMPARE(m_app->platform->remoteNotifications->registrations(), 1);
        // An empty token counts as a failed registration and must log this warning.
        if (token.isEmpty())
            QTest::ignoreMessage(QtWarningMsg, "Failed to register, error:the device token is empty");
        m_app->platform->remoteNotifications->answerRegistration(text);
        QCOMPARE(m_push->token, token);
        // On failure both the stored setting and the device info stay unset rather than holding an
        // empty string.
        QCOMPARE(Settings::deviceToken(), token.isEmpty() ? std::nullopt : std::optional<QString>(token));
        QCOMPARE(QVTBaseViewController::appInfo().deviceInfo().deviceToken,
                 token.isEmpty() ? std::nullopt : std::optional<QString>(token));
    }

    void registrationFailureIsLogged()
    {
        launch();
        QTest::ignoreMessage(QtWarningMsg, "Failed to register, error:no notification service");
        // An error answers the registration; it is logged and no token reaches the push client.
        m_app->platform->remoteNotifications->answerRegistration(QString(),
                                                                 QStringLiteral("no notification service"));
        QCOMPARE(m_push->token, QString());
    }

    // A payload routes and reports itself, even while a fetched message is pending; a later fetch
    // that takes nothing routes and reports nothing again.
    void payloadAgainstFetch()
    {
        // Launch id 99 matches no message fetched later, so the final fetch takes nothing.
        m_app->platform->remoteNotifications->setLaunchNotification(QVariantMap{{QStringLiteral("id"), 99}});
        launchToMain();
        Settings::setPushStatus(QStringLiteral("Y"));
        // A fetched message is pending when the payload arrives.
        m_delegate->setSPushMsgID(QStringLiteral("57"));
        m_delegate->setSPushMessage(QStringLiteral("fetched"));
        m_delegate->setSPushData(record(QStringLiteral("006")));

        // The alert text wins over data.Msg, and keys outside aps and data are ignored.
        const QVariantMap payload{
            {QStringLiteral("aps"), QVariantMap{{QStringLiteral("alert"), QStringLiteral("payload text")},
                                                {QStringLiteral("badge"), 3}}},
            {QStringLiteral("data"), QVariantMap{{QStringLiteral("Type"), QStringLiteral("008")},
                                                 {QStringLiteral("PushId"), QStringLiteral("P-9")},
                                                 {QStringLiteral("ServerType"), QStringLiteral("IPNS")},
                                                 {QStringLiteral("LandingUrl"), QStringLiteral("/p")},
                                                 {QStringLiteral("ContractorNumber"), QVariant()},
                                                 {QStringLiteral("Receiver"), QStringLiteral("05")},
                                                 {QStringLiteral("Msg"), QStringLiteral("ignored")}}},
            {QStringLiteral("other"), 1}};
        m_app->platform->remoteNotifications->deliver(payload);
        // The completion waits for the routing, which runs on the next settle.
        QCOMPARE(m_app->platform->remoteNotifications->completions(), 0); // after the routing
        // Delivery at once replaces the pending fetched message with the payload's id and text.
        QCOMPARE(m_delegate->sPushData(), QString(""));
        QCOMPARE(m_delegate->sPushMsgID(), QStringLiteral("P-9"));
        QCOMPARE(m_delegate->sPushMessage(), QStringLiteral("payload text"));
        settle();
        QCOMPARE(m_app->platform->remoteNotifications->completions(), 1);
        const QVTPushInfo info = *m_delegate->pushInfo();
        QCOMPARE(info.program_id, QStringLiteral("008"));
        QCOMPARE(info.push_title, QStringLiteral("payload text"));
        QCOMPARE(info.move_url, QStringLiteral("/p"));
        QCOMPARE(info.reciver_allownum, QString(""));
        // agency_code stays null because the payload has no agency key, while the null
        // ContractorNumber gives an empty, non-null recipient number.
        QVERIFY(info.agency_code.isNull()); // absent: left as it was
        QCOMPARE(info.notice_usertype, int(QVTUserType_None));
        QCOMPARE(info.push_id, QStringLiteral("P-9"));
        // The payload reports its read through the sendReadPush hook with its PushId and
        // ServerType.
        QCOMPARE(m_readReports, (QList<QStringList>{{"P-9", "IPNS"}}));
        QCOMPARE(popups().size(), 1);
        QCOMPARE(popups().first()->message(), QStringLiteral("payload text"));
        QCOMPARE(popups().first()->buttonTitles(), QStringList{"확인"});
        popups().first()->bottomButtonAction(popups().first()->buttons().first());
        settle();

        // A fetch that takes nothing (the launch id matches no message): nothing is routed or
        // reported again, and no read confirmation goes out.
        m_delegate->requestToServer();
        // One message with id "1", which does not match the launch id 99.
        m_push->reportFromWorker(
            {message(QStringLiteral("1"), QStringLiteral("m"), record(QStringLiteral("008")))});
        settle();
        // The unmatched launch id lands in sPushMsgID, the message text is reset to null and no
        // target is kept.
        QCOMPARE(m_delegate->sPushMsgID(), QStringLiteral("99"));
        QVERIFY(m_delegate->sPushMessage().isNull());
        QVERIFY(!m_delegate->targetData());
        QVERIFY(popups().isEmpty());
        // Still only the payload's read report; the fetch added none.
        QCOMPARE(m_readReports.size(), 1);
        QVERIFY(m_push->readChecks.isEmpty());
    }

    // Logs name the program and the push id, never the alert text or the data record.
    void logsNameIdsNotTexts()
    {
        // qInstallMessageHandler takes a plain function pointer, so the lambda cannot capture; the
        // lines live in statics, guarded by a mutex because the fetch's report block runs on a
        // worker thread and may log there.
        static QMutex mutex;
        static QStringList lines;
        lines.clear();
        // Enables every hc.* category, debug included, so lines normally filtered out are
        // inspected too.
        QLoggingCategory::setFilterRules(QStringLiteral("hc.*=true"));
        const QtMessageHandler previous =
            qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString& text) {
                QMutexLocker lock(&mutex);
                lines << text;
            });
        // A marker placed in the launch alert, the payload alert, the payload's
        // ContractorBirthday, the fetched text and field 6 of the fetched record.
        const QString secret = QStringLiteral("19560412");
        m_app->platform->remoteNotifications->setLaunchNotification(
            QVariantMap{{QStringLiteral("id"), 5},
                        {QStringLiteral("aps"), QVariantMap{{QStringLiteral("alert"), secret}}}});
        launchToMain();
        Settings::setPushStatus(QStringLiteral("Y"));
        // Recipient role with slot 1, so the 002 pushes show the move popup.
        user().setSelectUserType(QVTUserType_Receiver);
        user().setPermission(QStringLiteral("0010000000"));
        m_app->platform->remoteNotifications->deliver(QVariantMap{
            {QStringLiteral("aps"),
             QVariantMap{{QStringLiteral("alert"), QStringLiteral("alert ") + secret}}},
            {QStringLiteral("data"), QVariantMap{{QStringLiteral("Type"), QStringLiteral("002")},
                                                 {QStringLiteral("PushId"), QStringLiteral("P-1")},
                                                 {QStringLiteral("ContractorBirthday"), secret}}}});
        settle();
        popups().first()->bottomButtonAction(popups().first()->buttons().at(1)); // no list: refused, logged
        settle();
        m_delegate->requestToServer();
        const QString data = record(QStringLiteral("002")).replace(QStringLiteral("19400101"), secret);
        // Launch id 5 matches this message, so the fetch takes and routes it.
        m_push->reportFromWorker({message(QStringLiteral("5"), QStringLiteral("text ") + secret, data)});
        settle();
        popups().first()->bottomButtonAction(popups().first()->buttons().at(1));
        settle();
        // The previous handler and filter rules are restored before the checks, so a failing check
        // reports through the usual output.
        qInstallMessageHandler(previous);
        QLoggingCategory::setFilterRules(QString());

        QMutexLocker lock(&mutex);
        // The payload id and the program must each appear at least once, and no line may carry the
        // marker.
        QVERIFY(lines.filter(QStringLiteral("P-1")).size() >= 1);
        QVERIFY(lines.filter(QStringLiteral("program 002")).size() >= 1);
        QCOMPARE(lines.filter(secret).join(QLatin1Char('\n')), QString());
    }

    void notificationWithoutDictionary()
    {
        launchToMain();
        // Resigning and entering the background leave the delegate inactive for the first
        // delivery.
        m_delegate->applicationWillResignActive();
        m_delegate->applicationDidEnterBackground();
        settle();
        const int before = m_push->requests;
        // Not active: only the completion.
        m_app->platform->remoteNotifications->deliver(std::nullopt);
        // While inactive, a delivery without a dictionary only completes: no vibration and, even
        // after settling, no fetch.
        QCOMPARE(m_app->platform->remoteNotifications->completions(), 1);
        QCOMPARE(m_app->platform->vibration->count(), 0);
        settle();
        QCOMPARE(m_push->requests, before);

        // Active: msgId cleared, badge 0, a vibration, the fetch one second later, then the completion.
        m_delegate->applicationDidBecomeActive();
        settle();
        // Requests made on becoming active form the new baseline.
        const int active = m_push->requests;
        m_app->services.control->setBadgeNumber(4);
        m_app->platform->remoteNotifications->setBadgeNumber(4);
        m_app->platform->remoteNotifications->deliver(std::nullopt);
        // An active delivery clears both badges, vibrates and completes once, but its fetch waits
        // for the delay.
        QCOMPARE(m_app->services.control->badgeNumber(), 0);
        QCOMPARE(m_app->platform->remoteNotifications->badgeNumber(), 0);
        QCOMPARE(m_app->platform->vibration->count(), 1);
        QCOMPARE(m_push->requests, active);
        QCOMPARE(m_app->platform->remoteNotifications->completions(), 1);
        settle();
        // After settling the delayed fetch has run and a second completion follows it.
        QCOMPARE(m_push->requests, active + 1);
        QCOMPARE(m_app->platform->remoteNotifications->completions(), 2);

        // The older handler: at once; a dictionary is only logged.
        m_app->platform->remoteNotifications->deliver(std::nullopt, false);
        // The older handler fetches at once, with no delay and no completion.
        QCOMPARE(m_push->requests, active + 2);
        QCOMPARE(m_app->platform->vibration->count(), 2);
        // A dictionary on the older handler is only logged: no push info, no popup, no completion.
        m_app->platform->remoteNotifications->deliver(
            QVariantMap{
                {QStringLiteral("data"), QVariantMap{{QStringLiteral("Type"), QStringLiteral("008")}}}},
            false);
        settle();
        QVERIFY(!m_delegate->pushInfo());
        QVERIFY(popups().isEmpty());
        QCOMPARE(m_app->platform->remoteNotifications->completions(), 2);
    }

    void pushTestRoutesTheSample()
    {
        launchToLoginStack();
        // pushTest() routes a built-in sample; on the login stack it shows the notice buttons, as
        // the 007 rows do.
        m_delegate->pushTest();
        settle();
        QCOMPARE(m_delegate->sPushMsgID(), QStringLiteral("123"));
        QCOMPARE(popups().size(), 1);
        QCOMPARE(popups().first()->buttonTitles(), (QStringList{"닫기", "안내"}));
    }
};

// Creates the application object and runs every private slot of TestPushRouting, with init() and
// cleanup() around each test function and data row.
QTEST_MAIN(TestPushRouting)
#include "tst_push_routing.moc"
