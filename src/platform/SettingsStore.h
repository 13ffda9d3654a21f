#pragma once
// The app's persisted key-value store: typed values (a text or a list of texts) under text keys.
//
// Contract for every implementation:
// - An absent key reads as std::nullopt; an empty text is a value of its own and reads back as "".
// - text() answers only for a stored text, textList() only for a stored list whose entries are all
//   texts; a value of the other type reads as std::nullopt. A one-element list stays a list.
// - Every setter and remove() writes the store to durable storage before it returns (no separate
//   "synchronize" step). They return false when that write failed; the stored state then stays as
//   it was before the call.
// - Safe to call from any thread.
#include <QString>
#include <QStringList>

#include <optional>

namespace hc {

class SettingsStore
{
public:
    virtual ~SettingsStore() = default;

    virtual std::optional<QString> text(const QString& key) const = 0;
    virtual std::optional<QStringList> textList(const QString& key) const = 0;
    virtual bool contains(const QString& key) const = 0;

    virtual bool setText(const QString& key, const QString& value) = 0;
    virtual bool setTextList(const QString& key, const QStringList& value) = 0;
    virtual bool remove(const QString& key) = 0;
};

} // namespace hc
