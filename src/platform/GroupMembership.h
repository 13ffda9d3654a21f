#pragma once
// Who besides its owner may write a file or folder. Writable by others, anyone may. Writable by
// its group, that group's members may, unless the group holds nobody but the user: then it is as
// safe as writable by its owner alone (a user who has a group of their own and works under umask
// 002 makes such files and folders). A group holds nobody but the user when
// - it is the user's primary group,
// - no other account has it as its primary group, and
// - it lists no other member (no member at all, or the user's own name alone),
// as careful ssh packagings judge "harmless group-writability". A group (or the user) that cannot
// be looked up, or whose accounts cannot be listed, is not known to hold the user alone.
//
// The rule is read from an account database: the system's (passwd and group through the system's
// name services), or a table of the test's own.
#include <QByteArray>
#include <QList>
#include <QString>

#include <optional>

#include <sys/types.h>

namespace hc {

class AccountDatabase
{
public:
    struct Account
    {
        QByteArray name;
        uid_t uid = 0;
        gid_t primaryGroup = 0;
    };
    struct Group
    {
        QByteArray name;
        QList<QByteArray> members; // the names it lists (not those whose primary group it is)
    };

    virtual ~AccountDatabase() = default;
    virtual std::optional<Account> account(uid_t uid) const = 0;
    virtual std::optional<Group> group(gid_t gid) const = 0;
    // The accounts whose primary group is gid; nullopt when the accounts cannot be listed.
    virtual std::optional<QList<uid_t>> primaryMembers(gid_t gid) const = 0;

    // The system's accounts (reentrant look-ups; the listing of all accounts is serialised). Any
    // thread.
    static const AccountDatabase& system();
};

// Why the group gid is not known to hold the user alone, as words naming the group that follow
// "writable by": "its group staff (gid 50), which holds other users", "its group staff (gid 50),
// which is not the user's own group", "its group (gid 1234), which is not in the account
// database" or "its group staff (gid 50), whose accounts cannot be listed"; "" when it holds
// nobody but the user.
QString groupHoldingOthers(gid_t gid, uid_t user,
                           const AccountDatabase& accounts = AccountDatabase::system());

// Who besides the owner may write an entry of this mode and group, as words that follow
// "writable by": "group or others" when others may (whatever its group), the group
// (groupHoldingOthers) when only its group may; "" when nobody else may. A sticky folder's own
// exception (nobody may replace another's entry in it) is the caller's to make.
QString writersBesidesOwner(mode_t mode, gid_t gid, uid_t user,
                            const AccountDatabase& accounts = AccountDatabase::system());

} // namespace hc
