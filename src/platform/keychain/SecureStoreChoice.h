#pragma once
// The choice of the secure store at start, made once by the app's entry point (for
// DesktopPlatform::install()): the platform keychain when a keychain service answers
// (KeychainSecureStore::probe()), else the file "secure-store.json" in the data folder
// (FileSecureStore, mode 0600). The choice is logged once, on category lcPlatform:
//   "secure store: the platform keychain (service <service>)"
//   "secure store: the file <path> (no keychain: <why>)"
//
// With the keychain chosen, secrets left in the file by a run without a keychain are moved into
// the keychain and the file is removed, so no copy stays behind; when one of them cannot be
// moved, this run keeps the file store and the file as it is (logged).
#include "platform/SecureStore.h"

#include <QString>

#include <memory>

namespace hc {

// The keychain service name of a data folder: "homecare:" and the folder's absolute path.
QString keychainServiceFor(const QString& dataDirectory);

// The secure store for the data folder dataDirectory (which exists). A keychain call that takes
// longer than KeychainSecureStore::kDefaultTimeout counts as the keychain not answering.
std::shared_ptr<SecureStore> chooseSecureStore(const QString& dataDirectory);

} // namespace hc
