// The home-bath report screen on the stand-in: set-up, the vehicle choices with the car number's
// text, placeholder and lock, each done check's alert, the report time-out at 600 s on the fake
// timers, and a visit end from the report to the accepted "91" record.
#include "support/ReportScreenKit.h"

#include "model/ServiceType.h"
#include "report/QVTReportVisitForGivingBathViewController.h"

using namespace hc;
using namespace hc::test;
using BathReport = QVTReportVisitForGivingBathViewController;
using BathForm = BathReportForm;

// Each slot gets a fresh kit from init and loses it in cleanup, so no popup, timer or navigation
// state carries from one test into the next.
class TestBathReportScreen : public QObject
{
    Q_OBJECT

    std::unique_ptr<ReportScreenKit> m_kit;

    // Opens the bath report through the kit with "45" as the visit total, which the screen then
    // shows as its left-time label.
    BathReport* open() { return m_kit->open<BathReport>(QVTServiceType_Bath, QStringLiteral("45")); }

private Q_SLOTS:
    void init() { m_kit = std::make_unique<ReportScreenKit>(); }
    void cleanup() { m_kit.reset(); }

    void appMakesTheScreen()
    {
        // The screen is looked up by its class name and the bath service type, the same way the
        // app builds it, and must come back as the bath report class.
        const std::unique_ptr<ui::ViewController> screen =
            builtReport(QStringLiteral("QVTReportVisitForGivingBathViewController"), QVTServiceType_Bath);
        QVERIFY(qobject_cast<BathReport*>(screen.get()));
    }

    void choicesAndChecks()
    {
        BathReport* report = open();
        QCOMPARE(report->labelLeftTime()->text(), QStringLiteral("45"));
        // Jumping straight to the last tab and pressing done with no vehicle chosen makes the
        // first done check fail with the vehicle alert.
        report->tabAction(2);
        report->buttonDone()->click();
        settle();
        QCOMPARE(popupMessage(m_kit->fx->shell.lastPopup()), BathForm::kVehicleText);

        report->tabAction(0);
        report->choiceButton(BathForm::RB_C1)->click();
        QCOMPARE(report->carNumberField()->placeholderText(), BathForm::kPlaceholderC1);
        QVERIFY(report->carNumberField()->isEnabled());
        // Typing "12a45" leaves "12a4": the car number field keeps letters but holds at most four
        // characters.
        typeInto(report->carNumberField(), QStringLiteral("12a45"));
        QCOMPARE(report->carNumberField()->text(), QStringLiteral("12a4"));
        report->tabAction(2);
        report->buttonDone()->click();
        settle();
        // A car number that is still too short gives the car number alert, and the report stays
        // the only screen on the stack.
        QCOMPARE(popupMessage(m_kit->fx->shell.lastPopup()), BathForm::kCarNumberText);
        QCOMPARE(m_kit->report->viewControllers().size(), 1);

        // Choosing RB_NC2 clears the car number, removes its placeholder and locks the field; the
        // checked image moves from RB_C1 to RB_NC2.
        report->choiceButton(BathForm::RB_NC2)->click();
        QCOMPARE(report->carNumberField()->text(), QString());
        QCOMPARE(report->carNumberField()->placeholderText(), QString());
        QVERIFY(!report->carNumberField()->isEnabled());
        QCOMPARE(report->choiceButton(BathForm::RB_NC2)->property("imageName").toString(),
                 QStringLiteral("icon_check_on"));
        QCOMPARE(report->choiceButton(BathForm::RB_C1)->property("imageName").toString(),
                 QStringLiteral("icon_check"));
    }

    void reportTimesOutAfter600Seconds()
    {
        BathReport* report = open();
        // The kit drives the fake timers through the 600 s report window against this progress
        // bar.
        m_kit->runOutReportTime<BathReport>(report->timeProgressBar());
    }

    void visitEndFromTheReport()
    {
        BathReport* report = open();
        report->choiceButton(BathForm::RB_C2)->click();
        typeInto(report->carNumberField(), QStringLiteral("5678"));
        report->choiceButton(BathForm::RB_W3)->click();
        report->tabAction(1);
        report->switchView(BathForm::S_A2)->setChecked(true);
        report->tabAction(2);
        report->buttonDone()->click();
        settle();
        auto* worker = qobject_cast<QVTSignatureViewController*>(m_kit->report->topViewController());
        QVERIFY(worker);
        const auto model =
            worker->paramDic().value(QVTVisitReport_Bath::dictionaryKey()).value<QVTVisitReport_Bath>();
        // Choosing RB_C2 is stored as the code "21" in the model handed to the worker's signature
        // screen.
        QCOMPARE(model.BPARAM_RB_CNC().value_or(QString()), QStringLiteral("21"));

        const auto kept = m_kit->signAndSend();
        QVERIFY(kept);
        QCOMPARE(kept->workCode, QStringLiteral("91"));
        // The accepted record has 59 fields: the car number at 10, the vehicle code "21" at 11,
        // RB_W3 as "03" at 20, and the unset switch before S_A2 as "N".
        QCOMPARE(kept->fields.size(), 59);
        QCOMPARE(kept->fields.at(10), QStringLiteral("5678"));
        QCOMPARE(kept->fields.at(11), QStringLiteral("21"));
        QCOMPARE(kept->fields.at(20), QStringLiteral("03"));
        QCOMPARE(kept->fields.at(25), QStringLiteral("Y")); // BPARAM_S_A2
        QCOMPARE(kept->fields.at(24), QStringLiteral("N"));
    }
};

QTEST_MAIN(TestBathReportScreen)
#include "tst_bath_report_screen.moc"
