// The home-care report screen on the stand-in: set-up (header, tab 0 on top, timer started),
// tab moves with their words and captions, the screen move of the listed fields, the end of an
// edit before the done checks, a check's alert, the makers the app installs, the report time-out at 600 s on
// the fake timers, cancel, and a visit end from the report: report -> worker and recipient signatures -> "91"
// accepted, the stand-in holding the 59-field record and both JPEG images.
#include "account/support/AccountTestKit.h"

#include "app/AppScreens.h"
#include "ui/QVTPlaceholderViewController.h"

#include "localservice/LocalService.h"
#include "model/QVTUserInfo.h"
#include "model/ServiceType.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/fake/FakeTimerService.h"
#include "report/QVTReportVisitViewController.h"
#include "report/QVTReportVistForCaringViewController.h"
#include "report/QVTSignatureViewController.h"
#include "report/SignaturePadView.h"
#include "ui/AppTimers.h"

#include <QtTest>

using namespace hc;
using hc::test::popupMessage;
using hc::test::press;
using hc::test::settle;
using Report = QVTReportVistForCaringViewController;
using Form = CareReportForm;
using Sig = QVTSignatureViewController;

namespace {
QVTBeaconProcess_End endedVisit(const QString& total)
{
    QVTBeaconProcess_End end;
    end.setBeaconID(QStringLiteral("BCN-9"));
    end.setTime_end_Str(QStringLiteral("20261214153000"));
    end.setAllowNum(QStringLiteral("L0000009"));
    end.setReciverName(QStringLiteral("박수급"));
    end.setTime_total(total);
    end.setTime_start_Date(QStringLiteral("2026.12.14"));
    end.setTime_start_Time(QStringLiteral("14:00"));
    end.setTime_end_Date(QStringLiteral("2026.12.14"));
    end.setTime_end_Time(QStringLiteral("15:30"));
    end.setServiceType(QVTServiceType_Care);
    end.setRecognitionCheckYn(QStringLiteral("N"));
    return end;
}

// The fake delegate with the app's report countdown on the fake timers.
class ReportDelegate : public test::CountdownDelegate
{
public:
    void startReportTimer() override
    {
        FakeAppDelegate::startReportTimer();
        countdown.startReportTimer();
    }
    void stopReportTimer() override
    {
        FakeAppDelegate::stopReportTimer();
        countdown.stopReportTimer();
    }
    bool isReportTimerRunning() const override { return countdown.isReportTimerRunning(); }
    int reportTimerCnt() const override { return countdown.reportTimerCnt(); }
};

void typeInto(QLineEdit* edit, const QString& text)
{
    edit->setFocus();
    QTest::keyClicks(edit, text);
}
} // namespace

class TestCareReportScreen : public QObject
{
    Q_OBJECT

    std::unique_ptr<test::AccountFixture> m_fx;
    std::unique_ptr<ReportDelegate> m_delegate;
    QPointer<ui::NavigationController> m_report;

    QStringList calls() const { return m_delegate->calls; }
    QVTPopupView* waitForPopup(const QString& fragment)
    {
        QVTPopupView* found = nullptr;
        // The callers check the popup found (null when none came within the time).
        (void)QTest::qWaitFor(
            [&] {
                for (QVTPopupView* popup : m_fx->shell.popups()) {
                    if (popupMessage(popup).contains(fragment))
                        found = popup;
                }
                return found != nullptr;
            },
            10000);
        return found;
    }

    // The report presented as its own stack over a plain root, as the main screen opens it.
    Report* open(const QString& total)
    {
        m_fx->service.appInfo->userInfo().setSelectUserType(QVTUserType_Helper);
        m_fx->service.appInfo->setLogin(true);
        auto* root = new QVTBaseViewController;
        m_fx->stack = new ui::NavigationController(root);
        m_fx->shell.window->setRootViewController(m_fx->stack);
        m_fx->shell.window->makeKeyAndVisible();
        auto* report = new Report(QVTServiceType_Care);
        report->setProcessInfo(endedVisit(total));
        m_report = new ui::NavigationController(report);
        root->present(m_report, false);
        m_delegate->reportNavigation = m_report;
        settle();
        return report;
    }

private Q_SLOTS:
    void init()
    {
        m_fx = std::make_unique<test::AccountFixture>();
        // The report countdown runs on the shell's fake timers.
        m_delegate = std::make_unique<ReportDelegate>();
        m_delegate->windowObject = m_fx->shell.window.get();
        m_delegate->install();
        SignatureScreenHooks::installed().beaconBatteryValue = [] { return QStringLiteral("5"); };
    }
    void cleanup()
    {
        m_fx->delegate.install();
        m_delegate.reset();
        m_fx.reset();
        SignatureScreenHooks::installed() = SignatureScreenHooks();
    }

    void appInstallsTheBuiltScreens()
    {
        QVTScreenFactory factory = QVTScreenFactory::defaults();
        installBuiltScreens(factory);
        const auto info = [](const QVTBeaconProcess_End& record) {
            return QVariantMap{{QVTBeaconProcess_End::dictionaryKey(), QVariant::fromValue(record)}};
        };
        std::unique_ptr<ui::ViewController> care(factory.report(
            QStringLiteral("QVTReportVistForCaringViewController"), QVTServiceType_Care, info(endedVisit("60"))));
        QVERIFY(qobject_cast<Report*>(care.get()));
        std::unique_ptr<ui::ViewController> other(
            factory.report(QStringLiteral("QVTReportVisitViewController"), 0, info(endedVisit("60"))));
        QVERIFY(qobject_cast<QVTReportVisitViewController*>(other.get()));
        std::unique_ptr<ui::ViewController> terms(
            factory.signature(900000, QVTServiceType_None, {{QStringLiteral("agree"), QStringLiteral("Y")}}));
        auto* signature = qobject_cast<Sig*>(terms.get());
        QVERIFY(signature);
        QCOMPARE(signature->signType(), 900000);
        QCOMPARE(signature->paramDic().value(QStringLiteral("agree")).toString(), QStringLiteral("Y"));
    }

    void setUpAndTabs()
    {
        Report* report = open(QStringLiteral("90"));
        QCOMPARE(report->labelLeftTime()->text(), QStringLiteral("90"));
        QCOMPARE(report->frontContentView(), report->contentView(0));
        QCOMPARE(report->buttonDone()->text(), QStringLiteral("다음"));
        QVERIFY(m_delegate->countdown.isReportTimerRunning());
        for (int g = 0; g < 3; ++g)
            QCOMPARE(report->choiceButton(Form::Group(g), 2)->property("imageName").toString(),
                     QStringLiteral("icon_check_on"));

        m_delegate->calls.clear();
        report->handleSwipe(false); // right on tab 0: nothing
        report->buttonDone()->click();
        report->buttonDone()->click();
        QCOMPARE(report->frontContentView(), report->contentView(2));
        report->buttonDone()->click();
        QCOMPARE(report->frontContentView(), report->contentView(3));
        QCOMPARE(report->buttonDone()->text(), QStringLiteral("작성완료"));
        report->handleSwipe(true); // left on the last tab: nothing
        report->tabButton(0)->click();
        report->handleSwipe(true);
        report->handleSwipe(false);
        QCOMPARE(m_delegate->callsStartingWith(QStringLiteral("textToSpeech ")),
                 (QStringList{"textToSpeech 서비쓰2", "textToSpeech 변화상태", "textToSpeech 특이사항",
                              "textToSpeech 서비쓰", "textToSpeech 서비쓰2", "textToSpeech 서비스"}));
        QVERIFY(report->tabButton(0)->styleSheet().contains(QStringLiteral("#ef4031")));
    }

    void fieldsMoveTheScreenAndEditingEndsBeforeTheChecks()
    {
        Report* report = open(QStringLiteral("60"));
        const int top = report->view()->y();
        typeInto(report->field(Form::TF_1_Body), QStringLiteral("12a^4"));
        QCOMPARE(report->field(Form::TF_1_Body)->text(), QStringLiteral("124")); // digits, at most 3
        QCOMPARE(report->view()->y(), top - Report::kScreenMove);
        QPointer<QWidget> firstBar = report->numberPadBar();
        QVERIFY(firstBar);
        typeInto(report->field(Form::TF_3_Daily), QStringLiteral("9")); // focus jumps: stays balanced
        QCOMPARE(report->view()->y(), top);
        settle();
        QVERIFY(!firstBar && report->numberPadBar());                          // a fresh bar for each edit
        QCOMPARE(report->field(Form::TF_1_Body)->text(), QStringLiteral("0")); // 124 > 60: restored
        QCOMPARE(report->labelLeftTime()->text(), QStringLiteral("60"));
        report->numberPadBar()->findChild<QPushButton*>(QStringLiteral("numberPadDone"))->click();
        QCOMPARE(report->labelLeftTime()->text(), QStringLiteral("51")); // its "확인" ends the edit
        QVERIFY(!report->numberPadBar());

        // TF_3 still being edited (to 98) at the last tab's done: the edit ends first, so the
        // overflow is undone before the checks run (51 left, as the record would see it).
        report->tabButton(3)->click();
        report->field(Form::TF_3_Daily)->setFocus();
        typeInto(report->field(Form::TF_3_Daily), QStringLiteral("8")); // "98" > 60 left: restored
        report->buttonDone()->click();
        QCOMPARE(report->field(Form::TF_3_Daily)->text(), QStringLiteral("9"));
        QCOMPARE(report->labelLeftTime()->text(), QStringLiteral("51"));
        QCOMPARE(popupMessage(m_fx->shell.lastPopup()), Form::kLeftTimeText);
        QCOMPARE(m_report->viewControllers().size(), 1);
    }

    void reportTimesOutAfter600Seconds()
    {
        Report* report = open(QStringLiteral("60"));
        m_fx->shell.timers->tick(599);
        QCOMPARE(report->timeProgressBar()->value(), 1);
        QVERIFY(!waitForPopupNow(Report::kTimeOutText));
        m_fx->shell.timers->tick();
        QVTPopupView* alert = waitForPopup(Report::kTimeOutText);
        QVERIFY(alert);
        QVERIFY(!m_delegate->countdown.isReportTimerRunning());
        press(alert, 0);
        QTRY_VERIFY_WITH_TIMEOUT(!m_delegate->reportNavigation, 5000);
        QVERIFY(!calls().contains(QStringLiteral("stopReportTimer")));
    }

    void cancel()
    {
        open(QStringLiteral("60"));
        Report* report = qobject_cast<Report*>(m_report->topViewController());
        report->buttonCancel()->click();
        settle();
        QVTPopupView* ask = waitForPopup(Report::kCancelQuestion);
        QVERIFY(ask);
        press(ask, 0);
        QVERIFY(m_delegate->countdown.isReportTimerRunning());
        report->buttonCancel()->click();
        settle();
        press(waitForPopup(Report::kCancelQuestion), 1);
        QVERIFY(!m_delegate->countdown.isReportTimerRunning());
        QTRY_VERIFY_WITH_TIMEOUT(!m_delegate->reportNavigation, 5000);
    }

    void visitEndFromTheReport()
    {
        Report* report = open(QStringLiteral("60"));
        typeInto(report->field(Form::TF_1_Body), QStringLiteral("30"));
        typeInto(report->field(Form::TF_5_Communication), QStringLiteral("30"));
        typeInto(report->field(Form::TF_Big), QStringLiteral("2"));
        report->switchView(Form::S_H1)->setChecked(true);
        report->tabButton(3)->click();
        report->remarkView()->setFocus();
        for (const QString& chunk : {QStringLiteral("식사"), QStringLiteral("#"), QStringLiteral("잘 하심")})
            report->remarkView()->insertPlainText(chunk);
        QTest::keyClick(report->remarkView(), Qt::Key_Return); // ends editing, no line break
        QCOMPARE(report->remarkView()->toPlainText(), QStringLiteral("식사잘 하심")); // "#" refused
        report->buttonDone()->click();
        settle();

        auto* worker = qobject_cast<Sig*>(m_report->topViewController());
        QVERIFY(worker);
        QCOMPARE(worker->signType(), 900001);
        SignaturePadView* pad = worker->contentsView();
        QTest::mousePress(pad, Qt::LeftButton, {}, QPoint(20, 20));
        pad->canvas().touchMoved(pad->size(), QPointF(150, 90));
        QTest::mouseRelease(pad, Qt::LeftButton, {}, QPoint(150, 90));
        worker->btnConfirm()->click();
        settle();
        auto* recipient = qobject_cast<Sig*>(m_report->topViewController());
        QVERIFY(recipient && recipient->signType() == 900002);
        QTest::mouseClick(recipient->contentsView(), Qt::LeftButton, {}, QPoint(40, 40));
        recipient->btnConfirm()->click();
        settle();
        QVTPopupView* confirm = waitForPopup(QStringLiteral("[시작시간]"));
        QVERIFY(confirm);
        press(confirm, 1);
        QVERIFY(waitForPopup(QStringLiteral("보담온 앱")));
        QVERIFY(!m_delegate->countdown.isReportTimerRunning());

        const auto kept = m_fx->service.service->visitEnds().endedVisit(QStringLiteral("BCN-9"));
        QVERIFY(kept);
        QCOMPARE(kept->workCode, QStringLiteral("91"));
        QCOMPARE(kept->fields.size(), 59);
        QCOMPARE(kept->fields.at(3), QStringLiteral("30"));
        QCOMPARE(kept->fields.at(7), QStringLiteral("30"));
        QCOMPARE(kept->fields.at(15), QStringLiteral("2"));
        QCOMPARE(kept->fields.at(16), QStringLiteral("0"));
        QCOMPARE(kept->fields.at(32), QStringLiteral("식사잘 하심"));
        QCOMPARE(kept->fields.at(43), QStringLiteral("N")); // S_H1 on gives CPARAM_S_H2
        QCOMPARE(kept->fields.at(44), QStringLiteral("Y"));
        QCOMPARE(kept->fields.at(57), QStringLiteral("N"));
        QVERIFY(!kept->workerSignature.isNull());
        QVERIFY(!kept->recipientSignature.isNull());
        QCOMPARE(kept->recipientSignature.width(), kept->recipientSignature.height());
    }

private:
    bool waitForPopupNow(const QString& fragment) const
    {
        for (QVTPopupView* popup : m_fx->shell.popups()) {
            if (popupMessage(popup).contains(fragment))
                return true;
        }
        return false;
    }
};

QTEST_MAIN(TestCareReportScreen)
#include "tst_care_report_screen.moc"
