#pragma once
// Device source for tests: hands out whatever facts the test set. The defaults are those of a
// desktop run without a device profile, with a fixed vendor identifier.
#include "platform/DeviceSource.h"

#include <QMutex>

namespace hc::fake {

class FakeDeviceSource : public DeviceSource
{
public:
    static DeviceFacts defaultFacts()
    {
        DeviceFacts f;
        f.hardwareModel = QStringLiteral("x86_64");
        f.deviceName = QStringLiteral("iPhone");
        f.osVersion = QStringLiteral("13.5");
        f.vendorIdentifier = QStringLiteral("00000000-0000-4000-8000-000000000001");
        f.appDisplayName = QStringLiteral("HomeCare");
        f.appShortVersion = QStringLiteral("2.1.5");
        f.bundleIdentifier = QStringLiteral("local.homecare.app");
        f.mainScreenSize = QSize(375, 667);
        return f;
    }

    FakeDeviceSource() : m_facts(defaultFacts()) {}
    explicit FakeDeviceSource(DeviceFacts facts) : m_facts(std::move(facts)) {}

    DeviceFacts facts() const override
    {
        QMutexLocker lock(&m_mutex);
        return m_facts;
    }
    void setFacts(DeviceFacts facts)
    {
        QMutexLocker lock(&m_mutex);
        m_facts = std::move(facts);
    }

private:
    mutable QMutex m_mutex;
    DeviceFacts m_facts;
};

} // namespace hc::fake
