#pragma once
// Shared text, date, number and input-check helpers. Every member is a stateless, reentrant static
// function; none of them keeps state between calls.
//
// Dates: every date text is written in the local time zone, with the calendar year (never a
// week-based year) and ASCII digits:
//   compact date-time "yyyyMMddHHmmss" (14), compact date "yyyyMMdd" (8),
//   dotted date "yyyy.MM.dd" (10), dashed date "yyyy-MM-dd" (10).
// Functions that read "now" take a QVTClock (the real clock by default).
#include "model/QVTClock.h"

#include <QColor>
#include <QDateTime>
#include <QList>
#include <QMap>
#include <QString>
#include <QVariant>

#include <optional>

// A text whose runs carry a font (system font, regular or bold, in points) and a colour.
// The runs cover the whole text without gaps or overlaps, in order; positions count UTF-16 units.
struct QVTHighlightedText
{
    struct Run
    {
        qsizetype start = 0;
        qsizetype length = 0;
        bool bold = false;
        int pointSize = 16;
        QColor color;
        bool operator==(const Run&) const = default;
    };
    QString text;
    QList<Run> runs;

    // Rich text for a label: every run a <span> with its weight, size and colour; the text itself
    // HTML-escaped, line breaks kept as <br>.
    QString toHtml() const;
};

class QVTExtensions
{
public:
    QVTExtensions() = delete;

    // ---- Date texts -------------------------------------------------------------------------
    // Now as compact date-time, e.g. "20191230235959".
    static QString currentTimeString(const QVTClock& clock = QVTClock::system());
    // Today as compact date, e.g. "20191230".
    static QString todayString(const QVTClock& clock = QVTClock::system());
    // The local day of `date` as compact date; "" for an invalid date.
    static QString stringFromDate(const QDateTime& date);
    // The local day of `date` as dotted date; "" for an invalid date.
    static QString stringFromDateContainsDot(const QDateTime& date);
    // The local day of `date` as dashed date; "" for an invalid date.
    static QString stringFromDateContainsDash(const QDateTime& date);
    // The local time of `date` in a Qt date-time pattern ("yyyy" is the calendar year), names of
    // months and days in the device locale; "" for an invalid date.
    static QString stringFromDate(const QDateTime& date, const QString& format);
    // Today as dotted date.
    static QString stringFromTodayDate(const QVTClock& clock = QVTClock::system());
    // The dotted date `days` calendar days after `dottedDate` (negative: before). None when the
    // text is not a dotted date of a real day or the result leaves the years 1-9999.
    static std::optional<QString> stringDate(const QString& dottedDate, qint64 fromPastDays);
    // The local midnight that starts the day of a dotted date; none when the text is not exactly
    // "yyyy.MM.dd" (ASCII digits) naming a real day.
    static std::optional<QDateTime> dateFromStringContainsDot(const QString& dottedDate);

    // ---- Number texts -----------------------------------------------------------------------
    // Decimal style in the device locale with thousands grouping and at most three fraction
    // digits (trailing zeros dropped), e.g. 1234.5 -> "1,234.5" in Korean.
    static QString commaStringWithFloat(double value);
    // The 64-bit whole-number value of a number or numeric text (fraction cut off toward zero,
    // text read like "longLongValue": leading blanks, sign, leading digits, saturating), grouped
    // in the device locale: "1234.56" -> "1,234". Anything else counts as 0.
    static QString commaStringWithObject(const QVariant& object);
    // The byte count in `byteCountText` (read like "doubleValue": leading real number, else 0)
    // divided by 1,048,576 and printed with "%.f" (no fraction; exact halves go to even).
    static QString convertByteToMegaByte(const QString& byteCountText);
    // The megabyte count of a byte-count text with thousands grouping.
    static QString megaByteStringAndContainsComma(const QString& byteCountText);

    // ---- Input checks -----------------------------------------------------------------------
    // Every character that is not a decimal digit removed, the rest must be a mobile number:
    // "(010|011|016|017|018|019)([0-9]{7,8})".
    static bool validateCheck_PhoneNumber(const QString& text);
    // Exactly six ASCII digits.
    static bool validateCheck_PassWord_New(const QString& text);
    // Exactly eight ASCII digits.
    static bool validateCheck_BirthDay(const QString& text);
    // Exactly four ASCII digits.
    static bool validateCheck_CarNumber(const QString& text);
    // 10 to 15 characters of letters, digits and "$@!%*#?&.", with at least one of each kind.
    static bool validateCheck_PassWord(const QString& text);
    // The new six-digit PIN rules, first failure wins: six digits, equal to the confirmation,
    // no digit four times in a row, no ascending or descending run of four (wrapping 9 -> 0).
    // Answers the failure message, or none when the PIN passes.
    static std::optional<QString> validateAllCheck_PassWord_New(const QString& password,
                                                                const QString& confirmPassword);
    // The rules for a password of ten or more characters, first failure wins; the message or none.
    static std::optional<QString> validateAllCheck_PassWord(const QString& password,
                                                            const QString& confirmPassword);

    // ---- Other text operations --------------------------------------------------------------
    // The text in the regular 16-point system font, black, with the first occurrence of `target`
    // in bold 16 points and RGB (251, 30, 30). A target that does not occur (or is empty) marks
    // nothing.
    static QVTHighlightedText makeAttStringWithRed(const QString& text, const QString& target);
    // The same, then the first occurrence of `target2String` marked the same way.
    static QVTHighlightedText makeAttStringWithRed(const QString& text, const QString& target,
                                                   const QString& target2String);
    // Percent-escapes replaced by the UTF-8 characters they encode ("+" stays). None when an
    // escape is not "%" and two hex digits or the escaped bytes are not valid UTF-8.
    static std::optional<QString> urlDecodedString(const QString& text);
    // The UTF-8 bytes of every character except A-Z a-z 0-9 "-" "." "_" "~" as "%" and two
    // upper-case hex digits.
    static QString urlEncodedString(const QString& text);
    // The query of a URL text as a key-to-value table: the rest after the first "://?", else
    // after the first "://"; none when neither occurs or the query is empty. Pieces split on "&",
    // each at its first "="; key and value percent-unescaped; a later key replaces an earlier
    // one; a piece without "=" is stored under its unescaped text with the value "". A value that
    // is not valid percent-encoding removes its key; a piece whose key is not valid
    // percent-encoding is skipped.
    static std::optional<QMap<QString, QString>> urlParsing(const QString& urlText);
    // 32 lower-case hex digits of the MD5 digest of the UTF-8 bytes; "" if the digest is not
    // available.
    static QString MD5Hash(const QString& text);
    // The text read two characters at a time as a hexadecimal number (leading blanks and a sign
    // allowed, reading stops at the first non-hex character, 0 when none), each pair's low byte.
    // An odd last character is ignored.
    static QByteArray toHexByte(const QString& text);
    // The number part of a text: with a (non-empty) unit the part before its first occurrence,
    // then every "," removed.
    static QString stringByExceptCommaAndUnit(const QString& text, const std::optional<QString>& unit);
    // The UTF-8 content of a file in the resource folder (default ":/", the app's resources);
    // none when the name is not a plain file name, the file is missing or not valid UTF-8.
    static std::optional<QString>
    stringWithResourceFileName(const QString& fileName, const QString& resourceFolder = QStringLiteral(":/"));

    // ---- Messages of the checks (the system's own texts) -------------------------------------
    static const QString kMessagePinSixDigits;
    static const QString kMessagePinMismatch;
    static const QString kMessagePinSameDigits;
    static const QString kMessagePinRun;
    static const QString kMessagePasswordLength;
    static const QString kMessagePasswordDigit;
    static const QString kMessagePasswordSpecial;
};
