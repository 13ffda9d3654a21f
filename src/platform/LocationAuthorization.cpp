/*
 * Maps each location authorization status to a fixed lower-camel-case name.
 */
#include "platform/LocationAuthorization.h"

namespace hc {

QString locationAuthorizationStatusName(LocationAuthorizationStatus status)
{
    switch (status) {
    case LocationAuthorizationStatus::NotDetermined:
        return QStringLiteral("notDetermined");
    case LocationAuthorizationStatus::Restricted:
        return QStringLiteral("restricted");
    case LocationAuthorizationStatus::Denied:
        return QStringLiteral("denied");
    case LocationAuthorizationStatus::Authorized:
        return QStringLiteral("authorized");
    }
    // A value outside the four enumerators, such as one cast from an int, falls back to
    // "notDetermined".
    return QStringLiteral("notDetermined");
}

} // namespace hc
