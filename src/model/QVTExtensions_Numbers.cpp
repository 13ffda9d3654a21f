// Number texts: thousands grouping in the device locale and byte counts in megabytes.
#include "model/QVTExtensions.h"

#include <QLocale>
#include <QMetaType>

#include <cmath>
#include <cstdio>
#include <limits>
#include <locale.h>
#include <stdlib.h>

namespace {

constexpr qint64 kInt64Max = std::numeric_limits<qint64>::max();
constexpr qint64 kInt64Min = std::numeric_limits<qint64>::min();

bool isNumberDigit(QChar c)
{
    return c >= QLatin1Char('0') && c <= QLatin1Char('9');
}

qsizetype skipLeadingSpace(const QString& text)
{
    qsizetype i = 0;
    while (i < text.size() && text[i].isSpace())
        ++i;
    return i;
}

// Like "longLongValue": leading white space, an optional sign, then the leading decimal digits;
// saturates at the 64-bit limits; 0 when no digit follows.
qint64 leadingInteger(const QString& text)
{
    qsizetype i = skipLeadingSpace(text);
    bool negative = false;
    if (i < text.size() && (text[i] == QLatin1Char('+') || text[i] == QLatin1Char('-'))) {
        negative = text[i] == QLatin1Char('-');
        ++i;
    }
    qint64 value = 0;
    for (; i < text.size() && isNumberDigit(text[i]); ++i) {
        const int digit = text[i].unicode() - '0';
        if (!negative) {
            if (value > (kInt64Max - digit) / 10)
                return kInt64Max;
            value = value * 10 + digit;
        } else {
            if (value < (kInt64Min + digit) / 10)
                return kInt64Min;
            value = value * 10 - digit;
        }
    }
    return value;
}

// Like "doubleValue": leading white space, then the longest leading decimal real number
// ([sign] digits [. digits] [exponent]); 0 when there is none; +-HUGE_VAL on overflow.
double leadingReal(const QString& text)
{
    const qsizetype begin = skipLeadingSpace(text);
    qsizetype i = begin;
    auto digitsFrom = [&](qsizetype at) {
        qsizetype end = at;
        while (end < text.size() && isNumberDigit(text[end]))
            ++end;
        return end - at;
    };
    if (i < text.size() && (text[i] == QLatin1Char('+') || text[i] == QLatin1Char('-')))
        ++i;
    const qsizetype intDigits = digitsFrom(i);
    i += intDigits;
    qsizetype fracDigits = 0;
    if (i < text.size() && text[i] == QLatin1Char('.')) {
        fracDigits = digitsFrom(i + 1);
        if (intDigits > 0 || fracDigits > 0)
            i += 1 + fracDigits;
    }
    if (intDigits == 0 && fracDigits == 0)
        return 0.0;
    if (i < text.size() && (text[i] == QLatin1Char('e') || text[i] == QLatin1Char('E'))) {
        qsizetype e = i + 1;
        if (e < text.size() && (text[e] == QLatin1Char('+') || text[e] == QLatin1Char('-')))
            ++e;
        const qsizetype expDigits = digitsFrom(e);
        if (expDigits > 0)
            i = e + expDigits;
    }
    // The matched part is plain ASCII; read it in the C locale whatever the process locale is.
    const QByteArray number = text.mid(begin, i - begin).toLatin1();
    static const locale_t cLocale = newlocale(LC_ALL_MASK, "C", locale_t(nullptr));
    return strtod_l(number.constData(), nullptr, cLocale);
}

qint64 truncateToInt64(double value)
{
    if (std::isnan(value))
        return 0;
    // 2^63 is exactly representable; anything at or beyond it saturates.
    constexpr double kLimit = 9223372036854775808.0;
    if (value >= kLimit)
        return kInt64Max;
    if (value < -kLimit)
        return kInt64Min;
    return static_cast<qint64>(value); // truncates toward zero
}

qint64 wholeNumberValue(const QVariant& object)
{
    switch (object.typeId()) {
    case QMetaType::QString:
    case QMetaType::QByteArray:
        return leadingInteger(object.toString());
    case QMetaType::Bool:
        return object.toBool() ? 1 : 0;
    case QMetaType::Int:
    case QMetaType::Long:
    case QMetaType::LongLong:
    case QMetaType::Short:
    case QMetaType::Char:
    case QMetaType::SChar:
        return object.toLongLong();
    case QMetaType::UInt:
    case QMetaType::ULong:
    case QMetaType::ULongLong:
    case QMetaType::UShort:
    case QMetaType::UChar: {
        const qulonglong value = object.toULongLong();
        return value > qulonglong(kInt64Max) ? kInt64Max : qint64(value);
    }
    case QMetaType::Double:
    case QMetaType::Float:
        return truncateToInt64(object.toDouble());
    default:
        return 0;
    }
}

} // namespace

QString QVTExtensions::commaStringWithFloat(double value)
{
    const QLocale locale;
    QString text = locale.toString(value, 'f', 3);
    if (!std::isfinite(value))
        return text;
    const QString point = locale.decimalPoint();
    const QString zero = locale.zeroDigit();
    const qsizetype pointAt = text.lastIndexOf(point);
    if (pointAt < 0)
        return text;
    while (text.endsWith(zero) && text.size() > pointAt + point.size())
        text.chop(zero.size());
    if (text.size() == pointAt + point.size())
        text.chop(point.size());
    return text;
}

QString QVTExtensions::commaStringWithObject(const QVariant& object)
{
    return QLocale().toString(wholeNumberValue(object));
}

QString QVTExtensions::convertByteToMegaByte(const QString& byteCountText)
{
    const double megaBytes = leadingReal(byteCountText) / 1048576.0;
    // C printf on purpose: it rounds exact halves to even ("2.5" -> "2"), as the app always has.
    const int length = std::snprintf(nullptr, 0, "%.f", megaBytes);
    if (length <= 0)
        return QString();
    QByteArray buffer(length + 1, '\0');
    std::snprintf(buffer.data(), buffer.size(), "%.f", megaBytes);
    buffer.truncate(length);
    return QString::fromLatin1(buffer);
}

QString QVTExtensions::megaByteStringAndContainsComma(const QString& byteCountText)
{
    return commaStringWithObject(convertByteToMegaByte(byteCountText));
}
