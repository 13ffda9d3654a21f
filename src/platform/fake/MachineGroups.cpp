/*
 * Finds groups for tests by reading the system account database directly, keyed on the effective
 * uid. usersPrivateGroup() checks the user's primary group for other accounts.
 * groupHoldingAnotherAccount() tries candidate groups in order and returns the first that holds
 * another account. Failures come back as text in MachineGroup::missing. giveToGroup() changes only
 * the group, and uses lchown so a link itself is changed.
 */
#include "platform/fake/MachineGroups.h"

#include <QFile>
#include <QList>

#include <cstring>
#include <grp.h>
#include <pwd.h>
#include <unistd.h>

namespace hc::fake {
namespace {

QByteArray userName()
{
    const struct passwd* user = ::getpwuid(::geteuid());
    return user ? QByteArray(user->pw_name) : QByteArray();
}

// Whether the group gid holds an account other than the user: as its primary group, or listed.
bool holdsAnotherAccount(gid_t gid)
{
    const QByteArray self = userName();
    if (const struct group* group = ::getgrgid(gid)) {
        // Any listed member other than the user is enough; the user alone in the list does not
        // count.
        for (char** member = group->gr_mem; member && *member; ++member) {
            if (self != *member)
                return true;
        }
    }
    bool other = false;
    ::setpwent();
    // The walk always runs to its end, even after a match, so endpwent() is reached.
    while (const struct passwd* account = ::getpwent()) {
        if (account->pw_gid == gid && account->pw_uid != ::geteuid())
            other = true;
    }
    ::endpwent();
    return other;
}

QString groupName(gid_t gid)
{
    const struct group* group = ::getgrgid(gid);
    return group ? QString::fromLocal8Bit(group->gr_name) : QString();
}

} // namespace

MachineGroup usersPrivateGroup()
{
    MachineGroup found;
    const struct passwd* user = ::getpwuid(::geteuid());
    if (!user) {
        found.missing = QStringLiteral("the user (uid %1) is not in the account database").arg(::geteuid());
        return found;
    }
    const gid_t gid = user->pw_gid;
    found.name = groupName(gid);
    if (found.name.isEmpty())
        found.missing =
            QStringLiteral("the user's primary group (gid %1) is not in the account database").arg(gid);
    else if (holdsAnotherAccount(gid))
        found.missing = QStringLiteral("the user's primary group %1 holds other users").arg(found.name);
    else
        found.gid = gid;
    return found;
}

MachineGroup groupHoldingAnotherAccount()
{
    QList<gid_t> candidates;
    // Root may give files to any group, so each account's primary group becomes a candidate. Other
    // users get their effective group and their supplementary groups.
    if (::geteuid() == 0) {
        ::setpwent();
        while (const struct passwd* account = ::getpwent())
            candidates.append(account->pw_gid);
        ::endpwent();
    } else {
        candidates.append(::getegid());
        const int count = ::getgroups(0, nullptr);
        QList<gid_t> groups(qMax(count, 0));
        // The second call must return the same count; otherwise only the effective group is tried.
        if (count > 0 && ::getgroups(count, groups.data()) == count)
            candidates.append(groups);
    }
    MachineGroup found;
    for (const gid_t gid : candidates) {
        found.name = groupName(gid);
        if (!found.name.isEmpty() && holdsAnotherAccount(gid)) {
            found.gid = gid;
            return found;
        }
    }
    // Clears the name left by the last candidate tried, so a failed result carries no group name.
    found.name.clear();
    found.missing = QStringLiteral("the user may give files to no group that holds another account");
    return found;
}

bool giveToGroup(const QString& path, gid_t gid)
{
    // uid_t(-1) leaves the owner unchanged.
    return ::lchown(QFile::encodeName(path).constData(), uid_t(-1), gid) == 0;
}

MachineGroup groupOfRow(const QString& word)
{
    if (word == QLatin1String("private"))
        return usersPrivateGroup();
    if (word == QLatin1String("shared"))
        return groupHoldingAnotherAccount();
    return {};
}

} // namespace hc::fake
