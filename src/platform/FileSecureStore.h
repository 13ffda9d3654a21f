#pragma once
// Desktop secure store: a JSON object of texts in a file readable only by its owner (mode 0600,
// created with that mode, written atomically; see PrivateFile.h), in the app's data folder.
//
// The file is read once when the store is made. A file that cannot be read or parsed is kept as
// found and the store refuses writes (it never overwrites secrets it could not read); a file whose
// mode allows access to others is reported with a warning and rewritten with mode 0600 by the next
// write. Secret values are never logged. Thread-safe (one mutex).
#include "platform/SecureStore.h"

#include <QJsonObject>
#include <QMutex>

namespace hc {

class FileSecureStore : public SecureStore
{
public:
    explicit FileSecureStore(QString filePath);

    std::optional<QString> secret(const QString& key) const override;
    bool setSecret(const QString& key, const QString& value) override;
    bool removeSecret(const QString& key) override;

    QString filePath() const { return m_filePath; }

private:
    void load();
    bool writeLocked(const QJsonObject& values);

    const QString m_filePath;
    mutable QMutex m_mutex;
    QJsonObject m_values;
    bool m_writable = true;
};

} // namespace hc
