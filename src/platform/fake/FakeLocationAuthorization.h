#pragma once
// Location authorization for tests: answers the status the test set (authorized until then) and
// counts the questions. Thread-safe.
#include "platform/LocationAuthorization.h"

#include <atomic>

namespace hc::fake {

class FakeLocationAuthorization : public LocationAuthorization
{
public:
    LocationAuthorizationStatus authorizationStatus() const override
    {
        ++m_calls;
        return m_status.load();
    }

    void setStatus(LocationAuthorizationStatus status) { m_status = status; }
    int calls() const { return m_calls.load(); }

private:
    std::atomic<LocationAuthorizationStatus> m_status{LocationAuthorizationStatus::Authorized};
    mutable std::atomic<int> m_calls{0};
};

} // namespace hc::fake
