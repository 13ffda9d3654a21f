/*
 * Checks how QVTUserInfo turns a permission text into per-slot flags, and how slots map to
 * user-type codes and back. A ten-character text holds one pair per slot. Character 2*slot sets
 * the real flag and character 2*slot+1 sets the test flag, and any character but '0' grants. The
 * permission count, the test-user state and the all-denied check all come from those two flag
 * arrays. A text of any other length is stored but leaves the earlier flags in place.
 */
#include "model/QVTUserInfo.h"

#include <QLoggingCategory>
#include <QtTest>

using hc::QVTUserInfo;

using Flags = QList<bool>;

namespace {

// Copies the five flags into a QList so they compare directly against the table's Flags columns.
Flags toFlags(const std::array<bool, 5>& array)
{
    return Flags(array.begin(), array.end());
}

} // namespace

class TestUserInfo : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase()
    {
        // The per-slot log line is checked once below; keep the rest of the output short.
        QLoggingCategory::setFilterRules(QStringLiteral("hc.model.debug=false"));
    }

    // A default record has a null permission text, no flag set in either array, and no permitted
    // slot.
    void freshRecordAllowsNothing()
    {
        QVTUserInfo user;
        QVERIFY(user.permission().isNull());
        QCOMPARE(toFlags(user.arrPermission()), Flags(5, false));
        QCOMPARE(toFlags(user.arrTestPermission()), Flags(5, false));
        QVERIFY(user.isAllPermissionNotAllowed());
        QCOMPARE(user.countPermission(), 0);
    }

    void permission_data()
    {
        QTest::addColumn<QString>("before");
        QTest::addColumn<QString>("text");
        QTest::addColumn<Flags>("real");
        QTest::addColumn<Flags>("test");
        QTest::addColumn<int>("count");
        QTest::addColumn<bool>("testUser");
        const bool Y = true, N = false;
        // clang-format off
        QTest::newRow("11 01 00 00 00") << "" << "1101000000" << Flags{Y,N,N,N,N} << Flags{Y,Y,N,N,N} << 2 << true;
        QTest::newRow("trainee as test user") << "" << "0000000001" << Flags{N,N,N,N,N} << Flags{N,N,N,N,Y} << 1 << true;
        QTest::newRow("all off after care worker") << "1000000000" << "0000000000" << Flags{N,N,N,N,N} << Flags{N,N,N,N,N} << 0 << false;
        // The 9-character text is stored as given, but the flags set by `before` remain. Read as a
        // pair text, it would otherwise grant slot 0.
        QTest::newRow("9 characters: stored, flags kept") << "0010000000" << "100000000" << Flags{N,Y,N,N,N} << Flags{N,N,N,N,N} << 1 << false;
        QTest::newRow("11 characters: flags kept") << "0010000000" << "11111111111" << Flags{N,Y,N,N,N} << Flags{N,N,N,N,N} << 1 << false;
        QTest::newRow("empty: flags kept") << "1000000000" << "" << Flags{Y,N,N,N,N} << Flags{N,N,N,N,N} << 1 << false;
        // '2', 'x' and the trailing space all grant, giving real slots 0 and 2 and test slot 4:
        // three slots in all.
        QTest::newRow("any character but 0 grants") << "" << "2000x0000 " << Flags{Y,N,Y,N,N} << Flags{N,N,N,N,Y} << 3 << true;
        QTest::newRow("Korean characters grant") << "" << "가00000000나" << Flags{Y,N,N,N,N} << Flags{N,N,N,N,Y} << 2 << true;
        // clang-format on
    }
    void permission()
    {
        QFETCH(QString, before);
        QFETCH(QString, text);
        QFETCH(Flags, real);
        QFETCH(Flags, test);
        QFETCH(int, count);
        QFETCH(bool, testUser);
        QVTUserInfo user;
        // An empty `before` means no earlier setPermission, so the wrong-length rows can show
        // which flags survive.
        if (!before.isEmpty())
            user.setPermission(before);
        user.setPermission(text);
        QCOMPARE(user.permission(), text); // stored whatever its length
        QCOMPARE(toFlags(user.arrPermission()), real);
        QCOMPARE(toFlags(user.arrTestPermission()), test);
        // isPermissionAllowed must equal the OR of the real and test flags for every slot.
        for (int slot = 0; slot < 5; ++slot) {
            QCOMPARE(user.isRealAllowed(slot), real[slot]);
            QCOMPARE(user.isTestPermissionAllowed(slot), test[slot]);
            QCOMPARE(user.isPermissionAllowed(slot), real[slot] || test[slot]);
        }
        QCOMPARE(user.countPermission(), count);
        QCOMPARE(user.isTestUser(), testUser);
        // The record counts as all-denied exactly when no slot is allowed by either flag.
        QCOMPARE(user.isAllPermissionNotAllowed(), count == 0);
    }

    void slotsOutsideTheRangeAnswerNo()
    {
        QVTUserInfo user;
        user.setPermission(QStringLiteral("1111111111"));
        // Slots below 0 or above 4 answer no, even when every character of the text grants.
        for (int slot : {-1, 5, 500005}) {
            QVERIFY(!user.isRealAllowed(slot));
            QVERIFY(!user.isPermissionAllowed(slot));
        }
    }

    void slotAndType_data()
    {
        QTest::addColumn<int>("userType");
        QTest::addColumn<int>("slot");
        QTest::newRow("care worker") << 500000 << 0;
        QTest::newRow("recipient") << 500001 << 1;
        QTest::newRow("agency manager") << 500002 << 2;
        QTest::newRow("service manager") << 500003 << 3;
        // Code 500004 has no slot (see noSlotForOtherValues), so 500005 takes slot 4.
        QTest::newRow("trainee: slot 4") << 500005 << 4;
    }
    void slotAndType()
    {
        QFETCH(int, userType);
        QFETCH(int, slot);
        QCOMPARE(QVTUserInfo::slotForUserType(userType), slot);
        QCOMPARE(QVTUserInfo::userTypeForSlot(slot), userType);
    }

    void noSlotForOtherValues()
    {
        // Values next to the known codes, and 0, map to slot -1.
        for (int type : {500004, 500006, 499999, 0})
            QCOMPARE(QVTUserInfo::slotForUserType(type), -1);
        for (int slot : {-1, 5, 6})
            QCOMPARE(QVTUserInfo::userTypeForSlot(slot), int(hc::QVTUserType_None));
    }

    void permissionLogLine()
    {
        // Debug output is turned on only here so that ignoreMessage can match the line
        // isPermissionAllowed logs. It is turned off again at the end.
        QLoggingCategory::setFilterRules(QStringLiteral("hc.model.debug=true"));
        QVTUserInfo user;
        // Slot 0's pair "01" gives real false and test true, so the first call logs TRUE with
        // isRealAllowed FALSE.
        user.setPermission(QStringLiteral("0100000000"));
        QTest::ignoreMessage(QtDebugMsg,
                             "Permission is Allowed TRUE (isRealAllowed: FALSE, isTestAllowed: TRUE)");
        QVERIFY(user.isPermissionAllowed(0));
        QTest::ignoreMessage(QtDebugMsg,
                             "Permission is Allowed FALSE (isRealAllowed: FALSE, isTestAllowed: FALSE)");
        QVERIFY(!user.isPermissionAllowed(1));
        QLoggingCategory::setFilterRules(QStringLiteral("hc.model.debug=false"));
    }
};

QTEST_GUILESS_MAIN(TestUserInfo)
#include "tst_user_info.moc"
