#pragma once
// Desktop reachability: a desktop has no cellular route, so the route is the one the device
// profile names ("networkKind", ProfileDeviceSource.h): cellular by default, Wi-Fi, or none.
//   Cellular  reachable over WWAN, no connection required
//   WiFi      reachable, not WWAN, no connection required
//   None      not reachable
// The host plays no part. The device facts are read on every call, from the given source or, when
// none is given, from the installed platform services (hc::Platform::device()).
#include "platform/DeviceSource.h"
#include "platform/Reachability.h"

#include <memory>

namespace hc {

class DesktopReachability : public Reachability
{
public:
    explicit DesktopReachability(std::shared_ptr<const DeviceSource> device = nullptr)
        : m_device(std::move(device))
    {
    }

    std::optional<RouteFlags> routeFlags(const QString& host) const override;

    // The flags a route of the given kind has.
    static RouteFlags flagsFor(NetworkKind kind);

private:
    const std::shared_ptr<const DeviceSource> m_device;
};

} // namespace hc
