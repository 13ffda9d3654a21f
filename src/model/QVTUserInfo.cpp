/*
 * Keeps the logged-in user's data behind one mutex and turns the permission string into two
 * five-slot flag lists. setPermission writes both lists and the per-slot queries read them.
 * isPermissionAllowed combines the two lists and writes a debug line; countPermission and
 * isAllPermissionNotAllowed call it slot by slot. Slots and user types map both ways through fixed
 * offsets from the helper type.
 */
#include "model/QVTUserInfo.h"

#include "platform/Log.h"

#include <QMutexLocker>

namespace hc {
namespace {

// Guards the array index, so every slot query answers false outside 0 to 4.
bool validSlot(int slot)
{
    return slot >= 0 && slot < QVTUserInfo::kSlotCount;
}

QString flagText(bool flag)
{
    return flag ? QStringLiteral("TRUE") : QStringLiteral("FALSE");
}

} // namespace

int QVTUserInfo::slotForUserType(int userType)
{
    // 500000 to 500003 map to slots 0 to 3 by subtraction; 500004 lies outside the range and is
    // not the student type, so it gets -1.
    if (userType >= QVTUserType_Helper && userType <= QVTUserType_ServiceManager)
        return userType - QVTUserType_Helper;
    if (userType == QVTUserType_Student)
        return 4;
    return -1;
}

int QVTUserInfo::userTypeForSlot(int slot)
{
    if (slot >= 0 && slot <= 3)
        return QVTUserType_Helper + slot;
    if (slot == 4)
        return QVTUserType_Student;
    return QVTUserType_None;
}

QString QVTUserInfo::permission() const
{
    QMutexLocker lock(&m_mutex);
    return m_permission;
}

void QVTUserInfo::setPermission(const QString& text)
{
    QMutexLocker lock(&m_mutex);
    // The same text again changes nothing (the flags already reflect it when it had 10 characters).
    if (text == m_permission && text.isNull() == m_permission.isNull())
        return;
    m_permission = text;
    // A text of any other length is stored but keeps the old flags.
    if (text.size() != 10)
        return;
    for (int i = 0; i < kSlotCount; ++i) {
        // Slot i reads characters 2i and 2i+1. In "1000000001", slot 0 has the real flag only and
        // slot 4 the test flag only.
        m_arrPermission[i] = text.at(2 * i) != QLatin1Char('0');
        m_arrTestPermission[i] = text.at(2 * i + 1) != QLatin1Char('0');
    }
}

bool QVTUserInfo::isRealAllowed(int slot) const
{
    QMutexLocker lock(&m_mutex);
    return validSlot(slot) && m_arrPermission[slot];
}

bool QVTUserInfo::isTestPermissionAllowed(int slot) const
{
    QMutexLocker lock(&m_mutex);
    return validSlot(slot) && m_arrTestPermission[slot];
}

bool QVTUserInfo::isPermissionAllowed(int slot) const
{
    // This calls the two locked queries instead of taking the lock itself; the mutex is not
    // recursive, so locking here as well would block.
    const bool real = isRealAllowed(slot);
    const bool test = isTestPermissionAllowed(slot);
    const bool allowed = real || test;
    qCDebug(lcModel).noquote() << QStringLiteral(
                                      "Permission is Allowed %1 (isRealAllowed: %2, isTestAllowed: %3)")
                                      .arg(flagText(allowed), flagText(real), flagText(test));
    return allowed;
}

int QVTUserInfo::countPermission() const
{
    int count = 0;
    // Each slot goes through isPermissionAllowed, so counting writes five debug lines.
    for (int slot = 0; slot < kSlotCount; ++slot)
        count += isPermissionAllowed(slot) ? 1 : 0;
    return count;
}

bool QVTUserInfo::isTestUser() const
{
    QMutexLocker lock(&m_mutex);
    // Only test flags count; a user with real permissions alone is not a test user.
    for (const bool test : m_arrTestPermission) {
        if (test)
            return true;
    }
    return false;
}

bool QVTUserInfo::isAllPermissionNotAllowed() const
{
    // Stops at the first allowed slot, so it writes between one and five debug lines.
    for (int slot = 0; slot < kSlotCount; ++slot) {
        if (isPermissionAllowed(slot))
            return false;
    }
    return true;
}

QString QVTUserInfo::loginID() const
{
    QMutexLocker lock(&m_mutex);
    return m_loginID;
}

void QVTUserInfo::setLoginID(const QString& value)
{
    QMutexLocker lock(&m_mutex);
    m_loginID = value;
}

QString QVTUserInfo::userName() const
{
    QMutexLocker lock(&m_mutex);
    return m_userName;
}

void QVTUserInfo::setUserName(const QString& value)
{
    QMutexLocker lock(&m_mutex);
    m_userName = value;
}

int QVTUserInfo::selectUserType() const
{
    QMutexLocker lock(&m_mutex);
    return m_selectUserType;
}

void QVTUserInfo::setSelectUserType(int value)
{
    QMutexLocker lock(&m_mutex);
    m_selectUserType = value;
}

int QVTUserInfo::lastSelectUserType() const
{
    QMutexLocker lock(&m_mutex);
    return m_lastSelectUserType;
}

void QVTUserInfo::setLastSelectUserType(int value)
{
    QMutexLocker lock(&m_mutex);
    m_lastSelectUserType = value;
}

std::optional<QVTAgency> QVTUserInfo::selectAgencyInfo() const
{
    QMutexLocker lock(&m_mutex);
    // Each getter returns a copy taken under the lock, so callers never hold references into the
    // shared record.
    return m_selectAgencyInfo;
}

void QVTUserInfo::setSelectAgencyInfo(const std::optional<QVTAgency>& value)
{
    QMutexLocker lock(&m_mutex);
    m_selectAgencyInfo = value;
}

std::optional<QVTReciver> QVTUserInfo::selectReciverInfo() const
{
    QMutexLocker lock(&m_mutex);
    return m_selectReciverInfo;
}

void QVTUserInfo::setSelectReciverInfo(const std::optional<QVTReciver>& value)
{
    QMutexLocker lock(&m_mutex);
    m_selectReciverInfo = value;
}

std::optional<QList<QVTAgency>> QVTUserInfo::agencyList() const
{
    QMutexLocker lock(&m_mutex);
    return m_agencyList;
}

void QVTUserInfo::setAgencyList(const std::optional<QList<QVTAgency>>& value)
{
    QMutexLocker lock(&m_mutex);
    m_agencyList = value;
}

std::optional<QList<QVTReciver>> QVTUserInfo::reciverList() const
{
    QMutexLocker lock(&m_mutex);
    return m_reciverList;
}

void QVTUserInfo::setReciverList(const std::optional<QList<QVTReciver>>& value)
{
    QMutexLocker lock(&m_mutex);
    m_reciverList = value;
}

std::array<bool, QVTUserInfo::kSlotCount> QVTUserInfo::arrPermission() const
{
    QMutexLocker lock(&m_mutex);
    return m_arrPermission;
}

std::array<bool, QVTUserInfo::kSlotCount> QVTUserInfo::arrTestPermission() const
{
    QMutexLocker lock(&m_mutex);
    return m_arrTestPermission;
}

} // namespace hc
