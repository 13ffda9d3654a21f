/*
 * Turns the device profile's network kind into route flags; the host is ignored and the facts are
 * read anew each call.
 */
#include "platform/DesktopReachability.h"

#include "platform/Platform.h"

namespace hc {

RouteFlags DesktopReachability::flagsFor(NetworkKind kind)
{
    RouteFlags flags;
    switch (kind) {
    case NetworkKind::Cellular:
        flags.reachable = true;
        flags.isWWAN = true;
        break;
    case NetworkKind::WiFi:
        flags.reachable = true;
        break;
    case NetworkKind::None:
        break;
    }
    return flags;
}

std::optional<RouteFlags> DesktopReachability::routeFlags(const QString& host) const
{
    Q_UNUSED(host);
    // An injected source wins; otherwise the installed platform's device, which must exist by now.
    const std::shared_ptr<const DeviceSource> device = m_device ? m_device : Platform::device();
    return flagsFor(device->facts().networkKind);
}

} // namespace hc
