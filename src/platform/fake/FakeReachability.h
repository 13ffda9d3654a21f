#pragma once
// Reachability for tests: answers the flags the test set (a cellular route until then) and counts
// the questions. Thread-safe.
#include "platform/DesktopReachability.h"
#include "platform/Reachability.h"

#include <QMutex>
#include <QMutexLocker>

namespace hc::fake {

class FakeReachability : public Reachability
{
public:
    std::optional<RouteFlags> routeFlags(const QString& host) const override
    {
        QMutexLocker lock(&m_mutex);
        ++m_calls;
        m_lastHost = host;
        return m_flags;
    }

    void setFlags(std::optional<RouteFlags> flags)
    {
        QMutexLocker lock(&m_mutex);
        m_flags = flags;
    }
    void setKind(NetworkKind kind) { setFlags(DesktopReachability::flagsFor(kind)); }

    int calls() const
    {
        QMutexLocker lock(&m_mutex);
        return m_calls;
    }
    QString lastHost() const
    {
        QMutexLocker lock(&m_mutex);
        return m_lastHost;
    }

private:
    mutable QMutex m_mutex;
    std::optional<RouteFlags> m_flags = DesktopReachability::flagsFor(NetworkKind::Cellular);
    mutable int m_calls = 0;
    mutable QString m_lastHost;
};

} // namespace hc::fake
