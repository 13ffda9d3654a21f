#pragma once
// The keychain module (libhc_keychain.so, see PlatformModule.h): the secure store in the platform
// keychain (KeychainSecureStore.h). Its entry kKeychainModuleEntry answers a KeychainModuleApi.
#include "platform/SecureStore.h"

#include <memory>

namespace hc {

// A secure store in a keychain that may not answer.
class KeychainStore : public SecureStore
{
public:
    // Whether a keychain service answers and keeps secrets; false (error receives why) otherwise.
    virtual bool probe(QString* error = nullptr) = 0;
    // The keychain service name its entries are kept under.
    virtual QString service() const = 0;
};

struct KeychainModuleApi
{
    // A store under the service name, each call waiting at most the store's default time.
    std::shared_ptr<KeychainStore> (*makeStore)(const QString& service);
};

inline constexpr const char* kKeychainModuleFile = "libhc_keychain.so";
inline constexpr const char* kKeychainModuleEntry = "hc_keychain_module";

} // namespace hc
