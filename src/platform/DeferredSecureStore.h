#pragma once
// A secure store chosen on first need: the factory runs (once) at the first read or write, or when
// resolve() is called, whichever comes first; every call then goes to the store it made. So a
// choice that costs time (asking the platform keychain whether it answers) can wait until the app
// has shown its first screen, and still comes before any secret is read or written.
//
// A factory that returns null leaves a store that holds nothing and refuses every write. Safe to
// call from any thread (the factory runs on the thread of the first call).
#include "platform/SecureStore.h"

#include <functional>
#include <memory>
#include <mutex>

namespace hc {

class DeferredSecureStore : public SecureStore
{
public:
    using Factory = std::function<std::shared_ptr<SecureStore>()>;
    explicit DeferredSecureStore(Factory factory);

    // Makes the store now, when it is not made yet. Returns it (null when the factory gave none).
    std::shared_ptr<SecureStore> resolve() const;
    bool isResolved() const;

    std::optional<QString> secret(const QString& key) const override;
    bool setSecret(const QString& key, const QString& value) override;
    bool removeSecret(const QString& key) override;

private:
    mutable std::once_flag m_once;
    mutable Factory m_factory;
    mutable std::shared_ptr<SecureStore> m_store;
    mutable std::mutex m_mutex; // guards the resolved flag for isResolved()
    mutable bool m_resolved = false;
};

} // namespace hc
