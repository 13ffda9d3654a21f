// The home-care report without its widgets: tab moves and their words, the minute bookkeeping with
// its restore rule, the field and remark rules (with the digits-only rule), each done check with
// its exact text, and the model handed to the signature screen.
#include "support/ReportFormKit.h"

#include "report/CareReportForm.h"

#include <QtTest>

using namespace hc;
using hc::test::edit;
using CareForm = CareReportForm;

namespace {
// Builds a visit record with the given total minutes and recognition flag, which defaults to "N".
QVTBeaconProcess_End careVisit(const QString& total, const QString& recognition = QStringLiteral("N"))
{
    return test::visitOf(total, recognition);
}
} // namespace

// Tests the care form with no widgets at all, so each case only builds a form from a visit record
// and calls it directly.
class TestCareReportForm : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void tabs_data()
    {
        QTest::addColumn<QString>("actions"); // b<n> button, l left swipe, r right swipe
        QTest::addColumn<int>("tab");
        // An empty expected word means the last action spoke nothing, as when a move is refused at
        // either end.
        QTest::addColumn<QString>("lastWord"); // "" nothing spoken by the last action
        QTest::newRow("start") << "" << 0 << "";
        QTest::newRow("left") << "l" << 1 << "서비쓰2";
        QTest::newRow("left to the end") << "lll" << 3 << "특이사항";
        // A fourth left swipe on the last tab leaves the form at tab 3 and speaks nothing.
        QTest::newRow("left past the end") << "llll" << 3 << "";
        QTest::newRow("right on tab 0") << "r" << 0 << "";
        // Tab 0 speaks "서비스" when it is reached by a swipe but "서비쓰" when it is reached by its
        // button, so the word depends on how the move was made.
        QTest::newRow("back to 0 by swipe") << "lr" << 0 << "서비스";
        QTest::newRow("back to 0 by button") << "lb0" << 0 << "서비쓰";
        QTest::newRow("button 2") << "b2" << 2 << "변화상태";
        QTest::newRow("button 1") << "b1" << 1 << "서비쓰2";
    }
    void tabs()
    {
        QFETCH(QString, actions);
        QFETCH(int, tab);
        QFETCH(QString, lastWord);
        CareForm form(careVisit("60"));
        const std::optional<QString> word = test::moveTabs(form, actions);
        QCOMPARE(form.tabPosition(), tab);
        QCOMPARE(word.value_or(QString()), lastWord);
        // Only the last tab, 3, gets the finishing caption; every other tab shows the "next"
        // caption.
        QCOMPARE(CareForm::doneCaption(tab), tab == 3 ? QStringLiteral("작성완료") : QStringLiteral("다음"));
    }

    void minutes_data()
    {
        QTest::addColumn<QString>("total");
        QTest::addColumn<QStringList>("edits"); // "<field>=<text>"
        QTest::addColumn<QString>("left");
        QTest::addColumn<QString>("lastField");
        QTest::newRow("nothing typed") << "120" << QStringList{} << "120"
                                       << "";
        // Worked case: 100 minutes in field 0 and 20 in field 2 use up the whole 120, so "0"
        // minutes are left.
        QTest::newRow("two fields") << "120" << QStringList{"0=100", "2=20"} << "0"
                                    << "20";
        // Field 2 asks for 30 minutes when only 20 are left, so it is refused; the field had no
        // earlier value, so it shows "0" and 20 minutes stay left.
        QTest::newRow("overflow of an empty field comes back as 0")
            << "120" << QStringList{"0=100", "2=30"} << "20"
            << "0";
        // Changing field 0 from 100 to 130 would use more than the 120 total, so the old 100 is
        // restored and 20 minutes stay left.
        QTest::newRow("overflow restores the old value") << "120" << QStringList{"0=100", "0=130"} << "20"
                                                         << "100";
        // Fields 6 and 7 hold counts rather than minutes, so even 999 is kept and the 30 minutes
        // left do not change.
        QTest::newRow("count fields do not count") << "30" << QStringList{"6=999", "7=5"} << "30"
                                                   << "5";
        // Emptying a field gives its minutes back, so 10 typed and then cleared leaves the full
        // 30.
        QTest::newRow("emptied field") << "30" << QStringList{"1=10", "1="} << "30"
                                       << "";
        QTest::newRow("zero total") << "0" << QStringList{} << "0"
                                    << "";
        // A total of "45a" counts as 45, since only its leading digits are read, so 45 minutes in
        // field 5 leave 0.
        QTest::newRow("total with letters") << "45a" << QStringList{"5=45"} << "0"
                                            << "45";
    }
    void minutes()
    {
        QFETCH(QString, total);
        QFETCH(QStringList, edits);
        QFETCH(QString, left);
        QFETCH(QString, lastField);
        CareForm form(careVisit(total));
        QString shown;
        for (const QString& e : edits)
            shown = edit(form, CareForm::Field(e.section('=', 0, 0).toInt()), e.section('=', 1));
        QCOMPARE(form.leftTimeText(), left);
        QCOMPARE(shown, lastField);
    }

    void fieldText_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("empty") << "" << true;
        QTest::newRow("999") << "999" << true;
        // Only an empty text or up to three ASCII digits is accepted; a fourth digit, separators,
        // letters, digits from other scripts and a minus sign are all refused.
        QTest::newRow("fourth digit") << "1234" << false;
        QTest::newRow("record separator") << "1^" << false;
        QTest::newRow("bar") << "|" << false;
        QTest::newRow("letters") << "1a" << false;
        QTest::newRow("other script digits") << "١٢" << false;
        QTest::newRow("minus") << "-5" << false;
    }
    void fieldText()
    {
        QFETCH(QString, text);
        QFETCH(bool, accepted);
        CareForm form(careVisit("60"));
        QCOMPARE(form.setFieldText(CareForm::TF_1_Body, text), accepted);
        // A refused text leaves the field empty rather than keeping part of the input.
        QCOMPARE(form.fieldText(CareForm::TF_1_Body), accepted ? text : QString());
    }

    void integerValue_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("value");
        QTest::newRow("empty") << "" << 0;
        // Only leading digits are read: "12a" gives 12, "a1" gives 0, a leading minus is honoured,
        // and a value too large for int is clamped to its maximum.
        QTest::newRow("12a") << "12a" << 12;
        QTest::newRow("letters") << "a1" << 0;
        QTest::newRow("negative") << "-3" << -3;
        QTest::newRow("huge") << "99999999999999" << std::numeric_limits<int>::max();
    }
    void integerValue()
    {
        QFETCH(QString, text);
        QFETCH(int, value);
        QCOMPARE(CareForm::integerValue(text), value);
    }

    void remark_data()
    {
        QTest::addColumn<QString>("current");
        QTest::addColumn<int>("start");
        QTest::addColumn<int>("length");
        QTest::addColumn<QString>("inserted");
        QTest::addColumn<int>("change");
        // The change results are compared as plain ints so they fit in a data column.
        const int accept = int(CareForm::RemarkChange::Accept), refuse = int(CareForm::RemarkChange::Refuse),
                  end = int(CareForm::RemarkChange::EndEditing);
        const QString fiftyNine(59, QLatin1Char('a'));
        QTest::newRow("plain") << "" << 0 << 0 << "식사 잘 하심" << accept;
        // A remark holds at most 60 characters: the 60th is accepted and the 61st refused.
        QTest::newRow("60th character") << fiftyNine << 59 << 0 << "b" << accept;
        QTest::newRow("61st character") << fiftyNine + "a" << 60 << 0 << "b" << refuse;
        // The length is counted in UTF-16 units, so an emoji counts as two and 59 plus 2 goes over
        // the 60 limit.
        QTest::newRow("emoji counts two") << fiftyNine << 59 << 0 << "😀" << refuse;
        // Replacing one character with another keeps the length at 60, so this change is accepted.
        QTest::newRow("replacing keeps the length") << fiftyNine + "a" << 0 << 1 << "b" << accept;
        // A forbidden character anywhere in the inserted text, even inside a pasted run, refuses
        // the whole insert.
        QTest::newRow("pasted #") << "" << 0 << 0 << "a#b" << refuse;
        QTest::newRow("won sign") << "" << 0 << 0 << "₩" << refuse;
        QTest::newRow("record separator") << "" << 0 << 0 << "^" << refuse;
        // A lone return ends editing instead of adding a line break, while a pasted text that
        // contains a line break is accepted.
        QTest::newRow("return") << "abc" << 3 << 0 << "\n" << end;
        QTest::newRow("pasted line break") << "" << 0 << 0 << "a\nb" << accept;
        QTest::newRow("deletion") << "abc" << 1 << 1 << "" << accept;
        // A range that runs past the end of the current text is refused.
        QTest::newRow("range outside") << "abc" << 2 << 5 << "" << refuse;
    }
    void remark()
    {
        QFETCH(QString, current);
        QFETCH(int, start);
        QFETCH(int, length);
        QFETCH(QString, inserted);
        QFETCH(int, change);
        QCOMPARE(int(CareForm::remarkChange(current, start, length, inserted)), change);
        // The set of forbidden remark characters holds exactly 30 entries.
        QCOMPARE(CareForm::kForbiddenRemarkCharacters.size(), 30);
    }

    void doneChecks_data()
    {
        QTest::addColumn<QString>("total");
        QTest::addColumn<QString>("recognition");
        QTest::addColumn<QString>("tf2");
        QTest::addColumn<QString>("tf5");
        QTest::addColumn<QString>("message"); // "" passes
        // With 120 total and only 60 typed, minutes are still left, so the first check fails with
        // the left-time text.
        QTest::newRow("minutes left") << "120"
                                      << "N"
                                      << ""
                                      << "60" << CareForm::kLeftTimeText;
        // A zero total with nothing typed passes every check.
        QTest::newRow("zero total, nothing typed") << "0"
                                                   << "N"
                                                   << ""
                                                   << ""
                                                   << "";
        // With recognition "Y", 59 in TF_2 fails the recognition check even though 59 plus 60 uses
        // up the 119 minutes; 60 passes.
        QTest::newRow("recognition 59") << "119"
                                        << "Y"
                                        << "59"
                                        << "60" << CareForm::kRecognitionText;
        QTest::newRow("recognition 60, communication 90") << "150"
                                                          << "Y"
                                                          << "60"
                                                          << "90"
                                                          << "";
        // For recognition "N", "A" or empty, 60 communication minutes pass and 61 fail; with "Y",
        // 90 passed in the row above.
        QTest::newRow("communication 60") << "60"
                                          << "N"
                                          << ""
                                          << "60"
                                          << "";
        QTest::newRow("communication 61") << "61"
                                          << "N"
                                          << ""
                                          << "61" << CareForm::kCommunicationText;
        QTest::newRow("communication 61, A") << "61"
                                             << "A"
                                             << ""
                                             << "61" << CareForm::kCommunicationText;
        QTest::newRow("communication 61, empty") << "61"
                                                 << ""
                                                 << ""
                                                 << "61" << CareForm::kCommunicationText;
    }
    void doneChecks()
    {
        QFETCH(QString, total);
        QFETCH(QString, recognition);
        QFETCH(QString, tf2);
        QFETCH(QString, tf5);
        QFETCH(QString, message);
        CareForm form(careVisit(total, recognition));
        // The edits go through the same minute rule as typing, so an empty text leaves that field
        // unset.
        edit(form, CareForm::TF_2_Recognition, tf2);
        edit(form, CareForm::TF_5_Communication, tf5);
        QCOMPARE(form.doneCheck().value_or(QString()), message);
    }

    void sizes_data()
    {
        QTest::addColumn<int>("height");
        QTest::addColumn<double>("progress");
        QTest::addColumn<double>("switches");
        // Worked sizes: heights up to 568 use a switch scale of 0.6, 569 to 667 use 0.7, and from
        // 668 on the progress scale rises from 0.33 to 0.4 and the switch scale to 0.95.
        QTest::newRow("568") << 568 << 0.33 << 0.6;
        QTest::newRow("569") << 569 << 0.33 << 0.7;
        QTest::newRow("667") << 667 << 0.33 << 0.7;
        QTest::newRow("668") << 668 << 0.4 << 0.95;
    }
    void sizes()
    {
        QFETCH(int, height);
        QFETCH(double, progress);
        QFETCH(double, switches);
        QCOMPARE(CareForm::progressScale(height), progress);
        QCOMPARE(CareForm::switchScale(height), switches);
    }

    void model()
    {
        CareForm form(careVisit("0"));
        // Turning S_H1 on shows up in the model as CPARAM_S_H2 "Y" with CPARAM_S_H1 "N", while
        // S_B3 maps to its own parameter.
        form.setSwitch(CareForm::S_H1, true);
        form.setSwitch(CareForm::S_B3, true);
        form.choose(CareForm::RB_E, 3);
        // The out-of-range choice is ignored, so RB_R keeps "2", the same value that the untouched
        // RB_B shows.
        form.choose(CareForm::RB_R, 4); // no such button
        // With a zero total TF_Big still keeps "12", so this field is not limited by the minutes
        // left.
        edit(form, CareForm::TF_Big, QStringLiteral("12"));
        QCOMPARE(form.changeRemark(0, 0, QStringLiteral("메모")), CareForm::RemarkChange::Accept);
        const QVTVisitReport_Care m = form.model();
        // Every parameter of the model is set, including those for fields that were never touched.
        QVERIFY(m.unsetParams().isEmpty());
        QCOMPARE(m.CPARAM_S_H1(), std::optional<QString>("N")); // crosswise
        QCOMPARE(m.CPARAM_S_H2(), std::optional<QString>("Y"));
        QCOMPARE(m.CPARAM_S_B3(), std::optional<QString>("Y"));
        QCOMPARE(m.CPARAM_S_B1(), std::optional<QString>("N"));
        QCOMPARE(m.CPARAM_RB_B(), std::optional<QString>("2"));
        QCOMPARE(m.CPARAM_RB_E(), std::optional<QString>("3"));
        QCOMPARE(m.CPARAM_RB_R(), std::optional<QString>("2"));
        QCOMPARE(m.CPARAM_TF_BIG(), std::optional<QString>("12"));
        // An untouched TF_SMALL reads "0", but an untouched TF_1 reads an empty text.
        QCOMPARE(m.CPARAM_TF_SMALL(), std::optional<QString>("0"));
        QCOMPARE(m.CPARAM_TF_1(), std::optional<QString>(""));
        QCOMPARE(m.CPARAm_TF_REMARK(), std::optional<QString>("메모"));
        // 300 seconds give a progress of 0.5.
        QCOMPARE(CareForm::progress(300), 0.5);
    }
};

QTEST_MAIN(TestCareReportForm)
#include "tst_care_report_form.moc"
