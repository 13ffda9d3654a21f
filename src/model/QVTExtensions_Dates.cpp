// Date texts: compact, dotted and dashed forms in local time with the calendar year.
#include "model/QVTExtensions.h"

#include <QLocale>
#include <QTimeZone>

namespace {

constexpr int kMinYear = 1;
constexpr int kMaxYear = 9999;

// "yyyy<sep>MM<sep>dd" with ASCII digits; the date must lie in the years 1-9999.
QString formatDay(const QDate& day, const char* separator)
{
    if (!day.isValid() || day.year() < kMinYear || day.year() > kMaxYear)
        return QString();
    return QString::asprintf("%04d%s%02d%s%02d", day.year(), separator, day.month(), separator, day.day());
}

QString formatLocalDay(const QDateTime& date, const char* separator)
{
    if (!date.isValid())
        return QString();
    return formatDay(date.toLocalTime().date(), separator);
}

int twoDigits(QStringView text, qsizetype at)
{
    return (text[at].unicode() - '0') * 10 + (text[at + 1].unicode() - '0');
}

bool isDateDigit(QChar c)
{
    return c >= QLatin1Char('0') && c <= QLatin1Char('9');
}

// Strict "yyyy.MM.dd" (ASCII digits, exactly ten characters) naming a real day.
std::optional<QDate> parseDottedDate(const QString& text)
{
    if (text.size() != 10 || text[4] != QLatin1Char('.') || text[7] != QLatin1Char('.'))
        return std::nullopt;
    for (qsizetype i : {0, 1, 2, 3, 5, 6, 8, 9}) {
        if (!isDateDigit(text[i]))
            return std::nullopt;
    }
    const int year = twoDigits(text, 0) * 100 + twoDigits(text, 2);
    const QDate day(year, twoDigits(text, 5), twoDigits(text, 8));
    if (!day.isValid() || year < kMinYear)
        return std::nullopt;
    return day;
}

} // namespace

QString QVTExtensions::currentTimeString(const QVTClock& clock)
{
    const QDateTime now = clock.now().toLocalTime();
    const QString day = formatDay(now.date(), "");
    if (day.isEmpty())
        return QString();
    const QTime time = now.time();
    return day + QString::asprintf("%02d%02d%02d", time.hour(), time.minute(), time.second());
}

QString QVTExtensions::todayString(const QVTClock& clock)
{
    return formatLocalDay(clock.now(), "");
}

QString QVTExtensions::stringFromDate(const QDateTime& date)
{
    return formatLocalDay(date, "");
}

QString QVTExtensions::stringFromDateContainsDot(const QDateTime& date)
{
    return formatLocalDay(date, ".");
}

QString QVTExtensions::stringFromDateContainsDash(const QDateTime& date)
{
    return formatLocalDay(date, "-");
}

QString QVTExtensions::stringFromDate(const QDateTime& date, const QString& format)
{
    if (!date.isValid())
        return QString();
    return QLocale().toString(date.toLocalTime(), format);
}

QString QVTExtensions::stringFromTodayDate(const QVTClock& clock)
{
    return formatLocalDay(clock.now(), ".");
}

std::optional<QString> QVTExtensions::stringDate(const QString& dottedDate, qint64 fromPastDays)
{
    const std::optional<QDate> day = parseDottedDate(dottedDate);
    // Years 1-9999 span fewer than 3,700,000 days; a larger offset cannot land in them (and must
    // not reach QDate::addDays, whose Julian-day sum would overflow).
    constexpr qint64 kMaxOffset = 3'700'000;
    if (!day || fromPastDays > kMaxOffset || fromPastDays < -kMaxOffset)
        return std::nullopt;
    // Calendar days, so that a day of 23 or 25 hours (daylight saving) cannot shift the result.
    const QString result = formatDay(day->addDays(fromPastDays), ".");
    if (result.isEmpty())
        return std::nullopt;
    return result;
}

std::optional<QDateTime> QVTExtensions::dateFromStringContainsDot(const QString& dottedDate)
{
    const std::optional<QDate> day = parseDottedDate(dottedDate);
    if (!day)
        return std::nullopt;
    // The first instant of the local day (where midnight falls in a daylight-saving gap, the
    // first valid time after it).
    const QDateTime start = day->startOfDay(Qt::LocalTime);
    if (!start.isValid())
        return std::nullopt;
    return start;
}
