// The signature screen against the in-process stand-in: the set-up by sign type and user type
// (title, cancel label, progress, speech, hint), the empty-drawing alert, the visit end of a care
// worker (signed and skipped) and of a service manager with what the stand-in kept (record layout,
// JPEG images), the success, all-day and battery steps, the failure paths and their mends (a "00"
// reply of another work code, no second visit end once accepted, the service in progress cleared
// when the visit does not continue), the terms ("02") and trainee ("64") signatures, and the
// report time-out on the fake timers.
#include "account/support/AccountTestKit.h"

#include "localservice/LocalService.h"
#include "model/QVTUserInfo.h"
#include "model/ServiceType.h"
#include "model/Settings.h"
#include "model/VisitRecords.h"
#include "model/VisitReportModels.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/NotificationCenter.h"
#include "platform/ui/Services.h"
#include "report/QVTSignatureViewController.h"
#include "report/SignaturePadView.h"
#include "report/VisitEndRecord.h"
#include "ui/AppTimers.h"

#include <QProgressBar>
#include <QtTest>

using namespace hc;
using hc::test::AccountFixture;
using hc::test::popupMessage;
using hc::test::press;
using hc::test::settle;
using Sig = QVTSignatureViewController;

namespace {

// Builds the ended visit that every visit-end test sends. Its beacon ID "BCN-7" must match the
// beacon that init stores with Settings::setServiceStart and the key that book().endedVisit looks
// up; if any of the three differs, the kept record is not found. The total of "90" is what the
// success popups are checked against ("… 90분이").
QVTBeaconProcess_End endedVisit()
{
    QVTBeaconProcess_End end;
    end.setBeaconID(QStringLiteral("BCN-7"));
    end.setTime_end_Str(QStringLiteral("20261214153000"));
    end.setAllowNum(QStringLiteral("L0000001"));
    end.setReciverName(QStringLiteral("김수급"));
    end.setTime_total(QStringLiteral("90"));
    end.setTime_start_Date(QStringLiteral("2026.12.14"));
    end.setTime_start_Time(QStringLiteral("14:00"));
    end.setTime_end_Date(QStringLiteral("2026.12.14"));
    end.setTime_end_Time(QStringLiteral("15:30"));
    // Matches the QVTServiceType_Care that showOnReportStack passes to each signature screen it
    // builds.
    end.setServiceType(QVTServiceType_Care);
    return end;
}

// Fills every listed report setter with a fixed value, so that a record kept with the report is
// longer than one kept without it. careWorkerVisitEnd expects 59 fields against 11 for the same
// visit with no report.
QVTVisitReport_Care careReport()
{
    QVTVisitReport_Care c;
    // Each entry is a pointer to a setter of QVTVisitReport_Care, called on c through .*. The
    // pointers in each list share one type, so they can go into a single braced list.
    for (auto set : {&QVTVisitReport_Care::setCPARAM_S_B1, &QVTVisitReport_Care::setCPARAM_S_B2,
                     &QVTVisitReport_Care::setCPARAM_S_B3, &QVTVisitReport_Care::setCPARAM_S_B4,
                     &QVTVisitReport_Care::setCPARAM_S_B5, &QVTVisitReport_Care::setCPARAM_S_B6,
                     &QVTVisitReport_Care::setCPARAM_S_H1, &QVTVisitReport_Care::setCPARAM_S_H2,
                     &QVTVisitReport_Care::setCPARAM_RB_B, &QVTVisitReport_Care::setCPARAM_RB_E,
                     &QVTVisitReport_Care::setCPARAM_RB_R})
        (c.*set)(QStringLiteral("2"));
    for (auto set : {&QVTVisitReport_Care::setCPARAM_TF_1, &QVTVisitReport_Care::setCPARAM_TF_2,
                     &QVTVisitReport_Care::setCPARAM_TF_3, &QVTVisitReport_Care::setCPARAM_TF_4,
                     &QVTVisitReport_Care::setCPARAM_TF_5, &QVTVisitReport_Care::setCPARAM_TF_6})
        (c.*set)(QStringLiteral("15"));
    c.setCPARAM_TF_BIG(QStringLiteral("0"));
    c.setCPARAM_TF_SMALL(QStringLiteral("1"));
    // careWorkerVisitEnd expects this remark at index 32 of the kept record's fields whenever the
    // report is included.
    c.setCPARAm_TF_REMARK(QStringLiteral("식사 잘 하심"));
    return c;
}

// Keys each model by its own dictionaryKey(). With withReport false only the ended visit is
// present: the care worker's kept record then has 11 fields, and the service manager's has 10.
QVariantMap visitParams(bool withReport = true)
{
    QVariantMap dic{{QVTBeaconProcess_End::dictionaryKey(), QVariant::fromValue(endedVisit())}};
    if (withReport)
        dic.insert(QVTVisitReport_Care::dictionaryKey(), QVariant::fromValue(careReport()));
    return dic;
}

// A tap on the drawing area: enough for a signature (it leaves a dot).
void tap(Sig* screen)
{
    // A press and release at one point with no movement between them. The canvas turns it into a
    // dot, so hasImage becomes true. The hint test relies on this first touch to hide the
    // background picture.
    QTest::mouseClick(screen->contentsView(), Qt::LeftButton, {}, QPoint(30, 30));
}

// A stroke across the drawing area.
void stroke(Sig* screen)
{
    // QTest gives only the press and the release here.
    SignaturePadView* pad = screen->contentsView();
    QTest::mousePress(pad, Qt::LeftButton, {}, QPoint(20, 20));
    // The middle of the stroke goes straight to the canvas, with the pad's current size as the
    // drawing area, so the stroke gets a segment from the press point to the release point.
    pad->canvas().touchMoved(pad->size(), QPointF(120, 80));
    QTest::mouseRelease(pad, Qt::LeftButton, {}, QPoint(120, 80));
}

} // namespace

class TestSignatureScreen : public QObject
{
    Q_OBJECT

    std::unique_ptr<AccountFixture> m_fx;
    // A QPointer, so it turns null once the report stack is deleted. top() then falls back to the
    // fixture's root stack.
    QPointer<ui::NavigationController> m_report;
    // Records each call of the moveToLoginAfterProcess hook installed in init. The hook's real
    // action is replaced, so termsSignature can wait on this list instead.
    QStringList m_hookCalls;

    localservice::VisitEndBook& book() { return m_fx->service.service->visitEnds(); }
    QStringList calls() const { return m_fx->delegate.calls; }
    QVTPopupView* waitForPopup(const QString& fragment)
    {
        QVTPopupView* found = nullptr;
        // The callers check the popup found (null when none came within the time).
        (void)QTest::qWaitFor(
            [&] {
                // Scans every open popup, not just the newest one. If several popups match, the
                // last one in the list wins, because found is overwritten on each match.
                for (QVTPopupView* popup : m_fx->shell.popups()) {
                    if (popupMessage(popup).contains(fragment))
                        found = popup;
                }
                return found != nullptr;
            },
            10000);
        return found;
    }
    // Prefers the report stack while it exists. Returns null when the top controller is not a
    // signature screen, so callers can QVERIFY the result instead of dereferencing null.
    Sig* top() const
    {
        ui::NavigationController* stack = m_report ? m_report.data() : m_fx->stack.data();
        return stack ? qobject_cast<Sig*>(stack->topViewController()) : nullptr;
    }
    // The work codes of all recorded requests, in the order they were sent. Tests compare whole
    // lists, so a resend or an extra request changes the result.
    QStringList sentCodes() const
    {
        QStringList codes;
        for (const auto& r : m_fx->sent())
            codes << r.workCode;
        return codes;
    }

    // The screen pushed on a plain root, as the window's root stack.
    // root as the window's root stack.
    void showRoot(ui::ViewController* root)
    {
        // Replaces the fixture's stack and also registers it as the delegate's login navigation,
        // so screens that use that stack reach this one.
        m_fx->stack = new ui::NavigationController(root);
        m_fx->delegate.loginNavigation = m_fx->stack;
        m_fx->shell.window->setRootViewController(m_fx->stack);
        m_fx->shell.window->makeKeyAndVisible();
        // Lets pending events run, so the appearance work (title, speech, the timer observer) is
        // done before the checks read it.
        settle();
    }
    // Pushes the screen without animation over a plain root; once settle() has run, the screen is
    // the top controller.
    template <class T> T* showPushed(T* screen)
    {
        showRoot(new QVTBaseViewController);
        m_fx->stack->pushViewController(screen, false);
        settle();
        return screen;
    }

    // A signature screen on a report stack over a plain root, the given user logged in.
    Sig* showOnReportStack(int signType, int userType, const QVariantMap& params)
    {
        // The user type and login state are set before the screen is shown, so its set-up sees
        // them.
        m_fx->service.appInfo->userInfo().setSelectUserType(userType);
        m_fx->service.appInfo->setLogin(true);
        auto* screen = new Sig(signType, QVTServiceType_Care);
        screen->setParamDic(params);
        auto* root = new QVTBaseViewController;
        showRoot(root);
        // A separate stack is presented over the root, with a plain controller under the signature
        // screen. A stack size of 2 therefore means the screen was neither popped nor replaced.
        m_report = new ui::NavigationController(new QVTBaseViewController);
        root->present(m_report, false);
        m_report->pushViewController(screen, false);
        // reportTimeOut waits for this delegate field to turn null as its sign that the report
        // stack was dismissed.
        m_fx->delegate.reportNavigation = m_report;
        settle();
        return screen;
    }

    // Worker signs on 900001 (confirm pushes 900002), then the recipient signs or skips; returns
    // the confirmation popup.
    QVTPopupView* careWorkerEnd(bool recipientSigns, bool withReport = true)
    {
        Sig* worker = showOnReportStack(Sig::QVTSignType_Worker, QVTUserType_Helper, visitParams(withReport));
        stroke(worker);
        worker->btnConfirm()->click();
        settle();
        // The worker's confirm should have pushed the recipient screen. Anything else returns
        // null, and the caller's QVERIFY fails.
        Sig* recipient = top();
        if (!recipient || recipient->signType() != Sig::QVTSignType_Recipient)
            return nullptr;
        if (recipientSigns) {
            tap(recipient);
            recipient->btnConfirm()->click();
        } else {
            // A recipient who taps and then skips: careWorkerVisitEnd then expects no recipient
            // image and "Y" in the second-to-last field.
            tap(recipient); // half-drawn, then skipped: never sent
            recipient->btnCancel()->click();
        }
        settle();
        // The confirmation before sending is identified by its "[시작시간]" fragment.
        return waitForPopup(QStringLiteral("[시작시간]"));
    }

    // A care worker's visit end, both signing, sent and accepted with the all-day offer: the
    // all-day question asked once the success is confirmed, or null when a step did not come.
    QVTPopupView* allDayQuestionAfterVisitEnd()
    {
        QVTPopupView* confirm = careWorkerEnd(true);
        if (!confirm)
            return nullptr;
        // Button 1 sends; button 0 cancels and sends nothing, as careWorkerVisitEnd checks.
        press(confirm, 1);
        QVTPopupView* success = waitForPopup(QStringLiteral("보담온 앱"));
        if (!success)
            return nullptr;
        // Only after the success popup is pressed does the screen ask the all-day question.
        press(success, 0);
        return waitForPopup(QStringLiteral("계속할까요?"));
    }

private Q_SLOTS:
    // Hooks are swapped in for each test. The battery value "3|1" is one for which
    // careWorkerVisitEnd expects the battery warning. The service start uses the beacon from
    // endedVisit, so tests can see whether it is cleared or kept.
    void init()
    {
        m_fx = std::make_unique<AccountFixture>();
        m_hookCalls.clear();
        SignatureScreenHooks& hooks = SignatureScreenHooks::installed();
        hooks.beaconBatteryValue = [] { return QStringLiteral("3|1"); };
        hooks.moveToLoginAfterProcess = [this] { m_hookCalls << QStringLiteral("moveToLoginAfterProcess"); };
        Settings::setServiceStart(QStringLiteral("BCN-7^20261214140000"));
    }
    void cleanup()
    {
        m_fx.reset();
        // Resets the hooks to a default-constructed set, so an override made inside one test (such
        // as serviceManagerVisitEnd's battery value) does not reach the next.
        SignatureScreenHooks::installed() = SignatureScreenHooks();
    }

    // Only the terms rows use agreeStack. An empty hint means the background picture must be
    // hidden, and then hintText is not checked.
    void setUpBySignTypeAndUser_data()
    {
        QTest::addColumn<int>("signType");
        QTest::addColumn<int>("userType");
        QTest::addColumn<bool>("loggedIn");
        QTest::addColumn<bool>("agreeStack");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("cancel");
        QTest::addColumn<bool>("progress");
        QTest::addColumn<QString>("spoken");
        QTest::addColumn<QString>("hint"); // "" hidden
        // The hint picture's text: it names the care worker only on the care worker's own pad.
        QTest::addColumn<QString>("hintText");
        const QString sign = QStringLiteral("서명 해 주세요.");
        QTest::newRow("terms, first set-up")
            << int(Sig::QVTSignType_Terms) << int(QVTUserType_None) << false << true << "약관동의 서명"
            << "종료" << false << "약관동의에 대한 서명을 입력하세요."
            << ""
            << "";
        QTest::newRow("terms, no agreement stack")
            << int(Sig::QVTSignType_Terms) << int(QVTUserType_Helper) << false << false << "약관동의 서명"
            << "취소" << false << "약관동의에 대한 서명을 입력하세요."
            << ""
            << "";
        QTest::newRow("worker, care worker")
            << int(Sig::QVTSignType_Worker) << int(QVTUserType_Helper) << true << false << "요양요원 서명"
            << "취소" << true << sign << "ios_signbg_01"
            << "요양요원 서명란";
        QTest::newRow("worker, service manager")
            << int(Sig::QVTSignType_Worker) << int(QVTUserType_ServiceManager) << true << false
            << "서비스관리자 서명"
            << "취소" << false << sign << "ios_signbg_02"
            << "서명란";
        QTest::newRow("worker, agency manager: layout title, silent")
            << int(Sig::QVTSignType_Worker) << int(QVTUserType_AgencyManager) << true << false << "서명"
            << "취소" << false << ""
            << "ios_signbg_02"
            << "서명란";
        QTest::newRow("recipient, care worker") << int(Sig::QVTSignType_Recipient) << int(QVTUserType_Helper)
                                                << true << false << "수급자(보호자) 서명"
                                                << "생략하기" << true << ""
                                                << "ios_signbg_01"
                                                << "서명란";
        QTest::newRow("second recipient") << int(Sig::QVTSignType_RecipientSecond)
                                          << int(QVTUserType_ServiceManager) << true << false << "서명"
                                          << "생략하기" << false << ""
                                          << "ios_signbg_02"
                                          << "서명란";
        QTest::newRow("trainee") << int(Sig::QVTSignType_Trainee) << int(QVTUserType_Student) << true << false
                                 << "교육생 서명"
                                 << "취소" << false << sign << "ios_signbg_02"
                                 << "서명란";
        QTest::newRow("trainee screen, care worker: silent")
            << int(Sig::QVTSignType_Trainee) << int(QVTUserType_Helper) << true << false << "서명"
            << "취소" << true << ""
            << "ios_signbg_01"
            << "서명란";
    }
    void setUpBySignTypeAndUser()
    {
        QFETCH(int, signType);
        QFETCH(int, userType);
        QFETCH(bool, loggedIn);
        QFETCH(bool, agreeStack);
        QFETCH(QString, title);
        QFETCH(QString, cancel);
        QFETCH(bool, progress);
        QFETCH(QString, spoken);
        QFETCH(QString, hint);
        QFETCH(QString, hintText);
        m_fx->service.appInfo->userInfo().setSelectUserType(userType);
        m_fx->service.appInfo->setLogin(loggedIn);
        // An agreement stack is created only for rows that ask for one; it is deleted at the end
        // of the test, after the delegate has let go of it.
        auto* agree = agreeStack ? new ui::NavigationController(new QVTBaseViewController) : nullptr;
        m_fx->delegate.agreeNavigation = agree;
        auto* screen = showPushed(new Sig(signType, QVTServiceType_Care));
        QCOMPARE(screen->lbTitle()->text(), title);
        QCOMPARE(screen->btnCancel()->text(), cancel);
        QCOMPARE(screen->progressView()->isVisibleTo(screen->view()), progress);
        // Exactly one observer of the report tick whenever the progress bar shows, and none
        // otherwise.
        QCOMPARE(ui::Services::notifications().observerCount(AppTimers::kReportTimeTic), progress ? 1 : 0);
        QStringList spokenCalls = m_fx->delegate.callsStartingWith(QStringLiteral("textToSpeech "));
        // The appearance first speaks an empty text, which is removed here so that only the
        // set-up's own speech is compared.
        spokenCalls.removeAll(QStringLiteral("textToSpeech ")); // the appearance's cut-off
        QCOMPARE(spokenCalls,
                 spoken.isEmpty() ? QStringList() : QStringList{QStringLiteral("textToSpeech ") + spoken});
        QCOMPARE(screen->ivContentsbg()->isVisibleTo(screen->view()), !hint.isEmpty());
        if (!hint.isEmpty()) {
            QCOMPARE(screen->ivContentsbg()->property("imageName").toString(), hint);
            QCOMPARE(screen->hintText(), hintText);
            tap(screen);
            // After the first touch the hint picture is hidden; the retry button clears the
            // drawing and shows the picture again.
            QVERIFY(!screen->ivContentsbg()->isVisibleTo(screen->view())); // hidden at the first touch
            screen->btnRetry()->click();
            QVERIFY(screen->ivContentsbg()->isVisibleTo(screen->view())); // back on clear
            QVERIFY(!screen->contentsView()->canvas().hasImage());
        }
        // Deleting the root stack destroys the screen. The observer count returning to 0 shows
        // that the screen unsubscribes from the tick when it goes away.
        delete m_fx->stack.data();
        settle();
        QCOMPARE(ui::Services::notifications().observerCount(AppTimers::kReportTimeTic), 0); // ends with it
        // The delegate's pointer is cleared before the stack it points to is deleted.
        m_fx->delegate.agreeNavigation = nullptr;
        delete agree;
    }

    void emptyDrawingAsksForASignature()
    {
        Sig* screen = showOnReportStack(Sig::QVTSignType_Worker, QVTUserType_Helper, visitParams());
        // Confirm with nothing drawn: only the need-a-signature alert appears, and nothing is
        // sent.
        screen->btnConfirm()->click();
        settle();
        QCOMPARE(popupMessage(m_fx->shell.lastPopup()), Sig::kNeedSignatureText);
        QCOMPARE(m_report->viewControllers().size(), 2);
        QCOMPARE(m_fx->sentCount(), 0);
    }

    void careWorkerVisitEnd_data()
    {
        QTest::addColumn<bool>("recipientSigns");
        QTest::addColumn<bool>("withReport");
        QTest::addColumn<int>("fields");
        // The field counts of the kept record: 59 with the care report included and 11 without it.
        QTest::newRow("recipient signs") << true << true << 59;
        QTest::newRow("recipient skips") << false << true << 59;
        QTest::newRow("no report model") << true << false << 11;
    }
    void careWorkerVisitEnd()
    {
        QFETCH(bool, recipientSigns);
        QFETCH(bool, withReport);
        QFETCH(int, fields);
        QVTPopupView* confirm = careWorkerEnd(recipientSigns, withReport);
        QVERIFY(confirm);
        QVERIFY(popupMessage(confirm).contains(QStringLiteral("서비스를 전송합니다.")));
        // After the cancel, the recipient screen is still on top, so the confirmation can be
        // raised again.
        press(confirm, 0); // "취소": nothing sent, the screen stays
        QCOMPARE(m_fx->sentCount(), 0);
        QVERIFY(top());

        // The row in which the recipient skips also presses the skip button, so that the
        // confirmation appears again.
        top()->btnConfirm()->click();
        if (!recipientSigns)
            top()->btnCancel()->click();
        settle();
        confirm = waitForPopup(QStringLiteral("[시작시간]"));
        QVERIFY(confirm);
        press(confirm, 1);
        // While the request awaits its reply (or once it was accepted), confirm and skip do
        // nothing: no second confirmation, nothing sent twice.
        top()->confirmProcessWithSignature(true);
        top()->confirmProcessWithSignature(false);
        // Checked immediately, without waiting: any second confirmation would already be open by
        // this point.
        QVERIFY(!waitForPopupNow(QStringLiteral("[시작시간]")));
        QVTPopupView* success = waitForPopup(QStringLiteral("보담온 앱"));
        QVERIFY(success);
        QVERIFY(popupMessage(success).contains(QStringLiteral("김수급님의 방문요양 서비스 90분이")));
        // The report timer stopped before the request left; the spoken confirmation.
        QVERIFY(calls().contains(QStringLiteral("stopReportTimer")));
        QVERIFY(calls().contains(QStringLiteral("textToSpeech 전송 되었습니다.")));
        // Exactly one request was sent, even though confirm was pressed more than once.
        QCOMPARE(sentCodes(), QStringList{QStringLiteral("91")});

        const auto kept = book().endedVisit(QStringLiteral("BCN-7"));
        QVERIFY(kept);
        QCOMPARE(kept->fields.size(), fields);
        // The second-to-last field records the skip: "N" when the recipient signed and "Y" when
        // the recipient skipped.
        QCOMPARE(kept->fields.at(fields - 2), recipientSigns ? QStringLiteral("N") : QStringLiteral("Y"));
        // The kept worker image is square, whatever the shape of the pad it was drawn on.
        QCOMPARE(kept->workerSignature.size().width(), kept->workerSignature.size().height());
        QCOMPARE(kept->recipientSignature.isNull(), !recipientSigns);
        if (withReport)
            QCOMPARE(kept->fields.at(32), QStringLiteral("식사 잘 하심"));

        press(success, 0); // no all-day: the service in progress cleared, battery warning, logout
        QCOMPARE(Settings::isServiceStart().value_or(QStringLiteral("<none>")), QString());
        QVTPopupView* battery = waitForPopup(Sig::kBatteryText);
        QVERIFY(battery);
        // Logout waits until the battery warning has been dismissed.
        QVERIFY(!calls().contains(QStringLiteral("logout")));
        press(battery, 0);
        QVERIFY(calls().contains(QStringLiteral("logout")));
    }

    void serviceManagerVisitEnd()
    {
        Sig* screen =
            showOnReportStack(Sig::QVTSignType_Worker, QVTUserType_ServiceManager, visitParams(false));
        // Set after the screen is shown, and reset to the default in cleanup. With "1|3" the test
        // expects logout straight away, with no warning.
        SignatureScreenHooks::installed().beaconBatteryValue = [] { return QStringLiteral("1|3"); };
        tap(screen);
        // For a service manager, confirm leads straight to sending; no recipient screen is pushed.
        screen->btnConfirm()->click(); // sends directly
        settle();
        QVTPopupView* confirm = waitForPopup(QStringLiteral("방문요양 업무를 전송합니다."));
        QVERIFY(confirm);
        press(confirm, 1);
        QVTPopupView* success = waitForPopup(QStringLiteral("방문요양 업무 90분이"));
        QVERIFY(success);
        QCOMPARE(sentCodes(), QStringList{QStringLiteral("23")});
        const auto kept = book().endedVisit(QStringLiteral("BCN-7"));
        QVERIFY(kept);
        // 10 fields and no recipient image for the service manager's visit end without a report.
        QCOMPARE(kept->fields.size(), 10);
        QVERIFY(kept->recipientSignature.isNull());
        press(success, 0);
        // Battery level 1: logout at once, no warning.
        QVERIFY(calls().contains(QStringLiteral("logout")));
        // Checked at once, because the logout has already happened by this point.
        QVERIFY(!waitForPopupNow(Sig::kBatteryText));
    }

    void allDayContinuation_data()
    {
        QTest::addColumn<bool>("approve");
        QTest::newRow("continued") << true;
        QTest::newRow("declined") << false;
    }
    void allDayContinuation()
    {
        QFETCH(bool, approve);
        book().setOfferAllDay(true);
        QVTPopupView* question = allDayQuestionAfterVisitEnd();
        QVERIFY(question);
        QCOMPARE(popupMessage(question), Sig::kAllDayQuestion);
        if (!approve) {
            press(question, 0);
            // The visit does not continue: the service in progress no longer holds it.
            QCOMPARE(Settings::isServiceStart().value_or(QStringLiteral("<none>")), QString());
            QVERIFY(waitForPopup(Sig::kBatteryText));
            // Declining the all-day question sends nothing beyond the visit end itself.
            QCOMPARE(sentCodes(), QStringList{QStringLiteral("91")});
            return;
        }
        press(question, 1);
        QVTPopupView* approved = waitForPopup(Sig::kAllDayApproved);
        QVERIFY(approved);
        const auto requests = m_fx->sent();
        QCOMPARE(requests.last().workCode, QStringLiteral("43"));
        // The all-day request carries the allow number taken from endedVisit.
        QCOMPARE(requests.last().data, QStringLiteral("L0000001"));
        press(approved, 0);
        // Once the visit continues, the service in progress still starts with the beacon ID,
        // unlike in the declined case.
        QVERIFY(Settings::isServiceStart().value_or(QString()).startsWith(QStringLiteral("BCN-7^")));
        QVERIFY(waitForPopup(Sig::kBatteryText));
    }

    void unexpectedWorkCodeIsAFailureAndCanBeSentAgain()
    {
        // A reply to "91" that carries a different work code must count as a failure.
        localservice::WorkCodeReply odd;
        odd.replyWorkCode = QStringLiteral("13");
        m_fx->service.service->setWorkCodeReply(QStringLiteral("91"), odd);
        QVTPopupView* confirm = careWorkerEnd(true);
        QVERIFY(confirm);
        press(confirm, 1);
        QVTPopupView* failure = waitForPopup(VisitEndReply::kFailureText);
        QVERIFY(failure);
        press(failure, 0);
        // The failure leaves the visit end not accepted, so pressing confirm again sends it again.
        QVERIFY(top() && !top()->visitEndAccepted());

        localservice::WorkCodeReply accepted;
        accepted.replyWorkCode = QStringLiteral("92");
        m_fx->service.service->setWorkCodeReply(QStringLiteral("91"), accepted);
        top()->btnConfirm()->click();
        settle();
        confirm = waitForPopup(QStringLiteral("[시작시간]"));
        QVERIFY(confirm);
        press(confirm, 1);
        QVERIFY(waitForPopup(QStringLiteral("보담온 앱")));
        QCOMPARE(sentCodes(), (QStringList{QStringLiteral("91"), QStringLiteral("91")}));
    }

    void acceptedVisitEndIsNeverSentTwice()
    {
        book().setOfferAllDay(true);
        localservice::WorkCodeReply refused;
        refused.replyWorkCode = QStringLiteral("12");
        refused.responseCode = QStringLiteral("E7");
        refused.message = QStringLiteral("승인 불가");
        m_fx->service.service->setWorkCodeReply(QStringLiteral("43"), refused);
        QVTPopupView* question = allDayQuestionAfterVisitEnd();
        QVERIFY(question);
        press(question, 1);
        QVTPopupView* serverMessage = waitForPopup(QStringLiteral("승인 불가"));
        QVERIFY(serverMessage);
        press(serverMessage, 0);
        // The refusal of the all-day request does not undo the visit end that was already
        // accepted.
        QVERIFY(top() && top()->visitEndAccepted());

        // Confirm again: the all-day question, not a second visit end.
        top()->btnConfirm()->click();
        settle();
        QVERIFY(waitForPopup(QStringLiteral("계속할까요?")));
        QCOMPARE(sentCodes(), (QStringList{QStringLiteral("91"), QStringLiteral("43")}));
        QCOMPARE(book().endedVisits().size(), 1);
    }

    void termsSignature_data()
    {
        QTest::addColumn<bool>("agreeStack");
        QTest::newRow("first set-up over the login stack") << true;
        QTest::newRow("without an agreement stack") << false;
    }
    void termsSignature()
    {
        QFETCH(bool, agreeStack);
        // First launch is cleared here, so the check below shows that the screen sets it to
        // kFirstLaunchDone.
        Settings::setFirstLaunch(std::nullopt);
        m_fx->service.appInfo->setLogin(false);
        auto* screen = new Sig(Sig::QVTSignType_Terms, QVTServiceType_None);
        // The agreement text is sent with "^" added after it.
        screen->setParamDic({{QStringLiteral("agree"), QStringLiteral("Y|Y|N")}});
        showPushed(screen);
        // Set after the screen is shown and before confirm; this is the only difference between
        // the two rows.
        if (agreeStack)
            m_fx->delegate.agreeNavigation = m_fx->stack;
        tap(screen);
        screen->btnConfirm()->click();
        QVERIFY(QTest::qWaitFor([&] { return book().termsSignatures() == 1; }, 10000));
        QCOMPARE(m_fx->sent().last().data, QStringLiteral("Y|Y|N^"));
        if (agreeStack) {
            QVERIFY(QTest::qWaitFor([&] { return !m_hookCalls.isEmpty(); }, 10000));
            QCOMPARE(m_hookCalls, QStringList{QStringLiteral("moveToLoginAfterProcess")});
            m_fx->delegate.agreeNavigation = nullptr;
            return;
        }
        QVTPopupView* done = waitForPopup(QStringLiteral("초기 설정을 완료했습니다."));
        QVERIFY(done);
        QCOMPARE(popupMessage(done), Sig::kSetUpDoneText);
        QCOMPARE(Settings::isFirstLaunch(), std::optional<QString>(Sig::kFirstLaunchDone));
        // The move to login happens only after the done popup is pressed.
        QVERIFY(!calls().contains(QStringLiteral("moveToLogin")));
        press(done, 0);
        QVERIFY(calls().contains(QStringLiteral("moveToLogin")));
    }

    void traineeSignature()
    {
        m_fx->service.appInfo->userInfo().setSelectUserType(QVTUserType_Student);
        m_fx->service.appInfo->setLogin(true);
        auto* screen = new Sig(Sig::QVTSignType_Trainee, QVTServiceType_Student);
        // The QR value is sent as the data of the "64" request, with "^" added after it.
        screen->setParamDic({{QStringLiteral("QVTQRcodeReport_Student"), QStringLiteral("QR-42")}});
        showPushed(screen);
        stroke(screen);
        screen->btnConfirm()->click();
        QVTPopupView* message = waitForPopup(QStringLiteral("출석이 확인되었습니다."));
        QVERIFY(message);
        QCOMPARE(m_fx->sent().last().workCode, QStringLiteral("64"));
        QCOMPARE(m_fx->sent().last().data, QStringLiteral("QR-42^"));
        press(message, 0);
        QVERIFY(calls().contains(QStringLiteral("logout")));
        // After logout the root stack is back to its single plain root.
        QCOMPARE(m_fx->stack->viewControllers().size(), 1);
    }

    void reportTimeOut()
    {
        // The delegate's count is the fixture's (0 from the plain fake): a tick at 0 on the top
        // screen opens the alert; its button dismisses the report stack.
        Sig* screen = showOnReportStack(Sig::QVTSignType_Worker, QVTUserType_Helper, visitParams());
        // A single tick, posted by hand. With the count at 0, it opens the time-out alert on the
        // top screen.
        ui::Services::notifications().post(AppTimers::kReportTimeTic);
        settle();
        QVTPopupView* alert = waitForPopup(Sig::kTimeOutText);
        QVERIFY(alert);
        QCOMPARE(screen->progressView()->value(), 0);
        press(alert, 0);
        // Dismissal may be animated, so the test waits up to 5 seconds for the delegate's report
        // stack to go away.
        QVERIFY(QTest::qWaitFor([&] { return !m_fx->delegate.reportNavigation; }, 5000));
        QVERIFY(!m_report || !m_report->isOnScreen());
        // Unlike a visit end, a time-out does not stop the report timer.
        QVERIFY(!calls().contains(QStringLiteral("stopReportTimer")));
    }

private:
    // Checks the popups already open and runs no events, so it cannot pick up a popup that is only
    // about to appear.
    bool waitForPopupNow(const QString& fragment) const
    {
        for (QVTPopupView* popup : m_fx->shell.popups()) {
            if (popupMessage(popup).contains(fragment))
                return true;
        }
        return false;
    }
};

QTEST_MAIN(TestSignatureScreen)
#include "tst_signature_screen.moc"
