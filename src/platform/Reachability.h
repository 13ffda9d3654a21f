#pragma once
// The platform's reachability service: the flags of the route from the device to a host, as the
// platform reports them. Turning the flags into the app's network kind (cellular, other, none) is
// the HTTP client's job, not the platform's.
#include <QString>

#include <optional>

namespace hc {

struct RouteFlags
{
    bool reachable = false;            // the host can be reached with the current configuration
    bool isWWAN = false;               // the route goes over the cellular (WWAN) network
    bool connectionRequired = false;   // a connection must be made first
    bool connectionOnDemand = false;   // the connection is made on demand
    bool connectionOnTraffic = false;  // the connection is made when traffic flows
    bool interventionRequired = false; // the user must act (a password, a switch) first

    bool operator==(const RouteFlags&) const = default;
};

// Contract: routeFlags() answers std::nullopt when the flags cannot be read. It never blocks for
// long (no name lookup on the calling thread) and is safe to call from any thread.
class Reachability
{
public:
    virtual ~Reachability() = default;
    virtual std::optional<RouteFlags> routeFlags(const QString& host) const = 0;
};

} // namespace hc
