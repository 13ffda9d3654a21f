// The combined report form on the stand-in: set-up and the words spoken on appearance, the send
// check's alert, the report time-out at 600 s on the fake timers, cancel, and the hand-over to the
// worker's signature screen that leads to the accepted 11-field "91" record.
#include "support/ReportScreenKit.h"

#include "report/QVTReportVisitViewController.h"

using namespace hc;
using namespace hc::test;
using CombinedReport = QVTReportVisitViewController;
using CombinedForm = CombinedReportForm;

class TestCombinedReportScreen : public QObject
{
    Q_OBJECT

    std::unique_ptr<ReportScreenKit> m_kit;

    // Opens the combined report with service type 0 and a total of "75" minutes, which is the 75
    // that the set-up check expects in the service label.
    CombinedReport* open() { return m_kit->open<CombinedReport>(0, QStringLiteral("75")); }

private Q_SLOTS:
    // Each test builds a new kit and drops it in cleanup, so fake timers, delegate calls and
    // navigation never carry over between tests.
    void init() { m_kit = std::make_unique<ReportScreenKit>(); }
    void cleanup() { m_kit.reset(); }

    void setUpAndSendCheck()
    {
        CombinedReport* report = open();
        QCOMPARE(report->lbServiceInfo()->text(), QStringLiteral("박수급 [총 75분]"));
        QVERIFY(report->lbServiceTimeInfo()->text().contains(u'\n'));
        QVERIFY(m_kit->delegate->calls.contains(QStringLiteral("textToSpeech 써비스를 종료합니다.")));
        QVERIFY(m_kit->delegate->countdown.isReportTimerRunning());
        // Typing 5 into the remaining-time field makes the send check fail. It shows kLeftTimeText
        // and pushes nothing, so the navigation stack keeps its one controller.
        typeInto(report->tfRemainTime(), QStringLiteral("5"));
        report->btnSendReport()->click();
        settle();
        QCOMPARE(popupMessage(m_kit->fx->shell.lastPopup()), CombinedForm::kLeftTimeText);
        QCOMPARE(m_kit->report->viewControllers().size(), 1);
    }

    void reportTimesOutAfter600Seconds()
    {
        CombinedReport* report = open();
        m_kit->runOutReportTime<CombinedReport>(report->progressView());
    }

    void cancel()
    {
        CombinedReport* report = open();
        report->btnTagCancel()->click();
        settle();
        // Button 0 declines the cancel question and the report timer keeps running. Button 1 then
        // confirms it, which stops the timer and ends the report navigation within 5 s.
        press(m_kit->popup(CombinedReport::kCancelQuestion), 0);
        QVERIFY(m_kit->delegate->countdown.isReportTimerRunning());
        report->btnTagCancel()->click();
        settle();
        press(m_kit->popup(CombinedReport::kCancelQuestion), 1);
        QVERIFY(!m_kit->delegate->countdown.isReportTimerRunning());
        QTRY_VERIFY_WITH_TIMEOUT(!m_kit->delegate->reportNavigation, 5000);
    }

    void visitEndFromTheForm()
    {
        CombinedReport* report = open();
        // With nothing typed, the send check passes and the worker's signature screen comes on
        // top.
        report->btnSendReport()->click();
        settle();
        auto* worker = qobject_cast<QVTSignatureViewController*>(m_kit->report->topViewController());
        QVERIFY(worker);
        QCOMPARE(worker->serviceType(), 0);
        // The visit-end entry is the only key handed to the signature screen.
        QCOMPARE(worker->paramDic().keys(), QStringList{QVTBeaconProcess_End::dictionaryKey()});
        const auto kept = m_kit->signAndSend();
        QVERIFY(kept);
        QCOMPARE(kept->workCode, QStringLiteral("91"));
        QCOMPARE(kept->fields.size(), 11);
    }
};

QTEST_MAIN(TestCombinedReportScreen)
#include "tst_combined_report_screen.moc"
