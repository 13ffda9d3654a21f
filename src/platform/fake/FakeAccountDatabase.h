/*
 * Backs the AccountDatabase lookups with two in-memory maps that a test fills through the
 * chainable addAccount and addGroup calls. account() and group() look up by id. primaryMembers()
 * scans every account for the given primary group, so its answer comes from the accounts and never
 * from a group's member list. setListingFails() makes only primaryMembers() fail; single lookups
 * keep working.
 */
#pragma once
// An account database for tests: the accounts and groups the test lists, nothing else; the
// accounts cannot be listed once setListingFails() was called.
#include "platform/GroupMembership.h"

#include <QMap>

namespace hc::fake {

class FakeAccountDatabase : public AccountDatabase
{
public:
    FakeAccountDatabase& addAccount(const QByteArray& name, uid_t uid, gid_t primaryGroup)
    {
        // A second account with the same uid replaces the first, since QMap::insert overwrites the
        // entry.
        m_accounts.insert(uid, Account{name, uid, primaryGroup});
        return *this;
    }
    FakeAccountDatabase& addGroup(const QByteArray& name, gid_t gid, const QList<QByteArray>& members = {})
    {
        m_groups.insert(gid, Group{name, members});
        return *this;
    }
    void setListingFails() { m_listingFails = true; }

    std::optional<Account> account(uid_t uid) const override
    {
        const auto found = m_accounts.constFind(uid);
        return found == m_accounts.cend() ? std::nullopt : std::optional<Account>(*found);
    }
    std::optional<Group> group(gid_t gid) const override
    {
        const auto found = m_groups.constFind(gid);
        return found == m_groups.cend() ? std::nullopt : std::optional<Group>(*found);
    }
    std::optional<QList<uid_t>> primaryMembers(gid_t gid) const override
    {
        if (m_listingFails)
            return std::nullopt;
        QList<uid_t> members;
        for (const Account& account : m_accounts) {
            if (account.primaryGroup == gid)
                members.append(account.uid);
        }
        return members;
    }

private:
    QMap<uid_t, Account> m_accounts;
    QMap<gid_t, Group> m_groups;
    bool m_listingFails = false;
};

} // namespace hc::fake
