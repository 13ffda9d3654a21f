/*
 * Keeps text and text-list settings in one mutex-guarded hash of variants. A read of the wrong
 * kind answers as if the key were absent, although contains() still reports the key.
 */
#include "platform/fake/FakeSettingsStore.h"

#include <QMutexLocker>

namespace hc::fake {

std::optional<QString> FakeSettingsStore::text(const QString& key) const
{
    QMutexLocker lock(&m_mutex);
    const auto it = m_values.constFind(key);
    // Example: after setTextList("k", {"a"}), text("k") is nullopt while contains("k") is true.
    if (it == m_values.cend() || !std::holds_alternative<QString>(*it))
        return std::nullopt;
    return std::get<QString>(*it);
}

std::optional<QStringList> FakeSettingsStore::textList(const QString& key) const
{
    QMutexLocker lock(&m_mutex);
    const auto it = m_values.constFind(key);
    if (it == m_values.cend() || !std::holds_alternative<QStringList>(*it))
        return std::nullopt;
    return std::get<QStringList>(*it);
}

bool FakeSettingsStore::contains(const QString& key) const
{
    QMutexLocker lock(&m_mutex);
    return m_values.contains(key);
}

bool FakeSettingsStore::setText(const QString& key, const QString& value)
{
    QMutexLocker lock(&m_mutex);
    // A refused write leaves both the stored value and the write count unchanged.
    if (m_failWrites)
        return false;
    // An empty text is a value of its own: never store a null QString.
    m_values.insert(key, value.isNull() ? QStringLiteral("") : value);
    ++m_writes;
    return true;
}

bool FakeSettingsStore::setTextList(const QString& key, const QStringList& value)
{
    QMutexLocker lock(&m_mutex);
    if (m_failWrites)
        return false;
    // A list replaces a text under the same key and the reverse, so each key holds one kind at a
    // time.
    m_values.insert(key, value);
    ++m_writes;
    return true;
}

bool FakeSettingsStore::remove(const QString& key)
{
    QMutexLocker lock(&m_mutex);
    if (m_failWrites)
        return false;
    // Removing an absent key still succeeds and counts as a write.
    m_values.remove(key);
    ++m_writes;
    return true;
}

void FakeSettingsStore::failWrites(bool fail)
{
    QMutexLocker lock(&m_mutex);
    m_failWrites = fail;
}

int FakeSettingsStore::writeCount() const
{
    QMutexLocker lock(&m_mutex);
    return m_writes;
}

} // namespace hc::fake
