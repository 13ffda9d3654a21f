#pragma once
// The stand-in's side of the service-notice push setting, kept per login ID (request header field
// 4, as the accounts read it):
//   "96"  read: reply "00", D "<Y|N>^" (a user never set is "Y").
//   "97"  write: D must be exactly "Y^" or "N^"; reply "00" and the value is kept. Anything else:
//         "99" with a message saying what is wrong, and the kept value stays.
// Thread-safe.
#include <QHash>
#include <QMutex>
#include <QString>

#include <optional>

namespace hc::localservice {

struct PushSettingAnswer
{
    QString responseCode;
    QString message;
    QString data;
    QString note; // for the request log
};

class PushSettingBook
{
public:
    static inline const QString kReadWorkCode = QStringLiteral("96");
    static inline const QString kWriteWorkCode = QStringLiteral("97");

    // Empty for any other work code.
    std::optional<PushSettingAnswer> answer(const QString& workCode, const QString& header,
                                            const QString& data);

    // The value kept for a login ID ("Y" when never set).
    QString value(const QString& loginId) const;
    void setValue(const QString& loginId, const QString& value);

private:
    mutable QMutex m_mutex;
    QHash<QString, QString> m_values;
};

} // namespace hc::localservice
