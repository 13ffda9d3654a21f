#pragma once
// The device facts, filled once when the app state is made. Afterwards only `telecom` (server
// selection) and `deviceToken` (the push-token handler) change. A plain value record: the app
// state hands out copies and guards its own.
#include <QString>

#include <optional>

namespace hc {

class QVTDeviceInfo
{
public:
    // Carrier letter used for server selection and sent in the request header: "K", "S" or "L";
    // "K" when there is no (served) carrier.
    QString telecom;
    QString deviceName;                 // the platform's generic model text, e.g. "iPhone"
    QString model;                      // model name from platformString(), sent in the request header
    QString osVersion;                  // e.g. "13.5", sent in the request header
    QString osName;                     // "ios"
    QString uuid;                       // vendor identifier as a UUID text
    QString appName;                    // the app's display name
    std::optional<QString> deviceToken; // remote-notification token; may be absent
    QString appVersion;                 // the app's short version text, e.g. "2.1.5"
    QString regVersion;                 // nothing sets or reads it
};

} // namespace hc
