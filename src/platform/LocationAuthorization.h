#pragma once
// The app's authorization to use the phone's location, as the platform reports it. The app never
// asks for the location itself here; screens only check whether the user denied it.
//
// Contract: authorizationStatus() is cheap, never fails and is safe to call from any thread.
#include <QString>

namespace hc {

enum class LocationAuthorizationStatus {
    NotDetermined, // the user has not been asked yet
    Restricted,    // the device does not let the app use the location (parental controls, ...)
    Denied,        // the user refused, or switched the location services off
    Authorized,    // the app may use the location
};

// "notDetermined", "restricted", "denied" or "authorized".
QString locationAuthorizationStatusName(LocationAuthorizationStatus status);

class LocationAuthorization
{
public:
    virtual ~LocationAuthorization() = default;
    virtual LocationAuthorizationStatus authorizationStatus() const = 0;
};

} // namespace hc
