// The combined report form without its widgets: the visit's texts, the minutes-left field's end of
// editing, the send check as a text compare, and the hand-over with the visit record alone.
#include "report/CombinedReportForm.h"

#include <QtTest>

using namespace hc;
using CombinedForm = CombinedReportForm;

// Tests the combined form with no widgets; the visit texts, the end-of-edit rule and the send
// check are all checked directly.
class TestCombinedReportForm : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void texts()
    {
        QVTBeaconProcess_End end;
        // The "%2" in the name comes through unchanged in the info text, so the name is not
        // treated as a format placeholder.
        end.setReciverName(QStringLiteral("김%2님"));
        end.setTime_total(QStringLiteral("90"));
        end.setTime_start_Date(QStringLiteral("2026.12.14"));
        end.setTime_start_Time(QStringLiteral("14:00"));
        end.setTime_end_Date(QStringLiteral("2026.12.14"));
        end.setTime_end_Time(QStringLiteral("15:30"));
        const CombinedForm form(end);
        QCOMPARE(form.serviceInfoText(), QStringLiteral("김%2님 [총 90분]"));
        QCOMPARE(form.serviceTimeText(),
                 QStringLiteral("시작시간 : 2026.12.14 14:00\n종료시간 : 2026.12.14 15:30"));
        // The minutes-left text starts as "0" whatever the visit total is.
        QCOMPARE(form.remainTimeText(), QStringLiteral("0"));
        // The hand-over carries only the visit record under its dictionary key.
        QCOMPARE(form.handOver().keys(), QStringList{QVTBeaconProcess_End::dictionaryKey()});
    }

    void sendCheck_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("afterEdit");
        QTest::addColumn<bool>("passes");
        QTest::newRow("as set up") << "0"
                                   << "0" << true;
        // The send check compares text with "0", so "00" fails even though its number is zero.
        QTest::newRow("00 is not the text 0") << "00"
                                              << "00" << false;
        // Ending the edit turns a negative value into "0" but leaves positive, empty and
        // non-numeric text as typed.
        QTest::newRow("negative becomes 0") << "-5"
                                            << "0" << true;
        QTest::newRow("positive stays") << "5"
                                        << "5" << false;
        QTest::newRow("empty") << ""
                               << "" << false;
        QTest::newRow("garbage") << "^|a"
                                 << "^|a" << false;
    }
    void sendCheck()
    {
        QFETCH(QString, typed);
        QFETCH(QString, afterEdit);
        QFETCH(bool, passes);
        // A form built with no visit record is enough here, since only the minutes-left text is
        // used.
        CombinedForm form;
        form.setRemainTimeText(typed);
        QCOMPARE(form.endEditing(), afterEdit);
        QCOMPARE(form.sendCheck().value_or(QString()), passes ? QString() : CombinedForm::kLeftTimeText);
    }
};

// The GUI-less main is enough because no widget is created.
QTEST_GUILESS_MAIN(TestCombinedReportForm)
#include "tst_combined_report_form.moc"
