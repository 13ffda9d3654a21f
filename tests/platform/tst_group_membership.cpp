// Who besides its owner may write a file or folder: others, when it is writable by others; when it
// is writable by its group, that group's members, unless the group holds nobody but the user (the
// user's primary group, no other account's primary group, and listing no other member), as a user
// with a group of their own makes files and folders under umask 002.
#include "platform/GroupMembership.h"
#include "platform/fake/FakeAccountDatabase.h"

#include <QtTest>

#include <unistd.h>

using namespace hc;

class TestGroupMembership : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void whoElseMayWrite_data()
    {
        QTest::addColumn<uint>("user");
        QTest::addColumn<uint>("gid");
        QTest::addColumn<int>("mode");
        QTest::addColumn<bool>("listingFails"); // the accounts cannot be listed
        QTest::addColumn<QString>("writers");   // "" nobody but the user
        QTest::newRow("the user's private group") << 1000u << 1000u << 0775 << false << "";
        QTest::newRow("the user's private group, listing the user") << 1003u << 1003u << 0770 << false << "";
        QTest::newRow("another account's primary group")
            << 1004u << 1004u << 0775 << false << "its group family (gid 1004), which holds other users";
        QTest::newRow("another user's private group")
            << 1000u << 1003u << 0775 << false << "its group dee (gid 1003), which holds other users";
        QTest::newRow("a group listing another member")
            << 1006u << 1006u << 0775 << false << "its group gus (gid 1006), which holds other users";
        QTest::newRow("not the user's primary group")
            << 1000u << 50u << 0775 << false << "its group staff (gid 50), which is not the user's own group";
        QTest::newRow("a group listing the user alone that is not the user's primary group")
            << 1000u << 60u << 0775 << false << "its group games (gid 60), which is not the user's own group";
        QTest::newRow("a group not in the account database")
            << 1000u << 4242u << 0775 << false
            << "its group (gid 4242), which is not in the account database";
        QTest::newRow("a user not in the account database")
            << 4343u << 50u << 0775 << false << "its group staff (gid 50), which is not the user's own group";
        QTest::newRow("accounts that cannot be listed")
            << 1000u << 1000u << 0775 << true << "its group ana (gid 1000), whose accounts cannot be listed";
        QTest::newRow("writable by others") << 1000u << 1000u << 0777 << false << "group or others";
        QTest::newRow("writable by others alone") << 1000u << 1000u << 0757 << false << "group or others";
        QTest::newRow("writable by its owner alone") << 1000u << 50u << 0755 << false << "";
    }
    void whoElseMayWrite()
    {
        QFETCH(uint, user);
        QFETCH(uint, gid);
        QFETCH(int, mode);
        QFETCH(bool, listingFails);
        QFETCH(QString, writers);
        fake::FakeAccountDatabase accounts;
        accounts.addAccount("ana", 1000, 1000)
            .addGroup("ana", 1000)
            .addAccount("dee", 1003, 1003)
            .addGroup("dee", 1003, {"dee"})
            .addAccount("eve", 1004, 1004)
            .addAccount("fay", 1005, 1004) // has eve's group as her primary group too
            .addGroup("family", 1004)
            .addAccount("gus", 1006, 1006)
            .addGroup("gus", 1006, {"gus", "hal"})
            .addGroup("staff", 50)
            .addGroup("games", 60, {"ana"});
        if (listingFails)
            accounts.setListingFails();
        QCOMPARE(writersBesidesOwner(mode_t(mode), gid_t(gid), uid_t(user), accounts), writers);
    }

    // The system's own database: the user's primary group is found, and a group no account has
    // (the largest number there is) is not in it.
    void readsTheSystemsAccounts()
    {
        const AccountDatabase& accounts = AccountDatabase::system();
        const std::optional<AccountDatabase::Account> user = accounts.account(::geteuid());
        if (!user)
            QSKIP("the user is not in the account database");
        QCOMPARE(user->uid, ::geteuid());
        const std::optional<QList<uid_t>> members = accounts.primaryMembers(user->primaryGroup);
        QVERIFY(members);
        QVERIFY(members->contains(::geteuid()));
        QCOMPARE(groupHoldingOthers(gid_t(-2), ::geteuid()),
                 QStringLiteral("its group (gid %1), which is not in the account database").arg(gid_t(-2)));
    }
};

QTEST_GUILESS_MAIN(TestGroupMembership)
#include "tst_group_membership.moc"
