/*
 * Picks, once and on first use, the BLE central factory that serves the app, and forwards every
 * create() and description() to it. choice() starts from the device-profile factory and switches
 * to the Bluetooth module's adapter centrals only when the module loads and reports an adapter.
 */
#include "platform/bluetooth/AppBleCentral.h"

#include "platform/Log.h"
#include "platform/ProfileBleCentral.h"

namespace hc {

AppBleCentralFactory::AppBleCentralFactory(std::shared_ptr<BleCentralFactory> profile, QString moduleFolder)
    : m_profile(std::move(profile)),
      m_module(std::move(moduleFolder), kBluetoothModuleFile, kBluetoothModuleEntry)
{
}

const AppBleCentralFactory::Choice& AppBleCentralFactory::choice()
{
    // std::call_once runs this at most once, even when threads race; concurrent callers wait until
    // it ends and then read m_choice without a lock.
    std::call_once(m_once, [this] {
        m_choice = {m_profile, QStringLiteral("device profile")};
        const BluetoothModuleApi* module = m_module.api();
        if (!module) {
            qCWarning(lcPlatform).noquote()
                << QStringLiteral("Bluetooth: %1; beacons come from the device profile")
                       .arg(m_module.error());
            return;
        }
        // A module that loads but finds no adapter keeps the device profile, yet the chosen source
        // is still logged.
        if (module->adapterPresent())
            m_choice = {module->adapterCentrals(), QStringLiteral("Bluetooth adapter")};
        qCInfo(lcPlatform).noquote() << "beacons come from the" << m_choice.description;
    });
    return m_choice;
}

std::unique_ptr<BleCentral> AppBleCentralFactory::create(BleCentralDelegate& delegate,
                                                         std::shared_ptr<SerialQueue> queue)
{
    return choice().factory->create(delegate, std::move(queue));
}

QString AppBleCentralFactory::description()
{
    return choice().description;
}

AppBleCentralChoice chooseAppBleCentral(const QString& deviceProfilePath, const QString& moduleFolder)
{
    // A damaged "beacons" member fails here at once, before the module is ever loaded.
    ProfileBleCentralFactory::LoadResult profile = ProfileBleCentralFactory::fromProfile(deviceProfilePath);
    if (!profile.factory)
        return {nullptr, profile.error};
    return {std::make_shared<AppBleCentralFactory>(profile.factory, moduleFolder), {}};
}

} // namespace hc
