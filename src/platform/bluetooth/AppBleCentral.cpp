#include "platform/bluetooth/AppBleCentral.h"

#include "platform/ProfileBleCentral.h"
#include "platform/bluetooth/QtBleCentral.h"

namespace hc {

AppBleCentralChoice chooseAppBleCentral(const QString& deviceProfilePath)
{
    if (QtBleCentralFactory::adapterPresent())
        return {std::make_shared<QtBleCentralFactory>(), QStringLiteral("Bluetooth adapter"), {}};
    ProfileBleCentralFactory::LoadResult profile = ProfileBleCentralFactory::fromProfile(deviceProfilePath);
    if (!profile.factory)
        return {nullptr, {}, profile.error};
    return {profile.factory, QStringLiteral("device profile"), {}};
}

} // namespace hc
