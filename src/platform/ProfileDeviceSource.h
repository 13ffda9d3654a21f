#pragma once
// Desktop device source: the device facts come from a small JSON device profile, each member
// optional, with these defaults:
//
//   "hardwareModel"    "x86_64"            (maps to the model name "Simulator")
//   "deviceName"       "iPhone"
//   "osVersion"        "13.5"
//   "vendorIdentifier" generated once (random UUID) and kept in "<data folder>/vendor-identifier",
//                      so it stays the same across runs
//   "appDisplayName"   "HomeCare"
//   "appShortVersion"  "2.1.5"
//   "bundleIdentifier" "local.homecare.app"
//   "carrierName"      none (null or absent: no SIM provider, which selects the fallback address)
//   "screenWidth"      375, "screenHeight" 667: the main screen in points, which is the app
//                      window's size; each a whole number from kMinScreenSide to kMaxScreenSide
//                      (every phone and tablet, upright or sideways, fits; a larger window would
//                      only cost memory)
//   "beacons"          the advertisements of the desktop BLE central; checked and read by
//                      ProfileBleCentralFactory (ProfileBleCentral.h), ignored here
//   "nfcTags"          the tag UIDs of the desktop NFC reader; checked and read by
//                      ProfileNfcReader (ProfileNfcReader.h), ignored here
//   "qrImages"         the QR image files of the desktop QR scanner; checked and read by
//                      ProfileQrScanner (platform/ui/qrscanner), ignored here
//   "networkKind"      "cellular" ("wifi" or "none": the route the desktop reachability layer
//                      reports; every request to the service needs "cellular")
//
// A missing profile file means all defaults. A profile that is not a JSON object, has an unknown
// member, a member of the wrong type or value (a screen side out of its range included), a vendor identifier
// that is not a UUID, or a damaged vendor-identifier file is a configuration error: load() returns no source
// and says why.
#include "platform/DeviceSource.h"

#include <QJsonObject>

#include <memory>
#include <optional>

namespace hc {

// The device profile file's JSON object, for the readers of its members: empty when the file does
// not exist; none, with *error set ("cannot read the device profile <path>: ..." or "the device
// profile <path> is not a JSON object"), when it cannot be read or is not a JSON object.
std::optional<QJsonObject> readDeviceProfile(const QString& profilePath, QString* error);

class ProfileDeviceSource : public DeviceSource
{
public:
    struct LoadResult
    {
        std::shared_ptr<ProfileDeviceSource> source; // null on error
        QString error;
    };

    // profilePath: the device profile (may not exist). dataDir: where the generated vendor identifier
    // is kept; it must exist.
    static LoadResult load(const QString& profilePath, const QString& dataDir);

    static constexpr int kMinScreenSide = 200;
    static constexpr int kMaxScreenSide = 2000;

    explicit ProfileDeviceSource(DeviceFacts facts) : m_facts(std::move(facts)) {}
    DeviceFacts facts() const override { return m_facts; }

private:
    const DeviceFacts m_facts;
};

} // namespace hc
