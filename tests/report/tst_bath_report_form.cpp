// The home-bath report without its widgets: tab words, the vehicle, car number and bath choices
// with the car number's field state, each done check with its exact text, and the model handed to
// the signature screen.
#include "report/BathReportForm.h"

#include <QtTest>

using namespace hc;
using BathForm = BathReportForm;

// Drives BathReportForm directly, without widgets, so each test builds a fresh form and checks
// only what the form returns: spoken tab words, car number field state, done-check text and the
// model.
class TestBathReportForm : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void tabs()
    {
        // The form has three tabs, 0 to 2; swiping left moves forward and swiping right moves
        // back.
        BathForm form;
        // On a fresh form at tab 0, swiping right speaks nothing.
        QCOMPARE(form.swipeRight(), std::nullopt);
        QCOMPARE(form.swipeLeft().value_or(QString()), QStringLiteral("상태확인"));
        QCOMPARE(form.swipeLeft().value_or(QString()), QStringLiteral("특이사항"));
        // At tab 2 a further left swipe speaks nothing, and the position stays at 2.
        QCOMPARE(form.swipeLeft(), std::nullopt);
        QCOMPARE(form.tabPosition(), 2);
        // Only the last tab's done button reads "작성완료"; tab 0 reads "다음".
        QCOMPARE(BathForm::doneCaption(2), QStringLiteral("작성완료"));
        QCOMPARE(form.moveToTab(0).value_or(QString()), QStringLiteral("이동서비스"));
        QCOMPARE(BathForm::doneCaption(0), QStringLiteral("다음"));
    }

    // Each row: button presses (digits of BathForm::Button) with an optional car number typed after
    // them, then the field state and the done check's outcome.
    void done_data()
    {
        QTest::addColumn<QString>("presses");
        QTest::addColumn<QString>("car");   // typed after the presses
        QTest::addColumn<QString>("alert"); // "" passes
        QTest::addColumn<QString>("cnc");
        QTest::addColumn<QString>("carNumber");
        QTest::addColumn<QString>("w");
        QTest::addColumn<bool>("enabled");
        QTest::addColumn<QString>("placeholder");
        // The two done-check alerts the rows expect: one when no vehicle choice was made, one for
        // a car number that was not accepted.
        const QString vehicle = BathForm::kVehicleText;
        const QString digits = BathForm::kCarNumberText;
        // With nothing pressed the field is still enabled with no placeholder, and the vehicle
        // alert comes first.
        QTest::newRow("nothing chosen") << ""
                                        << "" << vehicle << ""
                                        << ""
                                        << "" << true << "";
        // A bath choice alone does not pass. Button 6 would set BPARAM_RB_W to "02".
        QTest::newRow("bath only") << "6"
                                   << "" << vehicle << ""
                                   << ""
                                   << "02" << true << "";
        // Under C1 three digits are too few, so the car number alert fires, as it does for "12a4",
        // full-width digits and an empty number.
        QTest::newRow("C1, 123") << "3"
                                 << "123" << digits << ""
                                 << ""
                                 << "" << true << BathForm::kPlaceholderC1;
        QTest::newRow("C1, 1234") << "3"
                                  << "1234"
                                  << ""
                                  << "22"
                                  << "1234"
                                  << "" << true << BathForm::kPlaceholderC1;
        QTest::newRow("C1, 12a4") << "3"
                                  << "12a4" << digits << ""
                                  << ""
                                  << "" << true << BathForm::kPlaceholderC1;
        QTest::newRow("C2, full-width digits") << "4"
                                               << "１２３４" << digits << ""
                                               << ""
                                               << "" << true << BathForm::kPlaceholderC2;
        QTest::newRow("C2, empty car number") << "4"
                                              << "" << digits << ""
                                              << ""
                                              << "" << true << BathForm::kPlaceholderC2;
        // No presses here; done() applies C2, car number 5678 and NC2 itself. Switching to NC2
        // disables the field, and the model then carries an empty car number rather than 5678.
        QTest::newRow("C2, 5678, then NC2") << ""
                                            << ""
                                            << ""
                                            << "31"
                                            << ""
                                            << "" << false << "";
        // Presses 0, 4 and 7 are NC1, C2 and W3. C2 replaces NC1, giving cnc "21" and w "03".
        QTest::newRow("NC1 then C2 with W3") << "047"
                                             << "9999"
                                             << ""
                                             << "21"
                                             << "9999"
                                             << "03" << true << BathForm::kPlaceholderC2;
        QTest::newRow("NC3") << "2"
                             << ""
                             << ""
                             << "13"
                             << ""
                             << "" << false << "";
        // The car number typed while NC3 is chosen lands in a disabled field, so the model's car
        // number stays empty.
        QTest::newRow("NC3 refuses a car number") << "2"
                                                  << "1234"
                                                  << ""
                                                  << "13"
                                                  << ""
                                                  << "" << false << "";
        // Five digits leave the car number alert in place under C1.
        QTest::newRow("fifth character refused") << "3"
                                                 << "12345" << digits << ""
                                                 << ""
                                                 << "" << true << BathForm::kPlaceholderC1;
    }
    void done()
    {
        QFETCH(QString, presses);
        QFETCH(QString, car);
        QFETCH(QString, alert);
        QFETCH(QString, cnc);
        QFETCH(QString, carNumber);
        QFETCH(QString, w);
        QFETCH(bool, enabled);
        QFETCH(QString, placeholder);
        BathForm form;
        // This row needs a car number set before NC2 is pressed. The generic order (presses, then
        // car) cannot express that, so it is played out by hand.
        if (QTest::currentDataTag() == QLatin1String("C2, 5678, then NC2")) {
            form.press(BathForm::RB_C2);
            QVERIFY(form.setCarNumber(QStringLiteral("5678")));
            form.press(BathForm::RB_NC2);
        }
        for (const QChar p : presses)
            form.press(BathForm::Button(p.digitValue()));
        // Called for every row, even with an empty car. Its result is ignored because several rows
        // expect the text to be refused.
        form.setCarNumber(car);
        QCOMPARE(form.carNumberEnabled(), enabled);
        QCOMPARE(form.carNumberPlaceholder(), placeholder);
        QCOMPARE(form.doneCheck().value_or(QString()), alert);
        // The model is checked only for rows whose done check passes.
        if (!alert.isEmpty())
            return;
        const QVTVisitReport_Bath b = form.model();
        // A passing form leaves no parameter unset. The "unset" fallbacks below therefore separate
        // a missing value from an empty string.
        QVERIFY(b.unsetParams().isEmpty());
        QCOMPARE(b.BPARAM_RB_CNC().value_or(QStringLiteral("unset")), cnc);
        QCOMPARE(b.BPARAM_TF_CARNUMBER().value_or(QStringLiteral("unset")), carNumber);
        QCOMPARE(b.BPARAM_RB_W().value_or(QStringLiteral("unset")), w);
    }

    void choiceMarks()
    {
        BathForm form;
        form.press(BathForm::RB_NC2);
        form.press(BathForm::RB_W1);
        form.press(BathForm::RB_C1);
        // Pressing C1 after NC2 clears the NC mark, because both belong to one vehicle group. C1
        // is reported as "22".
        QCOMPARE(form.rbNC(), QString());
        QCOMPARE(form.rbC(), QStringLiteral("22"));
        // Walks every radio button from RB_NC1 to RB_W3: only C1 and W1 remain checked.
        for (int b = BathForm::RB_NC1; b <= BathForm::RB_W3; ++b)
            QCOMPARE(form.isChecked(BathForm::Button(b)), b == BathForm::RB_C1 || b == BathForm::RB_W1);
        // A vehicle button pressed again empties the car number again.
        QVERIFY(form.setCarNumber(QStringLiteral("1234")));
        // Pressing the already chosen C1 again still clears a set car number.
        form.press(BathForm::RB_C1);
        QCOMPARE(form.carNumber(), QString());
    }

    void switches_data()
    {
        QTest::addColumn<int>("onSwitch");
        // -1 matches no switch index, so every switch is expected as "N".
        QTest::newRow("none") << -1;
        QTest::newRow("S_A2") << int(BathForm::S_A2);
        QTest::newRow("S_B1") << int(BathForm::S_B1);
    }
    void switches()
    {
        QFETCH(int, onSwitch);
        BathForm form;
        // NC1 is pressed so that the vehicle check passes, leaving the switches and remark to
        // decide the done check.
        form.press(BathForm::RB_NC1);
        if (onSwitch >= 0)
            form.setSwitch(BathForm::Switch(onSwitch), true);
        // Accept means the remark text at tab 0, position 0, is taken as typed. It then appears as
        // BPARAM_TF_REMARK.
        QCOMPARE(form.changeRemark(0, 0, QStringLiteral("목욕 완료")), BathForm::RemarkChange::Accept);
        QVERIFY(!form.doneCheck());
        const QVTVisitReport_Bath b = form.model();
        // Listed in Switch order, S_B1 through S_A3. The loop compares index i with the switch's
        // numeric value, so this order must match the enum.
        const std::array<std::optional<QString>, BathForm::kSwitches> yn{b.BPARAM_S_B1(), b.BPARAM_S_B2(),
                                                                         b.BPARAM_S_B3(), b.BPARAM_S_A1(),
                                                                         b.BPARAM_S_A2(), b.BPARAM_S_A3()};
        for (int i = 0; i < BathForm::kSwitches; ++i)
            QCOMPARE(yn.at(i).value_or(QString()), i == onSwitch ? QStringLiteral("Y") : QStringLiteral("N"));
        QCOMPARE(b.BPARAM_TF_REMARK().value_or(QString()), QStringLiteral("목욕 완료"));
    }
};

// QTEST_GUILESS_MAIN runs the tests under a QCoreApplication, which is enough because the form
// creates no widgets.
QTEST_GUILESS_MAIN(TestBathReportForm)
#include "tst_bath_report_form.moc"
