/*
 * Keeps secrets in a mutex-guarded hash. Every write reports success, and removing an absent key
 * also returns true.
 */
#pragma once
// In-memory secure store for tests. Follows the SecureStore contract.
#include "platform/SecureStore.h"

#include <QHash>
#include <QMutex>

namespace hc::fake {

class FakeSecureStore : public SecureStore
{
public:
    std::optional<QString> secret(const QString& key) const override
    {
        QMutexLocker lock(&m_mutex);
        const auto it = m_values.constFind(key);
        return it == m_values.cend() ? std::nullopt : std::optional<QString>(*it);
    }
    bool setSecret(const QString& key, const QString& value) override
    {
        QMutexLocker lock(&m_mutex);
        // A null value is stored as an empty string, so a later secret() gives an empty QString,
        // not a null one.
        m_values.insert(key, value.isNull() ? QStringLiteral("") : value);
        return true;
    }
    bool removeSecret(const QString& key) override
    {
        QMutexLocker lock(&m_mutex);
        m_values.remove(key);
        return true;
    }

private:
    mutable QMutex m_mutex;
    QHash<QString, QString> m_values;
};

} // namespace hc::fake
