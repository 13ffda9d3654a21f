#pragma once
// In-memory settings store for tests. Follows the SettingsStore contract; failWrites(true) makes
// every write fail and keep the state.
#include "platform/SettingsStore.h"

#include <QHash>
#include <QMutex>

#include <variant>

namespace hc::fake {

class FakeSettingsStore : public SettingsStore
{
public:
    std::optional<QString> text(const QString& key) const override;
    std::optional<QStringList> textList(const QString& key) const override;
    bool contains(const QString& key) const override;

    bool setText(const QString& key, const QString& value) override;
    bool setTextList(const QString& key, const QStringList& value) override;
    bool remove(const QString& key) override;

    void failWrites(bool fail);
    int writeCount() const; // successful setText/setTextList/remove calls

private:
    mutable QMutex m_mutex;
    QHash<QString, std::variant<QString, QStringList>> m_values;
    bool m_failWrites = false;
    int m_writes = 0;
};

} // namespace hc::fake
