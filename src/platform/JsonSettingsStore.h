#pragma once
// Desktop settings store: one JSON object in a file; a text is a JSON string, a list of texts a JSON
// array of strings (so a one-element list stays a list and an empty text stays apart from an
// absent key). Values of other JSON types found in the file are kept as they are and read as
// neither a text nor a list.
//
// The file is read once when the store is made; every change rewrites it at once and atomically,
// readable by its owner only (writePrivateFileAtomically: a temporary file made with mode 0600,
// flushed to disk and renamed over the old one). A change whose write fails is not applied in
// memory either.
//
// A file that cannot be parsed is moved aside to "<file>.corrupt-<UTC time>" (logged as an error)
// and the store starts empty, so nothing is lost by the next write. When the file cannot be read
// or moved aside, the store refuses every write for its lifetime instead of overwriting it.
//
// A file that is not trusted (TrustedFile.h: not the user's own, or writable by others or by a
// group that holds other users, itself or where its link leads, or reached through a folder or
// link that others may change) is not read: the store starts empty, refuses every write and
// untrusted() says why (the desktop platform stops the start with it).
//
// Thread-safe: one mutex guards the values and the file.
#include "platform/SettingsStore.h"

#include <QJsonObject>
#include <QMutex>

namespace hc {

class JsonSettingsStore : public SettingsStore
{
public:
    // filePath: the settings file; its folder must exist (DesktopPlatform makes it).
    explicit JsonSettingsStore(QString filePath);

    std::optional<QString> text(const QString& key) const override;
    std::optional<QStringList> textList(const QString& key) const override;
    bool contains(const QString& key) const override;

    bool setText(const QString& key, const QString& value) override;
    bool setTextList(const QString& key, const QStringList& value) override;
    bool remove(const QString& key) override;

    QString filePath() const { return m_filePath; }
    // "" or why the file found was not read because it is not trusted, naming it.
    QString untrusted() const { return m_untrusted; }

private:
    void load();
    bool writeLocked(const QJsonObject& values);

    const QString m_filePath;
    mutable QMutex m_mutex;
    QJsonObject m_values;
    bool m_writable = true;
    QString m_untrusted;
};

} // namespace hc
