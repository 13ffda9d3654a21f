// The end-of-visit record, field by field, for each layout (care worker with each service type,
// a care worker without a report or with another type, other users), the wording around it, the
// battery reading and the reading of the replies to "91"/"23" and "43".
#include "report/VisitEndRecord.h"

#include "model/QVTUserInfo.h"
#include "model/ServiceType.h"

#include <QtTest>

using namespace hc;

namespace {
using Dict = QList<std::pair<QString, QVariant>>;

QVTBeaconProcess_End visit()
{
    QVTBeaconProcess_End end;
    end.setBeaconID(QStringLiteral("B1"));
    end.setTime_end_Str(QStringLiteral("20261214153000"));
    end.setAllowNum(QStringLiteral("A7"));
    end.setReciverName(QStringLiteral("홍길동"));
    end.setTime_total(QStringLiteral("90"));
    end.setTime_start_Date(QStringLiteral("2026.12.14"));
    end.setTime_start_Time(QStringLiteral("14:00"));
    end.setTime_end_Date(QStringLiteral("2026.12.14"));
    end.setTime_end_Time(QStringLiteral("15:30"));
    return end;
}

// Builds complete inputs with all three reports filled, so only the user and service types decide
// which report's values reach the record. The layout rows expect "N" as the second-to-last field
// when the recipient signed and "Y" when not, for care workers; both managers' rows end "N", "N"
// whatever was given.
VisitEndInputs inputs(int userType, int serviceType, bool recipientSigned = true)
{
    VisitEndInputs in;
    in.userType = userType;
    in.serviceType = serviceType;
    in.end = visit();
    in.latitude = 37.5;
    in.longitude = 127.25;
    in.altitude = 0;
    in.beaconBatteryValue = QStringLiteral("3|1");
    in.recipientSigned = recipientSigned;
    QVTVisitReport_Care c;
    // The care values differ from one another, so a field that lands in the wrong place names
    // itself in the failure message. The remark is left empty; the care row expects a single space
    // in its place, after the location fields.
    c.setCPARAM_TF_1("10"), c.setCPARAM_TF_2("20"), c.setCPARAM_TF_3("30"), c.setCPARAM_TF_4("40");
    c.setCPARAM_TF_5("50"), c.setCPARAM_TF_6("60"), c.setCPARAM_RB_B("1"), c.setCPARAM_RB_E("2");
    c.setCPARAM_RB_R("3"), c.setCPARAM_TF_BIG("4"), c.setCPARAM_TF_SMALL("5"), c.setCPARAm_TF_REMARK("");
    c.setCPARAM_S_B1("b1"), c.setCPARAM_S_B2("b2"), c.setCPARAM_S_B3("b3"), c.setCPARAM_S_B4("b4");
    c.setCPARAM_S_B5("b5"), c.setCPARAM_S_B6("b6"), c.setCPARAM_S_H1("h1"), c.setCPARAM_S_H2("h2");
    in.care = c;
    QVTVisitReport_Bath b;
    // The bath remark is already one space; the bath row expects it unchanged in the same place as
    // the care remark.
    b.setBPARAM_TF_CARNUMBER("12가3456"), b.setBPARAM_RB_CNC("1"), b.setBPARAM_RB_W("2");
    b.setBPARAM_S_B1("x1"), b.setBPARAM_S_B2("x2"), b.setBPARAM_S_B3("x3");
    b.setBPARAM_S_A1("y1"), b.setBPARAM_S_A2("y2"), b.setBPARAM_S_A3("y3"), b.setBPARAM_TF_REMARK(" ");
    in.bath = b;
    QVTVisitReport_Nurse n;
    n.setNPARAM_TF_1("11"), n.setNPARAM_TF_2("22"), n.setNPARAM_TF_LBP("80"), n.setNPARAM_TF_HBP("120");
    n.setNPARAM_TF_P("70"), n.setNPARAM_TF_T("36.5"), n.setNPARAM_TF_REMARK("note");
    // The eight N fields get "n" and the four H fields get "h". In the nursing row they come out
    // as four "h" and then eight "n", after the twelve blanks.
    for (auto set : {&QVTVisitReport_Nurse::setNPARAM_S_N1, &QVTVisitReport_Nurse::setNPARAM_S_N2,
                     &QVTVisitReport_Nurse::setNPARAM_S_N3, &QVTVisitReport_Nurse::setNPARAM_S_N4,
                     &QVTVisitReport_Nurse::setNPARAM_S_N5, &QVTVisitReport_Nurse::setNPARAM_S_N6,
                     &QVTVisitReport_Nurse::setNPARAM_S_N7, &QVTVisitReport_Nurse::setNPARAM_S_N8})
        (n.*set)(QStringLiteral("n"));
    for (auto set : {&QVTVisitReport_Nurse::setNPARAM_S_H1, &QVTVisitReport_Nurse::setNPARAM_S_H2,
                     &QVTVisitReport_Nurse::setNPARAM_S_H3, &QVTVisitReport_Nurse::setNPARAM_S_H4})
        (n.*set)(QStringLiteral("h"));
    in.nurse = n;
    return in;
}

// "k*n": the text k n times; anything else: one field.
QStringList expand(const QStringList& pattern)
{
    // For example, " *10" gives ten one-space fields and "000*7" gives seven "000". "*5" stays as
    // it is, because a star at index 0 does not count. "a*b" also stays whole, because "b" is not
    // a number. A count of 0 adds nothing.
    QStringList out;
    for (const QString& s : pattern) {
        const qsizetype star = s.lastIndexOf(QLatin1Char('*'));
        bool ok = false;
        const int n = star > 0 ? s.mid(star + 1).toInt(&ok) : 0;
        if (ok)
            for (int i = 0; i < n; ++i)
                out << s.left(star);
        else
            out << s;
    }
    return out;
}

// Every layout begins with the visit's beacon ID, end time string and allow number, in that order.
const QStringList kHead{"B1", "20261214153000", "A7"};
// Latitude 37.5, longitude 127.25 and altitude 0 come out with six decimals each. A one-space
// field follows, and then the battery list exactly as given.
const QStringList kLocation{"37.500000", "127.250000", "0.000000", " ", "3|1"};
} // namespace

class TestVisitEndRecord : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // Tracing the rows: each of the three care-worker service layouts has 59 fields. For example,
    // care is 3 head + 6 values + "000" + 2 blanks + 5 values + 10 blanks (field 27) + 5 location
    // + remark + 4 blanks + 8 codes + 12 blanks + 2 = 59. Another service type gives 11 fields and
    // either manager gives 10.
    void layouts_data()
    {
        QTest::addColumn<int>("userType");
        QTest::addColumn<int>("serviceType");
        QTest::addColumn<bool>("recipientSigned");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("care worker, home care, signed")
            << int(QVTUserType_Helper) << int(QVTServiceType_Care) << true
            << expand(kHead +
                      QStringList{"10", "20", "30", "40", "50", "60", "000", " ", " ", "1", "2", "3", "4",
                                  "5", " *10"} +
                      kLocation +
                      QStringList{" ", " *4", "b1", "b2", "b3", "b4", "b5", "b6", "h1", "h2", " *12", "N",
                                  "20190612"});
        QTest::newRow("care worker, home bath, skipped")
            << int(QVTUserType_Helper) << int(QVTServiceType_Bath) << false
            << expand(kHead +
                      QStringList{"000*7", "12가3456", "1", " *8", "2", "x1", "x2", "x3", "y1", "y2", "y3"} +
                      kLocation + QStringList{" ", " *24", "Y", "20190612"});
        QTest::newRow("care worker, home nursing")
            << int(QVTUserType_Helper) << int(QVTServiceType_Nurse) << true
            << expand(kHead + QStringList{"11", "22", "000*5", " *7", "80/120", "70", "36.5", " *7"} +
                      kLocation + QStringList{"note", " *12", "h*4", "n*8", "N", "20190612"});
        QTest::newRow("care worker, another type")
            << int(QVTUserType_Helper) << int(QVTServiceType_Student) << false
            << kHead + kLocation + QStringList{" ", "Y", "20190612"};
        QTest::newRow("service manager") << int(QVTUserType_ServiceManager) << int(QVTServiceType_Care)
                                         << true << kHead + kLocation + QStringList{"N", "N"};
        QTest::newRow("agency manager, skipped") << int(QVTUserType_AgencyManager) << int(QVTServiceType_Bath)
                                                 << false << kHead + kLocation + QStringList{"N", "N"};
    }
    // Fields are compared one by one up to the shorter list first, so the first wrong field is
    // reported with its 1-based position before the count check. The text is expected to have one
    // '^' after every field, ending with one; none of these fields contains '^'.
    void layouts()
    {
        QFETCH(int, userType);
        QFETCH(int, serviceType);
        QFETCH(bool, recipientSigned);
        QFETCH(QStringList, expected);
        const VisitEndInputs in = inputs(userType, serviceType, recipientSigned);
        const QStringList fields = VisitEndRecord::fields(in);
        for (qsizetype i = 0; i < qMin(fields.size(), expected.size()); ++i)
            QVERIFY2(fields.at(i) == expected.at(i),
                     qPrintable(QStringLiteral("field %1: \"%2\" expected \"%3\"")
                                    .arg(i + 1)
                                    .arg(fields.at(i), expected.at(i))));
        QCOMPARE(fields.size(), expected.size());
        const QString text = VisitEndRecord::text(in);
        QCOMPARE(text.count(QLatin1Char('^')), expected.size());
        QVERIFY(text.endsWith(QLatin1Char('^')));
    }

    // With no care report, the field count must equal the library's constant; the "another type"
    // row also expects 11 fields.
    void careWorkerWithoutReportSendsElevenFields()
    {
        VisitEndInputs in = inputs(QVTUserType_Helper, QVTServiceType_Care);
        in.care.reset();
        QCOMPARE(VisitEndRecord::fields(in).size(), VisitEndRecord::kCareWorkerNoReportFields);
    }

    // The expected positions come from the nursing layout. Index 3 is the first N value and comes
    // out empty. Index 17 is the low and high blood pressure joined by "/", which leaves a bare
    // "/" when both are unset. Index 32 is the remark, right after the five location fields.
    void unsetAndEmptyValues()
    {
        VisitEndInputs in = inputs(QVTUserType_Helper, QVTServiceType_Nurse);
        in.nurse = QVTVisitReport_Nurse(); // nothing set: empty fields, "/" and a one-space remark
        const QStringList fields = VisitEndRecord::fields(in);
        QCOMPARE(fields.size(), 59);
        QCOMPARE(fields.at(3), QString());
        QCOMPARE(fields.at(17), QStringLiteral("/"));
        QCOMPARE(fields.at(32), QStringLiteral(" "));
    }

    // Care workers' wording says 서비스 and managers' says 업무. An unknown service type such as 400000
    // leaves the service name out. The confirmation then opens with the blank line, and the
    // success text goes straight from the name to the minutes.
    void wording()
    {
        const QVTBeaconProcess_End end = visit();
        QCOMPARE(VisitEndRecord::confirmationMessage(QVTUserType_Helper, QVTServiceType_Care, end),
                 QStringLiteral("방문요양 서비스를 전송합니다.\n\n[시작시간]\n2026.12.14 "
                                "14:00\n[종료시간]\n2026.12.14 15:30"));
        QVERIFY(VisitEndRecord::confirmationMessage(QVTUserType_ServiceManager, QVTServiceType_Nurse, end)
                    .startsWith(QStringLiteral("방문간호 업무를 전송합니다.\n\n[시작시간]")));
        QVERIFY(VisitEndRecord::confirmationMessage(QVTUserType_Helper, 400000, end)
                    .startsWith("\n\n[시작시간]"));
        QCOMPARE(VisitEndRecord::successMessage(QVTUserType_Helper, QVTServiceType_Bath, end),
                 QStringLiteral(
                     "홍길동님의 방문목욕 서비스 90분이 전송 되었습니다. 보담온 앱을 사용하지 않을 때는 "
                     "설정에서 Wi-Fi 기능을 켜고 인터넷 등을 사용할 수 있습니다."));
        QVERIFY(
            VisitEndRecord::successMessage(QVTUserType_Helper, 400000, end).startsWith("홍길동님의 90분이"));
        QCOMPARE(VisitEndRecord::workCode(QVTUserType_Helper), QStringLiteral("91"));
        QCOMPARE(VisitEndRecord::workCode(QVTUserType_ServiceManager), QStringLiteral("23"));
    }

    // The level is read from the leading digits only and stops at the first non-digit, so "2|0"
    // gives 2 and "|3" gives 0. An empty list gives 0. A value too long for an int is capped at
    // 999999 and does not overflow.
    void batteryLevel_data()
    {
        QTest::addColumn<QString>("list");
        QTest::addColumn<int>("level");
        QTest::newRow("empty") << "" << 0;
        QTest::newRow("0 then 9") << "0|9" << 0;
        QTest::newRow("1") << "1" << 1;
        QTest::newRow("2 then 0") << "2|0" << 2;
        QTest::newRow("digits then letters") << "12a" << 12;
        QTest::newRow("no digits") << "|3" << 0;
        QTest::newRow("huge: bounded, no overflow") << "99999999999999999999" << 999999;
    }
    void batteryLevel()
    {
        QFETCH(QString, list);
        QFETCH(int, level);
        QCOMPARE(VisitEndRecord::batteryLevel(list), level);
    }

    // No dictionary means a transport error, and an empty header means NoHeader. Header "92" or
    // "24" with status "00" is accepted. All-day is set only for "92" with "Y" as the third data
    // field. A status other than "00" fails with an empty message, even when the header carries
    // text. A different work code fails with the header's fifth field, or with kFailureText when
    // that field is empty. A header with one field fails quietly.
    void replies_data()
    {
        QTest::addColumn<bool>("hasDictionary");
        QTest::addColumn<QString>("header");
        QTest::addColumn<QString>("data");
        QTest::addColumn<int>("kind");
        QTest::addColumn<bool>("allDay");
        QTest::addColumn<QString>("message");
        using K = VisitEndReply::Kind;
        const QString fail = VisitEndReply::kFailureText;
        QTest::newRow("transport") << false << ""
                                   << "" << int(K::TransportError) << false << "";
        QTest::newRow("no header") << true << ""
                                   << "x^y^Y" << int(K::NoHeader) << false << "";
        QTest::newRow("92 plain") << true << "92^00^t^^"
                                  << "a^b^N" << int(K::Accepted) << false << "";
        QTest::newRow("92 all-day") << true << "92^00^t^^"
                                    << "a^b^Y" << int(K::Accepted) << true << "";
        QTest::newRow("92 short data") << true << "92^00^t^^"
                                       << "a" << int(K::Accepted) << false << "";
        QTest::newRow("24 never all-day") << true << "24^00^t^^"
                                          << "a^b^Y" << int(K::Accepted) << false << "";
        QTest::newRow("server failure") << true << "92^E1^t^^bad"
                                        << "" << int(K::Failed) << false << "";
        QTest::newRow("other work code") << true << "91^00^t^^"
                                         << "" << int(K::Failed) << false << fail;
        QTest::newRow("other work code, message") << true << "13^00^t^^잠시 후"
                                                  << "" << int(K::Failed) << false << "잠시 후";
        QTest::newRow("short header") << true << "92"
                                      << "" << int(K::Failed) << false << "";
    }
    void replies()
    {
        QFETCH(bool, hasDictionary);
        QFETCH(QString, header);
        QFETCH(QString, data);
        QFETCH(int, kind);
        QFETCH(bool, allDay);
        QFETCH(QString, message);
        // The reply is read from the "H" and "D" entries; an absent optional stands for a request
        // that got no answer.
        std::optional<Dict> dictionary;
        if (hasDictionary)
            dictionary = Dict{{QStringLiteral("H"), header}, {QStringLiteral("D"), data}};
        const VisitEndReply reply = VisitEndReply::read(dictionary);
        QCOMPARE(int(reply.kind), kind);
        QCOMPARE(reply.allDay, allDay);
        QCOMPARE(reply.message, message);
    }

    // Only header code "12" with status "00" and at least two data fields yields a value, which is
    // the second data field. Short data, another code, a failing status or no dictionary all give
    // nullopt.
    void allDayApproval()
    {
        const auto with = [](const QString& h, const QString& d) {
            return std::optional<Dict>(Dict{{QStringLiteral("H"), h}, {QStringLiteral("D"), d}});
        };
        QCOMPARE(hc::allDayApproval(with("12^00^t^^", "x^SVC9^z")), std::optional<QString>("SVC9"));
        QCOMPARE(hc::allDayApproval(with("12^00^t^^", "x")), std::nullopt);
        QCOMPARE(hc::allDayApproval(with("92^00^t^^", "x^SVC9")), std::nullopt);
        QCOMPARE(hc::allDayApproval(with("12^E1^t^^", "x^SVC9")), std::nullopt);
        QCOMPARE(hc::allDayApproval(std::nullopt), std::nullopt);
    }
};

// Through the runner's QTEST_MAIN wrapper, this registers the class under the file's name instead
// of defining a main.
QTEST_MAIN(TestVisitEndRecord)
#include "tst_visit_end_record.moc"
