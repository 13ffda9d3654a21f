#pragma once
// The groups of this machine that tests of group-writable files and folders give them to: the
// user's own private group, and a group that holds another account. Both are found straight from
// the system's account database, not through the app's rule (GroupMembership.h), and only among
// the groups the user may give a file of theirs to (any group as root, else the user's own).
#include <QString>

#include <optional>

#include <sys/types.h>

namespace hc::fake {

struct MachineGroup
{
    std::optional<gid_t> gid; // none on this machine: missing says why
    QString name;
    QString missing;
};

// The user's primary group, when it holds nobody else: no other account has it as its primary
// group and it lists no other member.
MachineGroup usersPrivateGroup();
// A group the user may give files to that another account has as its primary group, or that
// lists another member.
MachineGroup groupHoldingAnotherAccount();
// A test row's group by its word: "private" (usersPrivateGroup), "shared"
// (groupHoldingAnotherAccount); any other word: no group (gid unset, nothing missing).
MachineGroup groupOfRow(const QString& word);

// Gives the file or folder at path (not through a link) to the group; true when done.
bool giveToGroup(const QString& path, gid_t gid);

} // namespace hc::fake
