// The keychain module's entries (KeychainModule.h).
#include "platform/PlatformModule.h"
#include "platform/keychain/KeychainModule.h"
#include "platform/keychain/KeychainSecureStore.h"

// Exports the keychain module's version and its entry, which returns one static table whose
// makeStore builds a KeychainSecureStore under the given service name with the default timeout.
HC_DEFINE_MODULE_VERSION()

extern "C" Q_DECL_EXPORT const hc::KeychainModuleApi* hc_keychain_module()
{
    static const hc::KeychainModuleApi api{
        [](const QString& service) -> std::shared_ptr<hc::KeychainStore> {
            return std::make_shared<hc::KeychainSecureStore>(service);
        },
    };
    return &api;
}
