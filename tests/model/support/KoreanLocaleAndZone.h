#pragma once
// Pins the device locale to Korean (South Korea) and the local time zone to Asia/Seoul, so that
// grouping and local dates never depend on the machine running the tests.
#include <QByteArray>
#include <QLocale>

#include <time.h>

namespace testsupport {

inline void setLocalTimeZone(const QByteArray& zoneId)
{
    qputenv("TZ", zoneId);
    tzset();
}

inline void pinKoreanLocaleAndZone()
{
    setLocalTimeZone("Asia/Seoul");
    QLocale::setDefault(QLocale(QLocale::Korean, QLocale::SouthKorea));
}

} // namespace testsupport
