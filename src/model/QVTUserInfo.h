#pragma once
// Who is logged in and in which role: the login ID, the permission string of the login reply, the
// role (user type) of the session and the last role the main screen was laid out for.
//
// Permission string: exactly 10 characters, one pair per slot 0 to 4; in each pair the first
// character is the real permission and the second the test permission of that slot; any character
// other than "0" grants it. A text of another length is stored but leaves the flags as they were.
//
// Texts use QString's null state for "none" (as at creation). Safe to use from any thread: every
// accessor takes the record's own lock (the request header reads it from background threads).
//
// The recipient and the agency chosen at login or on the main screen (for the recipient's and the
// agency manager's pages) are kept here too; none until one is chosen. So are the user's own
// lists of agencies ("81") and recipients ("86") as last read for this login: none until read.
#include "model/ReplyRecords.h"

#include <QList>
#include <QMutex>
#include <QString>

#include <array>
#include <optional>

namespace hc {

// User types (QVTUserType).
enum QVTUserType : int {
    QVTUserType_Helper = 500000,         // care worker, slot 0
    QVTUserType_Receiver = 500001,       // recipient or guardian, slot 1
    QVTUserType_AgencyManager = 500002,  // agency manager, slot 2
    QVTUserType_ServiceManager = 500003, // service manager, slot 3
    QVTUserType_None = 500004,           // no role chosen, no slot
    QVTUserType_Student = 500005,        // trainee, slot 4
};

class QVTUserInfo
{
public:
    static constexpr int kSlotCount = 5;

    QVTUserInfo() = default; // five NO flags in each list
    QVTUserInfo(const QVTUserInfo&) = delete;
    QVTUserInfo& operator=(const QVTUserInfo&) = delete;

    // Permission slot of a user type: 0-3 for 500000-500003, 4 for 500005, -1 for any other value.
    static int slotForUserType(int userType);
    // User type of a slot: 500000-500003 for 0-3, 500005 for 4, 500004 (none) for any other slot.
    static int userTypeForSlot(int slot);

    QString permission() const;
    // Stores text; when it differs from the held text and has exactly 10 characters, sets both
    // flag lists from it.
    void setPermission(const QString& text);

    // Slots 0 to 4; any other slot answers NO.
    bool isRealAllowed(int slot) const;
    bool isTestPermissionAllowed(int slot) const;
    // Real OR test; logs "Permission is Allowed <TRUE|FALSE> (isRealAllowed: <..>, isTestAllowed: <..>)".
    bool isPermissionAllowed(int slot) const;
    int countPermission() const;            // allowed slots, 0 to 5
    bool isTestUser() const;                // any test flag set
    bool isAllPermissionNotAllowed() const; // no slot allowed

    QString loginID() const;
    void setLoginID(const QString& value);
    QString userName() const;
    void setUserName(const QString& value);
    int selectUserType() const;
    void setSelectUserType(int value);
    int lastSelectUserType() const;
    void setLastSelectUserType(int value);

    // The chosen agency (agency manager) and recipient (recipient or guardian); none clears.
    std::optional<QVTAgency> selectAgencyInfo() const;
    void setSelectAgencyInfo(const std::optional<QVTAgency>& value);
    std::optional<QVTReciver> selectReciverInfo() const;
    void setSelectReciverInfo(const std::optional<QVTReciver>& value);
    std::optional<QList<QVTAgency>> agencyList() const;
    void setAgencyList(const std::optional<QList<QVTAgency>>& value);
    std::optional<QList<QVTReciver>> reciverList() const;
    void setReciverList(const std::optional<QList<QVTReciver>>& value);

    std::array<bool, kSlotCount> arrPermission() const;
    std::array<bool, kSlotCount> arrTestPermission() const;

private:
    mutable QMutex m_mutex;
    QString m_permission;
    QString m_loginID;
    QString m_userName;
    int m_selectUserType = 0;
    int m_lastSelectUserType = 0;
    std::optional<QVTAgency> m_selectAgencyInfo;
    std::optional<QVTReciver> m_selectReciverInfo;
    std::optional<QList<QVTAgency>> m_agencyList;
    std::optional<QList<QVTReciver>> m_reciverList;
    std::array<bool, kSlotCount> m_arrPermission{};
    std::array<bool, kSlotCount> m_arrTestPermission{};
};

} // namespace hc
