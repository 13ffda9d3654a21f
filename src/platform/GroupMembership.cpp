/*
 * Decides whether a group-writable file or folder is writable by its owner alone, reading accounts
 * through an AccountDatabase. SystemAccounts answers single look-ups with the reentrant passwd and
 * group calls, doubling its buffer on ERANGE. It lists primary members by walking the whole passwd
 * database under a process-wide mutex. groupHoldingOthers checks the group's listed members, then
 * its primary members, then whether it is the user's own primary group, and returns words for the
 * first failed check. writersBesidesOwner chooses between others, the group and nobody from the
 * mode bits.
 */
#include "platform/GroupMembership.h"

#include <QMutex>

#include <cerrno>
#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace hc {
namespace {

// The buffer a reentrant look-up starts with; it grows while the look-up answers ERANGE.
constexpr size_t kLookupBuffer = 4096;
// Growth stops at 2^24 bytes (16 MiB), twelve doublings from 4096; a buffer still too small there
// ends as a failed look-up.
constexpr size_t kLookupBufferMax = size_t(1) << 24;

// The system's accounts, through getpwuid_r, getgrgid_r and getpwent_r.
class SystemAccounts : public AccountDatabase
{
public:
    std::optional<Account> account(uid_t uid) const override
    {
        std::vector<char> buffer(kLookupBuffer);
        struct passwd entry = {};
        struct passwd* found = nullptr;
        int error;
        while ((error = ::getpwuid_r(uid, &entry, buffer.data(), buffer.size(), &found)) == ERANGE &&
               buffer.size() < kLookupBufferMax)
            buffer.resize(buffer.size() * 2);
        // Covers both a failed call and an absent entry, which the call reports as 0 with found
        // left null.
        if (error != 0 || !found)
            return std::nullopt;
        return Account{QByteArray(found->pw_name), found->pw_uid, found->pw_gid};
    }

    std::optional<Group> group(gid_t gid) const override
    {
        std::vector<char> buffer(kLookupBuffer);
        struct group entry = {};
        struct group* found = nullptr;
        int error;
        while ((error = ::getgrgid_r(gid, &entry, buffer.data(), buffer.size(), &found)) == ERANGE &&
               buffer.size() < kLookupBufferMax)
            buffer.resize(buffer.size() * 2);
        if (error != 0 || !found)
            return std::nullopt;
        Group group{QByteArray(found->gr_name), {}};
        // gr_mem is a null-terminated array; a null gr_mem is treated as no members.
        for (char** member = found->gr_mem; member && *member; ++member)
            group.members.append(QByteArray(*member));
        return group;
    }

    std::optional<QList<uid_t>> primaryMembers(gid_t gid) const override
    {
        // The listing's position is the process's own: one listing at a time.
        static QMutex mutex;
        QMutexLocker lock(&mutex);
        std::vector<char> buffer(kLookupBuffer);
        QList<uid_t> members;
        ::setpwent();
        bool complete = false;
        for (;;) {
            struct passwd entry = {};
            struct passwd* found = nullptr;
            const int error = ::getpwent_r(&entry, buffer.data(), buffer.size(), &found);
            if (error == ERANGE && buffer.size() < kLookupBufferMax) {
                buffer.resize(buffer.size() * 2); // the same entry again, with room for it
                continue;
            }
            // Either ENOENT or success with no entry marks the end of the listing, and only then
            // is the list complete.
            if (error == ENOENT || (error == 0 && !found)) {
                complete = true;
                break;
            }
            // Any other error, including ERANGE once the buffer is at its maximum, abandons the
            // listing, so the caller gets nullopt rather than a partial list.
            if (error != 0)
                break;
            if (found->pw_gid == gid)
                members.append(found->pw_uid);
        }
        ::endpwent();
        if (!complete)
            return std::nullopt;
        return members;
    }
};

} // namespace

const AccountDatabase& AccountDatabase::system()
{
    // One function-local static shared by every caller; C++ makes its first construction
    // thread-safe.
    static const SystemAccounts accounts;
    return accounts;
}

QString groupHoldingOthers(gid_t gid, uid_t user, const AccountDatabase& accounts)
{
    const std::optional<AccountDatabase::Group> group = accounts.group(gid);
    if (!group)
        return QStringLiteral("its group (gid %1), which is not in the account database").arg(gid);
    const QString named =
        QStringLiteral("its group %1 (gid %2)").arg(QString::fromLocal8Bit(group->name)).arg(gid);
    const std::optional<AccountDatabase::Account> own = accounts.account(user);
    const QString holdsOthers = named + QStringLiteral(", which holds other users");
    // Any listed name other than the user's means others. An unknown user also means others, since
    // then every listed name fails, e.g. a listing of the user's name plus one more returns at the
    // second name.
    for (const QByteArray& member : group->members) {
        if (!own || member != own->name)
            return holdsOthers;
    }
    // Reached only when the group lists no member, or lists the user's own name alone.
    const std::optional<QList<uid_t>> primary = accounts.primaryMembers(gid);
    if (!primary)
        return named + QStringLiteral(", whose accounts cannot be listed");
    for (const uid_t member : *primary) {
        if (member != user)
            return holdsOthers;
    }
    // Even with no other member, the group must be the user's primary group; an unknown user fails
    // here too.
    if (!own || own->primaryGroup != gid)
        return named + QStringLiteral(", which is not the user's own group");
    return {};
}

QString writersBesidesOwner(mode_t mode, gid_t gid, uid_t user, const AccountDatabase& accounts)
{
    // Others' write bit decides, whatever the group.
    if ((mode & S_IWOTH) != 0)
        return QStringLiteral("group or others");
    // Group-writable only: the answer is the group's own reason, empty when the group holds the
    // user alone.
    if ((mode & S_IWGRP) != 0)
        return groupHoldingOthers(gid, user, accounts);
    return {};
}

} // namespace hc
