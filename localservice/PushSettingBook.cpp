/*
 * Answers the read and write push-setting work codes for each login ID, keeping each login's "Y"
 * or "N" in a hash behind a mutex. answer takes the login ID from the header, then reads through
 * value or stores through setValue; each of those takes the lock on its own.
 */
#include "localservice/PushSettingBook.h"

#include <QMutexLocker>

namespace hc::localservice {

namespace {
const QString kPushSettingOk = QStringLiteral("00");
const QString kOkMessage = QStringLiteral("정상 처리되었습니다.");
} // namespace

std::optional<PushSettingAnswer> PushSettingBook::answer(const QString& workCode, const QString& header,
                                                         const QString& data)
{
    if (workCode != kReadWorkCode && workCode != kWriteWorkCode)
        return std::nullopt;
    // The login ID is the fifth '^' header field (index 4), trimmed; a shorter header gives "",
    // which keeps a value of its own.
    const QString loginId = header.section(u'^', 4, 4).trimmed();
    if (workCode == kReadWorkCode) {
        const QString kept = value(loginId);
        return PushSettingAnswer{kPushSettingOk, kOkMessage, kept + u'^',
                                 QStringLiteral("push setting %1").arg(kept)};
    }
    // Only these two exact texts pass; "y^" or "Y" gets "99" and leaves the kept value unchanged.
    if (data != QLatin1String("Y^") && data != QLatin1String("N^"))
        return PushSettingAnswer{QStringLiteral("99"), QStringLiteral("알림 설정 값이 올바르지 않습니다."),
                                 QString(), QStringLiteral("push setting refused: not \"Y^\" or \"N^\"")};
    // left(1) stores just the letter.
    setValue(loginId, data.left(1));
    return PushSettingAnswer{kPushSettingOk, kOkMessage, QString(),
                             QStringLiteral("push setting now %1").arg(data.left(1))};
}

QString PushSettingBook::value(const QString& loginId) const
{
    QMutexLocker lock(&m_mutex);
    // A login ID never set reads as "Y" and is not inserted.
    return m_values.value(loginId, QStringLiteral("Y"));
}

void PushSettingBook::setValue(const QString& loginId, const QString& value)
{
    QMutexLocker lock(&m_mutex);
    m_values.insert(loginId, value);
}

} // namespace hc::localservice
