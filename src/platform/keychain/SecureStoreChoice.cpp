#include "platform/keychain/SecureStoreChoice.h"

#include "platform/FileSecureStore.h"
#include "platform/Log.h"
#include "platform/keychain/KeychainSecureStore.h"

#include <QDir>
#include <QFile>

namespace hc {
namespace {

const QString kSecureStoreFile = QStringLiteral("secure-store.json");

// Moves the file's secrets into the keychain and removes the file; false (nothing removed) when a
// secret could not be moved.
bool moveFileIntoKeychain(const QString& path, KeychainSecureStore& keychain)
{
    if (!QFile::exists(path))
        return true;
    FileSecureStore file(path); // an unreadable file is moved aside here
    const QStringList keys = file.keys();
    for (const QString& key : keys) {
        if (!keychain.setSecret(key, file.secret(key).value_or(QString()))) {
            qCWarning(lcPlatform).noquote()
                << QStringLiteral("secret %1 of %2 could not be moved into the keychain").arg(key, path);
            return false;
        }
    }
    if (!file.isWritable()) // kept as found: not ours to remove
        return true;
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
    return QStringLiteral("homecare:") + QDir(dataDirectory).absolutePath();
}

std::shared_ptr<SecureStore> chooseSecureStore(const QString& dataDirectory)
{
    const QString path = QDir(dataDirectory).filePath(kSecureStoreFile);
    auto keychain = std::make_shared<KeychainSecureStore>(keychainServiceFor(dataDirectory));
    QString why;
    if (!keychain->probe(&why)) {
        qCInfo(lcPlatform).noquote()
            << QStringLiteral("secure store: the file %1 (no keychain: %2)").arg(path, why);
        return std::make_shared<FileSecureStore>(path);
    }
    if (!moveFileIntoKeychain(path, *keychain)) {
        qCInfo(lcPlatform).noquote()
            << QStringLiteral("secure store: the file %1 (its secrets could not be moved into the keychain)")
                   .arg(path);
        return std::make_shared<FileSecureStore>(path);
    }
    qCInfo(lcPlatform).noquote()
        << QStringLiteral("secure store: the platform keychain (service %1)").arg(keychain->service());
    return keychain;
}

} // namespace hc
