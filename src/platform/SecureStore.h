#pragma once
// Storage for secrets (the end-to-end session key text and any other secret), kept apart from the
// general settings so that no secret lands in the settings file.
//
// Contract: an absent key reads as std::nullopt, an empty text reads back as "". setSecret() and
// removeSecret() persist before they return and return false when that failed (the previous state
// is kept). Safe to call from any thread. Implementations never log secret values.
#include <QString>

#include <optional>

namespace hc {

class SecureStore
{
public:
    virtual ~SecureStore() = default;

    virtual std::optional<QString> secret(const QString& key) const = 0;
    virtual bool setSecret(const QString& key, const QString& value) = 0;
    virtual bool removeSecret(const QString& key) = 0;
};

} // namespace hc
