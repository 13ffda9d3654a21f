#pragma once
// The choice of the secure store, made once (for DesktopPlatform::install()): the platform keychain
// when a keychain service answers (KeychainStore::probe(), in the keychain module, see
// KeychainModule.h), else the file "secure-store.json" in the data folder (FileSecureStore, mode
// 0600). The module is loaded by the choice. The choice is logged once, on category lcPlatform:
//   "secure store: the platform keychain (service <service>)"
//   "secure store: the file <path> (no keychain: <why>)"
// where <why> is also why the keychain module could not be loaded; a quiet choice
// (SecureStoreChoiceLog::Quiet) logs neither line, only what went wrong with it.
//
// With the keychain chosen, secrets left in the file by a run without a keychain are moved into
// the keychain and the file is removed, so no copy stays behind; when one of them cannot be
// moved, this run keeps the file store and the file as it is (logged).
#include "platform/keychain/KeychainModule.h"

#include <QString>

#include <functional>
#include <memory>

namespace hc {

// The keychain service name of a data folder: "homecare:" and the folder's absolute path.
QString keychainServiceFor(const QString& dataDirectory);

// Where keychain stores come from: make (null when there are none) and, without it, why.
struct KeychainSource
{
    std::function<std::shared_ptr<KeychainStore>(const QString& service)> make;
    QString unavailable;
};

// The keychain module in moduleFolder (as for moduleFolders()), loaded now, once per process for
// the app's own folder. A keychain call that takes longer than KeychainSecureStore::kDefaultTimeout
// counts as the keychain not answering.
KeychainSource keychainModule(const QString& moduleFolder = QString());

// Whether the choice is logged: Announced for a run that keeps its session key in the store (the
// app, --once); Quiet for the console tools, which scripts/run.sh runs one after another before
// the app, so that its output names the choice once.
enum class SecureStoreChoiceLog { Announced, Quiet };

// The secure store for the data folder dataDirectory (which exists), with the keychain module.
std::shared_ptr<SecureStore> chooseSecureStore(const QString& dataDirectory,
                                               SecureStoreChoiceLog log = SecureStoreChoiceLog::Announced);
// The same with the keychain stores of `keychain`.
std::shared_ptr<SecureStore>
chooseSecureStoreWith(const QString& dataDirectory, const KeychainSource& keychain,
                      SecureStoreChoiceLog log = SecureStoreChoiceLog::Announced);

} // namespace hc
