/*
 * Runs the factory once under std::call_once and sends every secret call to the store it made.
 * With no store, reads give nullopt and writes give false.
 */
#include "platform/DeferredSecureStore.h"

namespace hc {

DeferredSecureStore::DeferredSecureStore(Factory factory) : m_factory(std::move(factory)) {}

std::shared_ptr<SecureStore> DeferredSecureStore::resolve() const
{
    std::call_once(m_once, [this] {
        // The factory is moved out and cleared, so whatever it captured is freed after its one
        // run.
        Factory factory = std::move(m_factory);
        m_factory = nullptr;
        m_store = factory ? factory() : nullptr;
        // m_resolved is set under the mutex, so isResolved() can read it without going through
        // call_once.
        const std::lock_guard<std::mutex> lock(m_mutex);
        m_resolved = true;
    });
    return m_store;
}

bool DeferredSecureStore::isResolved() const
{
    const std::lock_guard<std::mutex> lock(m_mutex);
    return m_resolved;
}

std::optional<QString> DeferredSecureStore::secret(const QString& key) const
{
    const std::shared_ptr<SecureStore> store = resolve();
    return store ? store->secret(key) : std::nullopt;
}

bool DeferredSecureStore::setSecret(const QString& key, const QString& value)
{
    const std::shared_ptr<SecureStore> store = resolve();
    return store && store->setSecret(key, value);
}

bool DeferredSecureStore::removeSecret(const QString& key)
{
    const std::shared_ptr<SecureStore> store = resolve();
    return store && store->removeSecret(key);
}

} // namespace hc
