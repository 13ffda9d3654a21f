#pragma once
// Model names for hardware model identifiers.
#include <QString>

namespace hc::UIDeviceHardware {

// The hardware model identifier of this device ("hw.machine"), from the platform's device source.
QString platform();

// The model name for a hardware model identifier by the fixed table (exact, case-sensitive
// comparison); an identifier not in the table is returned unchanged ("iPhone14,2" -> "iPhone14,2").
QString platformString(const QString& identifier);

// platformString(platform()).
QString platformString();

} // namespace hc::UIDeviceHardware
