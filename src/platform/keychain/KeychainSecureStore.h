#pragma once
// Secure store in the platform keychain, through QtKeychain (on this desktop: the Secret Service
// over the D-Bus session bus, such as gnome-keyring). Each secret is one keychain entry under the
// store's service name, with the secret's key as the entry's key, so that two data folders (each
// with its own service name) never share a session.
//
// QtKeychain's jobs are asynchronous and all of a process's jobs must start on one thread that
// runs an event loop. They therefore run on one keychain thread of the process, made on first use
// and stopped when the application object is destroyed; each call here waits for its job on the
// calling thread, at most `timeout`. A keychain that has not answered by then counts as a failure
// of that call (the job is left to finish on its own), so no call hangs.
//
// Contract: SecureStore's. An entry the keychain reports as absent reads as std::nullopt; an entry
// it cannot read (locked, access refused, no answer) reads as std::nullopt as well and is logged,
// so the caller makes the secret again. Values are cached once read or written, so each entry is
// read from the keychain at most once. Safe to call from any thread, the main thread included (it
// then blocks for the keychain's answer, as a file store blocks for the disk). Secret values are
// never logged. Needs a QCoreApplication for as long as it is used.
//
// Part of the keychain module (KeychainModule.h), so that the app does not link QtKeychain.
#include "platform/keychain/KeychainModule.h"

#include <QHash>
#include <QMutex>

#include <chrono>

namespace hc {

class KeychainSecureStore : public KeychainStore
{
public:
    static constexpr std::chrono::milliseconds kDefaultTimeout{10000};

    explicit KeychainSecureStore(QString service, std::chrono::milliseconds timeout = kDefaultTimeout);

    // Whether a keychain service answers and keeps secrets: writes a probe entry, reads it back and
    // removes it. False (error receives why) when any step fails or times out.
    bool probe(QString* error = nullptr) override;

    std::optional<QString> secret(const QString& key) const override;
    bool setSecret(const QString& key, const QString& value) override;
    bool removeSecret(const QString& key) override;

    QString service() const override { return m_service; }

private:
    const QString m_service;
    const std::chrono::milliseconds m_timeout;
    mutable QMutex m_mutex; // serialises the calls and guards the cache
    mutable QHash<QString, std::optional<QString>> m_cache;
};

} // namespace hc
