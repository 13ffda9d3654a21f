#pragma once
// One logging category per area. Log lines that the system defines keep their exact text; secrets
// (PIN, certification number, birth date, session key or IV, signature data) are never logged:
// pass them through hc::maskSecret() first.
#include <QLoggingCategory>
#include <QString>

Q_DECLARE_LOGGING_CATEGORY(lcApp)
Q_DECLARE_LOGGING_CATEGORY(lcNet)
Q_DECLARE_LOGGING_CATEGORY(lcModel)
Q_DECLARE_LOGGING_CATEGORY(lcUi)
Q_DECLARE_LOGGING_CATEGORY(lcAccount)
Q_DECLARE_LOGGING_CATEGORY(lcVisit)
Q_DECLARE_LOGGING_CATEGORY(lcReport)
Q_DECLARE_LOGGING_CATEGORY(lcPush)
Q_DECLARE_LOGGING_CATEGORY(lcPlatform)

namespace hc {
// "****" for a non-empty secret, "" for an empty one: the length is not revealed either.
inline QString maskSecret(const QString& secret)
{
    return secret.isEmpty() ? QString() : QStringLiteral("****");
}
} // namespace hc
