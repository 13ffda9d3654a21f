// The push message record read from a fetched message's data text.
#include "model/QVTUserInfo.h"
#include "push/QVTPushInfo.h"

#include <QtTest>

using namespace hc;

// Checks how QVTPushInfo::initWithString reads a '^'-separated data text into its fields. Each row
// gives the text and the expected program id, title, move URL, agency name, user type and beacon
// number. Texts with 13 or more fields fill the record. Shorter texts clear the text fields to
// empty. Text with no '^' leaves the record untouched. push_id is set beforehand and must survive
// every row.
class TestPushInfo : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initWithString_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("program");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("moveUrl");
        QTest::addColumn<QString>("agencyName");
        QTest::addColumn<int>("userType");
        QTest::addColumn<QString>("beacon");
        // Twelve separators give 13 fields; the empty user type field at index 11 maps to
        // QVTUserType_None.
        QTest::newRow("13 fields, landing address only") << "007^^/page/x^^^^^^^^^^"
                                                         << "007"
                                                         << ""
                                                         << "/page/x"
                                                         << "" << int(QVTUserType_None) << "";
        // Index 1 is the title, 9 the agency name, 11 the user type ("03") and 12 the beacon. A
        // 14th field is accepted and ignored.
        QTest::newRow("trimmed title and agency name, line break kept")
            << "005^ 제목\t^u^E^A^1^19400101^AE^G^ 기관 ^0900^03^B7^extra"
            << "005"
            << "제목"
            << "u"
            << "기관" << int(QVTUserType_AgencyManager) << "B7";
        // The leading space is trimmed but the trailing line break stays part of the title.
        QTest::newRow("title ending in a line break") << "001^ 알림\n^u^^^^^^^^^01^"
                                                      << "001"
                                                      << "알림\n"
                                                      << "u"
                                                      << "" << int(QVTUserType_Helper) << "";
        // With 12 fields the text fields become empty, not null, and the user type at index 11 is
        // still read.
        QTest::newRow("12 fields: emptied, the user type read") << "002^t^u^E^A^1^19400101^^^^^02"
                                                                << ""
                                                                << ""
                                                                << ""
                                                                << "" << int(QVTUserType_Receiver) << "";
        // With 5 fields the user type stays at its starting value of 0.
        QTest::newRow("5 fields: emptied, the user type as it was") << "002^t^u^E^A"
                                                                    << ""
                                                                    << ""
                                                                    << ""
                                                                    << "" << 0 << "";
        // Null QStrings here, unlike the empty ones above, check that a text with no '^' does not
        // touch the fields at all.
        QTest::newRow("no ^: unchanged")
            << "garbage" << QString() << QString() << QString() << QString() << 0 << QString();
    }
    void initWithString()
    {
        QFETCH(QString, text);
        QFETCH(QString, program);
        QFETCH(QString, title);
        QFETCH(QString, moveUrl);
        QFETCH(QString, agencyName);
        QFETCH(int, userType);
        QFETCH(QString, beacon);
        QVTPushInfo push;
        push.push_id = QStringLiteral("P-1");
        push.initWithString(text);
        QCOMPARE(push.program_id, program);
        // QCOMPARE treats null and empty strings as equal, so this line separates fields cleared
        // to empty from fields left untouched.
        QCOMPARE(push.program_id.isNull(), program.isNull());
        QCOMPARE(push.push_title, title);
        QCOMPARE(push.move_url, moveUrl);
        QCOMPARE(push.agency_name, agencyName);
        QCOMPARE(push.notice_usertype, userType);
        QCOMPARE(push.beaconNumber, beacon);
        QCOMPARE(push.push_id, QStringLiteral("P-1")); // never touched
    }
};

QTEST_MAIN(TestPushInfo)
#include "tst_push_info.moc"
