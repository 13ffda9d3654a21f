// The home-nursing report without its widgets: tab moves and their words, the minute bookkeeping
// (only the two minute fields count and restore), the field rules (3 characters, digits, "." in
// the temperature only), the done check as a text compare and the model handed to the signature
// screen.
#include "support/ReportFormKit.h"

#include "report/NurseReportForm.h"

#include <QtTest>

using namespace hc;
using hc::test::edit;
using hc::test::visitOf;
using NurseForm = NurseReportForm;

// Drives NurseReportForm directly, with no widgets. Each row builds a fresh form from visitOf, so
// no state is shared between rows.
class TestNurseReportForm : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // Moves beyond either end and buttons out of range leave the tab where it is and speak
    // nothing. For example, "lll" stops at tab 2 with no word, while "lr" comes back to tab 0 and
    // speaks "건강관리".
    void tabs_data()
    {
        QTest::addColumn<QString>("actions"); // b<n> button, l left swipe, r right swipe
        QTest::addColumn<int>("tab");
        QTest::addColumn<QString>("lastWord");
        QTest::newRow("start") << "" << 0 << "";
        QTest::newRow("done on tab 0") << "l" << 1 << "간호처치";
        QTest::newRow("left to the end") << "ll" << 2 << "특이사항";
        QTest::newRow("left past the end") << "lll" << 2 << "";
        QTest::newRow("right on tab 0") << "r" << 0 << "";
        QTest::newRow("back to 0 by swipe") << "lr" << 0 << "건강관리";
        QTest::newRow("remark by button") << "b2" << 2 << "특이사항";
        QTest::newRow("button out of range") << "b3" << 0 << "";
    }
    void tabs()
    {
        QFETCH(QString, actions);
        QFETCH(int, tab);
        QFETCH(QString, lastWord);
        NurseForm form(visitOf("60"));
        // moveTabs gives the last word spoken, or no value when nothing was spoken, which is then
        // compared as an empty string.
        const std::optional<QString> word = test::moveTabs(form, actions);
        QCOMPARE(form.tabPosition(), tab);
        QCOMPARE(word.value_or(QString()), lastWord);
        // Only the last tab, 2, shows the finishing caption. Every other tab shows "다음".
        QCOMPARE(NurseForm::doneCaption(tab), tab == 2 ? QStringLiteral("작성완료") : QStringLiteral("다음"));
    }

    // Rules by row: at most 3 characters, no "^" or "|", and half-width digits only. A "." is
    // allowed only in TF_T, after one or two whole digits and with at most one decimal. An empty
    // text is accepted in any field.
    void fields_data()
    {
        QTest::addColumn<int>("field");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("minutes") << int(NurseForm::TF_1_HealthCare) << "120" << true;
        QTest::newRow("fourth character") << int(NurseForm::TF_2_NurseCare) << "1200" << false;
        QTest::newRow("record separator") << int(NurseForm::TF_2_NurseCare) << "1^2" << false;
        QTest::newRow("field separator") << int(NurseForm::TF_LBP) << "8|0" << false;
        QTest::newRow("pressure") << int(NurseForm::TF_HBP) << "130" << true;
        QTest::newRow("dot in pressure") << int(NurseForm::TF_LBP) << "8.5" << false;
        QTest::newRow("dot in pulse") << int(NurseForm::TF_P) << "7.0" << false;
        QTest::newRow("full-width digit") << int(NurseForm::TF_P) << "７0" << false;
        QTest::newRow("temperature 36.") << int(NurseForm::TF_T) << "36." << true;
        QTest::newRow("temperature 36.5") << int(NurseForm::TF_T) << "36.5" << true;
        QTest::newRow("temperature 37") << int(NurseForm::TF_T) << "37" << true;
        QTest::newRow("second decimal") << int(NurseForm::TF_T) << "36.55" << false;
        QTest::newRow("three whole digits") << int(NurseForm::TF_T) << "365" << false;
        QTest::newRow("no degrees") << int(NurseForm::TF_T) << ".5" << false;
        QTest::newRow("two dots") << int(NurseForm::TF_T) << "3.6." << false;
        QTest::newRow("letter in temperature") << int(NurseForm::TF_T) << "3e6" << false;
        QTest::newRow("comma in temperature") << int(NurseForm::TF_T) << "36,5" << false;
        QTest::newRow("empty") << int(NurseForm::TF_T) << "" << true;
    }
    void fields()
    {
        QFETCH(int, field);
        QFETCH(QString, text);
        QFETCH(bool, accepted);
        NurseForm form(visitOf("60"));
        // The field is seeded with "1" first, so a refused edit can be seen to leave the earlier
        // text in place.
        form.setFieldText(NurseForm::Field(field), QStringLiteral("1"));
        QCOMPARE(form.setFieldText(NurseForm::Field(field), text), accepted);
        QCOMPARE(form.fieldText(NurseForm::Field(field)), accepted ? text : QStringLiteral("1"));
    }

    // Worked case "overflow restores the start value": total 60. Typing 40 into field 0 leaves 20.
    // Then 70 in the same field would exceed the 60, so the field returns to 40 and 20 stays left.
    // The alert appears because 20 is not "0".
    void minutes_data()
    {
        QTest::addColumn<QString>("total");
        QTest::addColumn<QStringList>("edits"); // "<field>=<text>"
        QTest::addColumn<QString>("left");
        QTest::addColumn<QString>("lastField");
        QTest::addColumn<QString>("alert"); // "" the done check passes
        // The done check fails with this text whenever the minutes left are not the text "0". That
        // is why "00" alerts and "0" passes.
        const QString alert = NurseForm::kLeftTimeText;
        QTest::newRow("nothing typed") << "60" << QStringList{} << "60"
                                       << "" << alert;
        QTest::newRow("nothing typed, total 0") << "0" << QStringList{} << "0"
                                                << ""
                                                << "";
        QTest::newRow("total 00 is not the text 0") << "00" << QStringList{} << "00"
                                                    << "" << alert;
        QTest::newRow("40 and 20") << "60" << QStringList{"0=40", "1=20"} << "0"
                                   << "20"
                                   << "";
        QTest::newRow("overflow of an empty field comes back as 0")
            << "60" << QStringList{"0=40", "1=30"} << "20"
            << "0" << alert;
        QTest::newRow("overflow restores the start value") << "60" << QStringList{"0=40", "0=70"} << "20"
                                                           << "40" << alert;
        QTest::newRow("vital signs do not count")
            << "60" << QStringList{"0=60", "2=80", "3=120", "4=70", "5=36.5"} << "0"
            << "36.5"
            << "";
        QTest::newRow("emptied minute field") << "60" << QStringList{"0=60", "0="} << "60"
                                              << "" << alert;
    }
    void minutes()
    {
        QFETCH(QString, total);
        QFETCH(QStringList, edits);
        QFETCH(QString, left);
        QFETCH(QString, lastField);
        QFETCH(QString, alert);
        NurseForm form(visitOf(total));
        QString last;
        // edit returns the field's text after the edit, which is the restored value when the edit
        // is refused. Only the text of the last edit is kept for the check.
        for (const QString& e : edits)
            last = edit(form, NurseForm::Field(e.section(QLatin1Char('='), 0, 0).toInt()),
                        e.section(QLatin1Char('='), 1));
        QCOMPARE(form.leftTimeText(), left);
        QCOMPARE(last, lastField);
        QCOMPARE(form.doneCheck().value_or(QString()), alert);
    }

    void model_data()
    {
        // -1 leaves every switch off. Any other value turns on that one switch.
        QTest::addColumn<int>("onSwitch"); // -1 none
        QTest::newRow("all off") << -1;
        QTest::newRow("S_N3") << int(NurseForm::S_N3);
        QTest::newRow("S_H4") << int(NurseForm::S_H4);
    }
    void model()
    {
        QFETCH(int, onSwitch);
        NurseForm form(visitOf("60"));
        edit(form, NurseForm::TF_1_HealthCare, QStringLiteral("40"));
        edit(form, NurseForm::TF_2_NurseCare, QStringLiteral("20"));
        // The "^" remark is refused, so the earlier remark is the one that reaches the model.
        QCOMPARE(form.changeRemark(0, 0, QStringLiteral("잘 주무심")), NurseForm::RemarkChange::Accept);
        QCOMPARE(form.changeRemark(0, 0, QStringLiteral("^")), NurseForm::RemarkChange::Refuse);
        if (onSwitch >= 0)
            form.setSwitch(NurseForm::Switch(onSwitch), true);
        QVERIFY(!form.doneCheck());
        const QVTVisitReport_Nurse n = form.model();
        // Every parameter of the model must be set. On failure, the names of any unset ones are
        // printed.
        QVERIFY2(n.unsetParams().isEmpty(), qPrintable(n.unsetParams().join(u',')));
        // An untouched pulse field leaves nurse_tf_Pulse with no value, while NPARAM_TF_T is
        // present as an empty string, not absent.
        QVERIFY(!n.nurse_tf_Pulse().has_value());
        QCOMPARE(n.NPARAM_TF_1().value_or(QString()), QStringLiteral("40"));
        QCOMPARE(n.NPARAM_TF_2().value_or(QString()), QStringLiteral("20"));
        QCOMPARE(n.NPARAM_TF_T().value_or(QStringLiteral("unset")), QString());
        QCOMPARE(n.NPARAM_TF_REMARK().value_or(QString()), QStringLiteral("잘 주무심"));
        // The array follows the Switch enum order, N1 to N8 and then H1 to H4. The loop compares
        // each index with onSwitch, so the order must match the enum.
        const std::array<std::optional<QString>, NurseForm::kSwitches> yn{
            n.NPARAM_S_N1(), n.NPARAM_S_N2(), n.NPARAM_S_N3(), n.NPARAM_S_N4(),
            n.NPARAM_S_N5(), n.NPARAM_S_N6(), n.NPARAM_S_N7(), n.NPARAM_S_N8(),
            n.NPARAM_S_H1(), n.NPARAM_S_H2(), n.NPARAM_S_H3(), n.NPARAM_S_H4()};
        for (int i = 0; i < NurseForm::kSwitches; ++i)
            QCOMPARE(yn.at(i).value_or(QString()), i == onSwitch ? QStringLiteral("Y") : QStringLiteral("N"));
    }

    void sizes()
    {
        // The heights sit on both sides of the 569 and 668 bounds. The progress scale stays 0.3
        // for every height, while the switch scale steps from 0.6 to 0.7 to 0.95.
        for (int h : {480, 568, 569, 667, 668, 900}) {
            QCOMPARE(NurseForm::progressScale(h), 0.3);
            QCOMPARE(NurseForm::switchScale(h), h < 569 ? 0.6 : h < 668 ? 0.7 : 0.95);
        }
    }
};

QTEST_GUILESS_MAIN(TestNurseReportForm)
#include "tst_nurse_report_form.moc"
