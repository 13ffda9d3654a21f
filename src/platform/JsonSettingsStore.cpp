/*
 * Keeps one JSON object in memory, filled once by load() from the constructor and persisted
 * through writeLocked(). Each setter takes the mutex, copies the current object, changes the copy
 * and hands it to writeLocked(). writeLocked() writes the file first and replaces m_values only
 * when the write succeeds. load() decides m_writable once, and when it is false every later write
 * is refused.
 */
#include "platform/JsonSettingsStore.h"

#include "platform/Log.h"
#include "platform/PrivateFile.h"
#include "platform/TrustedFile.h"

#include <QDateTime>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QMutexLocker>

namespace hc {

JsonSettingsStore::JsonSettingsStore(QString filePath) : m_filePath(std::move(filePath))
{
    // Runs without the mutex: no other thread can reach the object before the constructor returns.
    load();
}

void JsonSettingsStore::load()
{
    const TrustedFileRead file = readTrustedFile(m_filePath);
    // No file yet: the store starts empty and writable, and the first change creates the file.
    if (file.missing)
        return;
    if (file.untrusted) {
        m_untrusted = QStringLiteral("the settings file ") + untrustedFileText(m_filePath, file.error);
        qCCritical(lcPlatform).noquote() << m_untrusted;
        m_writable = false;
        return;
    }
    if (!file.content) {
        qCCritical(lcPlatform) << "settings file cannot be read, refusing to overwrite it:" << m_filePath
                               << file.error;
        m_writable = false;
        return;
    }
    QJsonParseError parseError;
    const QJsonDocument doc = QJsonDocument::fromJson(*file.content, &parseError);
    if (parseError.error == QJsonParseError::NoError && doc.isObject()) {
        m_values = doc.object();
        return;
    }
    const QString aside = m_filePath + QStringLiteral(".corrupt-") +
                          QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyyyMMddTHHmmsszzz"));
    if (QFile::rename(m_filePath, aside)) {
        qCCritical(lcPlatform) << "settings file is not a JSON object; moved aside to" << aside
                               << "and starting empty:" << parseError.errorString();
    } else {
        qCCritical(lcPlatform) << "settings file is not a JSON object and cannot be moved aside; refusing to"
                               << "overwrite it:" << m_filePath;
        m_writable = false;
    }
}

// The caller holds m_mutex. values is the whole next object, so a failed write leaves m_values as
// it was.
bool JsonSettingsStore::writeLocked(const QJsonObject& values)
{
    if (!m_writable) {
        qCWarning(lcPlatform) << "settings not written: the settings file is kept as found" << m_filePath;
        return false;
    }
    QString error;
    if (!writePrivateFileAtomically(m_filePath, QJsonDocument(values).toJson(QJsonDocument::Indented),
                                    &error)) {
        qCWarning(lcPlatform).noquote() << "settings not written:" << error;
        return false;
    }
    m_values = values;
    return true;
}

std::optional<QString> JsonSettingsStore::text(const QString& key) const
{
    QMutexLocker lock(&m_mutex);
    const QJsonValue value = m_values.value(key);
    if (!value.isString())
        return std::nullopt;
    QString text = value.toString();
    return text.isNull() ? QStringLiteral("") : text; // "" for an empty text, never a null QString
}

std::optional<QStringList> JsonSettingsStore::textList(const QString& key) const
{
    QMutexLocker lock(&m_mutex);
    const QJsonValue value = m_values.value(key);
    if (!value.isArray())
        return std::nullopt;
    QStringList list;
    const QJsonArray array = value.toArray();
    list.reserve(array.size());
    for (const QJsonValue& entry : array) {
        // One non-string entry makes the whole list unreadable; it is not skipped.
        if (!entry.isString())
            return std::nullopt;
        const QString text = entry.toString();
        list.append(text.isNull() ? QStringLiteral("") : text);
    }
    return list;
}

bool JsonSettingsStore::contains(const QString& key) const
{
    QMutexLocker lock(&m_mutex);
    return m_values.contains(key);
}

bool JsonSettingsStore::setText(const QString& key, const QString& value)
{
    QMutexLocker lock(&m_mutex);
    QJsonObject next = m_values;
    // Stored as "", matching what text() returns for an empty text.
    next.insert(key, value.isNull() ? QStringLiteral("") : value);
    return writeLocked(next);
}

bool JsonSettingsStore::setTextList(const QString& key, const QStringList& value)
{
    QMutexLocker lock(&m_mutex);
    QJsonObject next = m_values;
    next.insert(key, QJsonArray::fromStringList(value));
    return writeLocked(next);
}

bool JsonSettingsStore::remove(const QString& key)
{
    QMutexLocker lock(&m_mutex);
    QJsonObject next = m_values;
    // Removing an absent key still rewrites the file, and it fails when the store is not writable.
    next.remove(key);
    return writeLocked(next);
}

} // namespace hc
