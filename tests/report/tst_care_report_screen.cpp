// The home-care report screen on the stand-in: set-up (header, tab 0 on top, timer started),
// tab moves with their words and captions, a field's focus keeping the report in its window and the
// field in view, the end of an
// edit before the done checks, a check's alert, the makers the app installs, the report time-out at 600 s on
// the fake timers, cancel, and a visit end from the report: report -> worker and recipient signatures -> "91"
// accepted, the stand-in holding the 59-field record and both JPEG images.
#include "support/ReportScreenKit.h"

#include "app/AppScreens.h"
#include "model/ServiceType.h"
#include "platform/ui/Window.h"
#include "report/QVTReportVisitViewController.h"
#include "report/QVTReportVistForCaringViewController.h"

using namespace hc;
using namespace hc::test;
using CareReport = QVTReportVistForCaringViewController;
using CareForm = CareReportForm;
using Sig = QVTSignatureViewController;

namespace {
QVTBeaconProcess_End endedCareVisit(const QString& total)
{
    return test::endedVisit(QVTServiceType_Care, total);
}
} // namespace

class TestCareReportScreen : public QObject
{
    Q_OBJECT

    std::unique_ptr<ReportScreenKit> m_kit;

    QStringList calls() const { return m_kit->delegate->calls; }
    QVTPopupView* waitForPopup(const QString& fragment) { return m_kit->popup(fragment); }

    CareReport* open(const QString& total) { return m_kit->open<CareReport>(QVTServiceType_Care, total); }

private Q_SLOTS:
    // The report countdown runs on the shell's fake timers.
    void init() { m_kit = std::make_unique<ReportScreenKit>(); }
    void cleanup() { m_kit.reset(); }

    void appInstallsTheBuiltScreens()
    {
        QVTScreenFactory factory = QVTScreenFactory::defaults();
        installBuiltScreens(factory);
        const auto info = [](const QVTBeaconProcess_End& record) {
            return QVariantMap{{QVTBeaconProcess_End::dictionaryKey(), QVariant::fromValue(record)}};
        };
        std::unique_ptr<ui::ViewController> care(
            factory.report(QStringLiteral("QVTReportVistForCaringViewController"), QVTServiceType_Care,
                           info(endedCareVisit("60"))));
        QVERIFY(qobject_cast<CareReport*>(care.get()));
        std::unique_ptr<ui::ViewController> other(
            factory.report(QStringLiteral("QVTReportVisitViewController"), 0, info(endedCareVisit("60"))));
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
        CareReport* report = open(QStringLiteral("90"));
        QCOMPARE(report->labelLeftTime()->text(), QStringLiteral("90"));
        QCOMPARE(report->frontContentView(), report->contentView(0));
        QCOMPARE(report->buttonDone()->text(), QStringLiteral("다음"));
        QVERIFY(m_kit->delegate->countdown.isReportTimerRunning());
        for (int g = 0; g < 3; ++g)
            QCOMPARE(report->choiceButton(CareForm::Group(g), 2)->property("imageName").toString(),
                     QStringLiteral("icon_check_on"));

        m_kit->delegate->calls.clear();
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
        QCOMPARE(m_kit->delegate->callsStartingWith(QStringLiteral("textToSpeech ")),
                 (QStringList{"textToSpeech 서비쓰2", "textToSpeech 변화상태", "textToSpeech 특이사항",
                              "textToSpeech 서비쓰", "textToSpeech 서비쓰2", "textToSpeech 서비스"}));
        QVERIFY(report->tabButton(0)->styleSheet().contains(QStringLiteral("#ef4031")));
    }

    // No on-screen keyboard covers the fields on the desktop: the report stays where it is in its
    // window whichever field is edited, and the field lies in the window, inside the visible part
    // of the report's scroll view and clear of the number-pad bar; a window too short for the
    // fields scrolls the report's own scroll view to the field.
    void aFieldsFocusKeepsTheReportInItsWindowAndTheFieldVisible_data()
    {
        QTest::addColumn<int>("windowHeight");
        QTest::addColumn<int>("field");
        const int fields[] = {CareForm::TF_1_Body, CareForm::TF_4_Home, CareForm::TF_5_Communication,
                              CareForm::TF_Big,    CareForm::TF_Small,  CareForm::TF_3_Daily};
        for (const int height : {667, 400})
            for (const int field : fields)
                QTest::addRow("height %d, field %d", height, field) << height << field;
    }
    void aFieldsFocusKeepsTheReportInItsWindowAndTheFieldVisible()
    {
        QFETCH(int, windowHeight);
        QFETCH(int, field);
        ui::Window* window = m_kit->fx->shell.window.get();
        window->setPhoneSize(QSize(375, windowHeight));
        CareReport* report = open(QStringLiteral("60"));
        const QRect frame = report->view()->geometry();
        QCOMPARE(QRect(report->view()->mapTo(window, QPoint(0, 0)), frame.size()), window->rect());
        QLineEdit* edit = report->field(CareForm::Field(field));
        report->tabButton(field < 3 ? 0 : 1)->click();
        typeInto(edit, QStringLiteral("1"));
        settle();
        QVERIFY(edit->hasFocus());
        QCOMPARE(report->view()->geometry(), frame);
        const QRect shown(edit->mapTo(window, QPoint(0, 0)), edit->size());
        QVERIFY(window->rect().contains(shown));
        QWidget* viewport = report->mainScrollView()->viewport();
        QVERIFY2(QRect(viewport->mapTo(window, QPoint(0, 0)), viewport->size()).contains(shown),
                 "the field lies outside the visible part of the scroll view");
        QWidget* bar = report->numberPadBar();
        QVERIFY(bar);
        QVERIFY(!QRect(bar->mapTo(window, QPoint(0, 0)), bar->size()).intersects(shown));
        report->doneWithNumberPad();
        QCOMPARE(report->view()->geometry(), frame);
        QCOMPARE(report->mainScrollView()->contentInset(), QMargins());
    }

    void fieldsEditAndEditingEndsBeforeTheChecks()
    {
        CareReport* report = open(QStringLiteral("60"));
        const QRect frame = report->view()->geometry();
        typeInto(report->field(CareForm::TF_1_Body), QStringLiteral("12a^4"));
        QCOMPARE(report->field(CareForm::TF_1_Body)->text(), QStringLiteral("124")); // digits, at most 3
        QCOMPARE(report->view()->geometry(), frame); // the report stays in its window
        QPointer<QWidget> firstBar = report->numberPadBar();
        QVERIFY(firstBar);
        typeInto(report->field(CareForm::TF_3_Daily), QStringLiteral("9")); // focus jumps
        QCOMPARE(report->view()->geometry(), frame);
        settle();
        QVERIFY(!firstBar && report->numberPadBar());                          // a fresh bar for each edit
        QCOMPARE(report->field(CareForm::TF_1_Body)->text(), QStringLiteral("0")); // 124 > 60: restored
        QCOMPARE(report->labelLeftTime()->text(), QStringLiteral("60"));
        report->numberPadBar()->findChild<QPushButton*>(QStringLiteral("numberPadDone"))->click();
        QCOMPARE(report->labelLeftTime()->text(), QStringLiteral("51")); // its "확인" ends the edit
        QVERIFY(!report->numberPadBar());

        // TF_3 still being edited (to 98) at the last tab's done: the edit ends first, so the
        // overflow is undone before the checks run (51 left, as the record would see it).
        report->tabButton(3)->click();
        report->field(CareForm::TF_3_Daily)->setFocus();
        typeInto(report->field(CareForm::TF_3_Daily), QStringLiteral("8")); // "98" > 60 left: restored
        report->buttonDone()->click();
        QCOMPARE(report->field(CareForm::TF_3_Daily)->text(), QStringLiteral("9"));
        QCOMPARE(report->labelLeftTime()->text(), QStringLiteral("51"));
        QCOMPARE(popupMessage(m_kit->fx->shell.lastPopup()), CareForm::kLeftTimeText);
        QCOMPARE(m_kit->report->viewControllers().size(), 1);
    }

    void reportTimesOutAfter600Seconds()
    {
        CareReport* report = open(QStringLiteral("60"));
        m_kit->fx->shell.timers->tick(599);
        QCOMPARE(report->timeProgressBar()->value(), 1);
        QVERIFY(!waitForPopupNow(CareReport::kTimeOutText));
        m_kit->fx->shell.timers->tick();
        QVTPopupView* alert = waitForPopup(CareReport::kTimeOutText);
        QVERIFY(alert);
        QVERIFY(!m_kit->delegate->countdown.isReportTimerRunning());
        press(alert, 0);
        QTRY_VERIFY_WITH_TIMEOUT(!m_kit->delegate->reportNavigation, 5000);
        QVERIFY(!calls().contains(QStringLiteral("stopReportTimer")));
    }

    void cancel()
    {
        open(QStringLiteral("60"));
        CareReport* report = qobject_cast<CareReport*>(m_kit->report->topViewController());
        report->buttonCancel()->click();
        settle();
        QVTPopupView* ask = waitForPopup(CareReport::kCancelQuestion);
        QVERIFY(ask);
        press(ask, 0);
        QVERIFY(m_kit->delegate->countdown.isReportTimerRunning());
        report->buttonCancel()->click();
        settle();
        press(waitForPopup(CareReport::kCancelQuestion), 1);
        QVERIFY(!m_kit->delegate->countdown.isReportTimerRunning());
        QTRY_VERIFY_WITH_TIMEOUT(!m_kit->delegate->reportNavigation, 5000);
    }

    void visitEndFromTheReport()
    {
        CareReport* report = open(QStringLiteral("60"));
        typeInto(report->field(CareForm::TF_1_Body), QStringLiteral("30"));
        typeInto(report->field(CareForm::TF_5_Communication), QStringLiteral("30"));
        typeInto(report->field(CareForm::TF_Big), QStringLiteral("2"));
        report->switchView(CareForm::S_H1)->setChecked(true);
        report->tabButton(3)->click();
        report->remarkView()->setFocus();
        for (const QString& chunk : {QStringLiteral("식사"), QStringLiteral("#"), QStringLiteral("잘 하심")})
            report->remarkView()->insertPlainText(chunk);
        QTest::keyClick(report->remarkView(), Qt::Key_Return); // ends editing, no line break
        QCOMPARE(report->remarkView()->toPlainText(), QStringLiteral("식사잘 하심")); // "#" refused
        report->buttonDone()->click();
        settle();

        // The worker's signature (900001), the recipient's (900002), the confirm and the
        // accepted end.
        const auto kept = m_kit->signAndSend();
        QVERIFY(kept);
        QVERIFY(!m_kit->delegate->countdown.isReportTimerRunning());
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
        for (QVTPopupView* popup : m_kit->fx->shell.popups()) {
            if (popupMessage(popup).contains(fragment))
                return true;
        }
        return false;
    }
};

QTEST_MAIN(TestCareReportScreen)
#include "tst_care_report_screen.moc"
