/*
 * Picks the secure store for a data folder. chooseSecureStoreWith makes a keychain store under
 * keychainServiceFor(folder) and probes it. On success it moves any secrets from the folder's JSON
 * file into the keychain and then returns the keychain store. A missing module, a failed probe or
 * a failed move each fall back to a FileSecureStore on that file. keychainModule supplies either
 * the store maker from a loaded module or the reason the module could not be loaded.
 */
#include "platform/keychain/SecureStoreChoice.h"

#include "platform/FileSecureStore.h"
#include "platform/Log.h"
#include "platform/PlatformModule.h"

#include <QDir>
#include <QFile>

namespace hc {
namespace {

const QString kSecureStoreFile = QStringLiteral("secure-store.json");

// Moves the file's secrets into the keychain and removes the file; false (nothing removed) when a
// secret could not be moved.
bool moveFileIntoKeychain(const QString& path, KeychainStore& keychain)
{
    // No file means there is nothing to move, which counts as success.
    if (!QFile::exists(path))
        return true;
    FileSecureStore file(path); // an unreadable file is moved aside here
    const QStringList keys = file.keys();
    for (const QString& key : keys) {
        // A secret the file lists but cannot return is written as the empty string. The loop stops
        // at the first failed write; secrets already written stay in the keychain and the file is
        // left untouched.
        if (!keychain.setSecret(key, file.secret(key).value_or(QString()))) {
            qCWarning(lcPlatform).noquote()
                << QStringLiteral("secret %1 of %2 could not be moved into the keychain").arg(key, path);
            return false;
        }
    }
    // Still a success: the keychain is chosen and the file stays where it is.
    if (!file.isWritable()) // kept as found: not ours to remove
        return true;
    // Checked again because opening the file may have moved it aside, leaving nothing at path to
    // remove.
    if (QFile::exists(path) && !QFile::remove(path)) {
        qCWarning(lcPlatform).noquote()
            << QStringLiteral("%1 could not be removed after its secrets moved into the keychain").arg(path);
        return false;
    }
    if (!keys.isEmpty())
        qCInfo(lcPlatform).noquote()
            << QStringLiteral("%1 secret(s) of %2 moved into the keychain").arg(keys.size()).arg(path);
    return true;
}

} // namespace

QString keychainServiceFor(const QString& dataDirectory)
{
    // Example: a data folder given as "data" with working directory /srv/app gives
    // "homecare:/srv/app/data".
    return QStringLiteral("homecare:") + QDir(dataDirectory).absolutePath();
}

KeychainSource keychainModule(const QString& moduleFolder)
{
    // Made on the first call and kept for the rest of the process; a non-empty moduleFolder gets a
    // new slot on each call instead.
    static ModuleSlot<KeychainModuleApi> appModule(QString(), kKeychainModuleFile, kKeychainModuleEntry);
    std::unique_ptr<ModuleSlot<KeychainModuleApi>> other;
    if (!moduleFolder.isEmpty())
        other = std::make_unique<ModuleSlot<KeychainModuleApi>>(moduleFolder, kKeychainModuleFile,
                                                                kKeychainModuleEntry);
    const ModuleSlot<KeychainModuleApi>& module = other ? *other : appModule;
    // On success, the module's function pointer becomes make; otherwise make stays empty and
    // unavailable carries the slot's error.
    if (const KeychainModuleApi* api = module.api())
        return {api->makeStore, {}};
    return {nullptr, module.error()};
}

std::shared_ptr<SecureStore> chooseSecureStore(const QString& dataDirectory, SecureStoreChoiceLog log)
{
    return chooseSecureStoreWith(dataDirectory, keychainModule(), log);
}

std::shared_ptr<SecureStore> chooseSecureStoreWith(const QString& dataDirectory, const KeychainSource& source,
                                                   SecureStoreChoiceLog log)
{
    const bool announced = log == SecureStoreChoiceLog::Announced;
    const QString path = QDir(dataDirectory).filePath(kSecureStoreFile);
    // Starts as the module's failure, so a missing module is what the fallback line names; probe()
    // overwrites it with its own reason.
    QString why = source.unavailable;
    std::shared_ptr<KeychainStore> keychain =
        source.make ? source.make(keychainServiceFor(dataDirectory)) : nullptr;
    if (!keychain || !keychain->probe(&why)) {
        if (announced)
            qCInfo(lcPlatform).noquote()
                << QStringLiteral("secure store: the file %1 (no keychain: %2)").arg(path, why);
        return std::make_shared<FileSecureStore>(path);
    }
    // Logged even for a quiet choice, because this is something that went wrong.
    if (!moveFileIntoKeychain(path, *keychain)) {
        qCInfo(lcPlatform).noquote()
            << QStringLiteral("secure store: the file %1 (its secrets could not be moved into the keychain)")
                   .arg(path);
        return std::make_shared<FileSecureStore>(path);
    }
    if (announced)
        qCInfo(lcPlatform).noquote()
            << QStringLiteral("secure store: the platform keychain (service %1)").arg(keychain->service());
    return keychain;
}

} // namespace hc
