// The home-nursing report screen on the stand-in: set-up, tab moves that end editing first, the
// minutes left and the vital-sign fields' rules (a temperature with one decimal), the done check's alert, the
// report time-out at 600 s on the fake timers, and a visit end from the report to the accepted "91" record.
#include "support/ReportScreenKit.h"

#include "model/ServiceType.h"
#include "report/QVTReportVistforNursingCareViewController.h"

using namespace hc;
using namespace hc::test;
using NurseReport = QVTReportVistforNursingCareViewController;
using NurseForm = NurseReportForm;

// Each test opens the nursing report on a fresh ReportScreenKit, with the nurse service type and a
// total of minutes given as text.
class TestNurseReportScreen : public QObject
{
    Q_OBJECT

    std::unique_ptr<ReportScreenKit> m_kit;

    NurseReport* open(const QString& total) { return m_kit->open<NurseReport>(QVTServiceType_Nurse, total); }

private Q_SLOTS:
    void init() { m_kit = std::make_unique<ReportScreenKit>(); }
    void cleanup() { m_kit.reset(); }

    // The screen is built from its class name the way the app does it, and its form carries a
    // total of "60" minutes.
    void appMakesTheScreen()
    {
        const std::unique_ptr<ui::ViewController> screen =
            builtReport(QStringLiteral("QVTReportVistforNursingCareViewController"), QVTServiceType_Nurse);
        auto* report = qobject_cast<NurseReport*>(screen.get());
        QVERIFY(report);
        QCOMPARE(report->form().processInfo().time_total(), QStringLiteral("60"));
    }

    void tabsEndEditingAndTheCheck()
    {
        NurseReport* report = open(QStringLiteral("60"));
        QCOMPARE(report->frontContentView(), report->contentView(0));
        QCOMPARE(report->buttonDone()->text(), QStringLiteral("다음"));
        QVERIFY(m_kit->delegate->countdown.isReportTimerRunning());
        typeInto(report->field(NurseForm::TF_T), QStringLiteral("36.55"));
        QCOMPARE(report->field(NurseForm::TF_T)->text(), QStringLiteral("36.5")); // one decimal only
        // The "^" is dropped while typing, so the field ends up as "40".
        typeInto(report->field(NurseForm::TF_1_HealthCare), QStringLiteral("4^0"));
        QVERIFY(report->numberPadBar());
        // The recorded calls are cleared here, so the final speech check sees only what the
        // following tab moves say.
        m_kit->delegate->calls.clear();
        report->buttonDone()->click(); // ends the edit, moves to tab 1
        QVERIFY(!report->field(NurseForm::TF_1_HealthCare)->hasFocus());
        QCOMPARE(report->field(NurseForm::TF_1_HealthCare)->text(), QStringLiteral("40"));
        // The total of 60 minus the 40 typed leaves 20.
        QCOMPARE(report->labelLeftTime()->text(), QStringLiteral("20"));
        QCOMPARE(report->frontContentView(), report->contentView(1));
        typeInto(report->field(NurseForm::TF_2_NurseCare), QStringLiteral("30"));
        report->handleSwipe(true); // ends the edit: 30 > 20 left, restored to "0"
        QCOMPARE(report->field(NurseForm::TF_2_NurseCare)->text(), QStringLiteral("0"));
        QCOMPARE(report->buttonDone()->text(), QStringLiteral("작성완료"));
        report->handleSwipe(true); // nothing past the last tab
        // With 20 minutes still left, the done check shows kLeftTimeText and no signature screen
        // is pushed.
        report->buttonDone()->click();
        settle();
        QCOMPARE(popupMessage(m_kit->fx->shell.lastPopup()), NurseForm::kLeftTimeText);
        QCOMPARE(m_kit->report->viewControllers().size(), 1);
        // Only the two moves to tabs 1 and 2 speak. The swipe beyond the last tab adds nothing.
        QCOMPARE(m_kit->delegate->callsStartingWith(QStringLiteral("textToSpeech ")),
                 (QStringList{"textToSpeech 간호처치", "textToSpeech 특이사항"}));
    }

    void reportTimesOutAfter600Seconds()
    {
        NurseReport* report = open(QStringLiteral("60"));
        m_kit->runOutReportTime<NurseReport>(report->timeProgressBar());
    }

    void visitEndFromTheReport()
    {
        NurseReport* report = open(QStringLiteral("60"));
        // 40 here plus 20 on tab 1 use up the 60 minutes, so the done check passes. The pulse is
        // left empty on purpose.
        typeInto(report->field(NurseForm::TF_1_HealthCare), QStringLiteral("40"));
        typeInto(report->field(NurseForm::TF_LBP), QStringLiteral("80"));
        typeInto(report->field(NurseForm::TF_HBP), QStringLiteral("120"));
        typeInto(report->field(NurseForm::TF_T), QStringLiteral("36.5"));
        report->tabAction(1);
        typeInto(report->field(NurseForm::TF_2_NurseCare), QStringLiteral("20"));
        report->switchView(NurseForm::S_N3)->setChecked(true);
        report->tabAction(2);
        report->remarkView()->setFocus();
        report->remarkView()->insertPlainText(QStringLiteral("혈압 안정"));
        report->buttonDone()->click();
        settle();
        auto* worker = qobject_cast<QVTSignatureViewController*>(m_kit->report->topViewController());
        QVERIFY(worker);
        const auto model =
            worker->paramDic().value(QVTVisitReport_Nurse::dictionaryKey()).value<QVTVisitReport_Nurse>();
        // The empty pulse reaches the model as an empty string, not as an unset value.
        QCOMPARE(model.NPARAM_TF_P().value_or(QStringLiteral("unset")), QString());
        QVERIFY(worker->paramDic().contains(QVTBeaconProcess_End::dictionaryKey()));

        const auto kept = m_kit->signAndSend();
        QVERIFY(kept);
        QCOMPARE(kept->workCode, QStringLiteral("91"));
        // The accepted record has 59 fields. The two pressures are joined low/high as "80/120",
        // and the S_N3 switch sits at field 51, just after S_N2's "N" at 50.
        QCOMPARE(kept->fields.size(), 59);
        QCOMPARE(kept->fields.at(3), QStringLiteral("40"));
        QCOMPARE(kept->fields.at(4), QStringLiteral("20"));
        QCOMPARE(kept->fields.at(17), QStringLiteral("80/120"));
        QCOMPARE(kept->fields.at(19), QStringLiteral("36.5")); // the temperature as typed
        QCOMPARE(kept->fields.at(32), QStringLiteral("혈압 안정"));
        QCOMPARE(kept->fields.at(51), QStringLiteral("Y")); // NPARAM_S_N3
        QCOMPARE(kept->fields.at(50), QStringLiteral("N"));
    }
};

QTEST_MAIN(TestNurseReportScreen)
#include "tst_nurse_report_screen.moc"
