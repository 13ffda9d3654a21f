#pragma once
// Facts about the device, the app's identity and the mobile carrier, as the platform reports them.
#include <QSize>
#include <QString>

#include <optional>

namespace hc {

// The kind of network the device's route to the internet goes over.
enum class NetworkKind {
    Cellular, // the mobile carrier's data network
    WiFi,     // another route (Wi-Fi, tethering)
    None,     // no usable route
};

struct DeviceFacts
{
    QString hardwareModel;    // hardware model identifier ("hw.machine"), e.g. "iPhone9,3" or "x86_64"
    QString deviceName;       // the platform's generic model text, e.g. "iPhone"
    QString osVersion;        // operating-system version text, e.g. "13.5"
    QString vendorIdentifier; // vendor identifier as an upper-case UUID text without braces
    QString appDisplayName;   // the app's display name
    QString appShortVersion;  // the app's short version text, e.g. "2.1.5"
    QString bundleIdentifier; // the app's bundle identifier (one configured app identity)
    std::optional<QString> carrierName;              // the SIM provider's name; nullopt when there is none
    QSize mainScreenSize;                            // the main screen's size in points
    NetworkKind networkKind = NetworkKind::Cellular; // what the desktop reachability layer reports
};

// Contract: facts() is cheap, never fails and is safe to call from any thread; the values stay the
// same for the life of the source.
class DeviceSource
{
public:
    virtual ~DeviceSource() = default;
    virtual DeviceFacts facts() const = 0;
};

} // namespace hc
