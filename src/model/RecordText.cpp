/*
 * Implements the text helpers of the reply records: splitting field records and record lists,
 * trimming blanks, counting and cutting by code points, reading a leading integer and building the
 * masked log line. Every character walk here steps through codePointAt or codePointBefore, so a
 * valid surrogate pair is passed over as one step of two units and an unpaired surrogate as a step
 * of one. The helpers keep no state. Only logParsingFailed has an effect beyond its return value:
 * it writes to the lcModel category.
 */
#include "model/RecordText.h"

#include "platform/Log.h"

#include <limits>

namespace hc::model {

namespace {

// Code point at `i` and its length in UTF-16 units (an unpaired surrogate is one unit).
struct CodePoint
{
    char32_t value;
    qsizetype units;
};

// Requires i < text.size(). The two units are combined only when a low surrogate really follows.
// For example, U+1F600, stored as D83D DE00, gives {0x1F600, 2}.
CodePoint codePointAt(const QString& text, qsizetype i)
{
    const QChar c = text.at(i);
    if (c.isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate())
        return {QChar::surrogateToUcs4(c, text.at(i + 1)), 2};
    return {c.unicode(), 1};
}

// Code point just before `end` and its length in UTF-16 units.
CodePoint codePointBefore(const QString& text, qsizetype end)
{
    // Requires end >= 1. The end >= 2 test keeps a lone low surrogate at index 0 from reading
    // before the start of the text.
    const QChar c = text.at(end - 1);
    if (c.isLowSurrogate() && end >= 2 && text.at(end - 2).isHighSurrogate())
        return {QChar::surrogateToUcs4(text.at(end - 2), c), 2};
    return {c.unicode(), 1};
}

} // namespace

QStringList splitFields(const QString& record)
{
    return record.split(kFieldSeparator, Qt::KeepEmptyParts);
}

QStringList splitRecords(const QString& list)
{
    return list.split(kRecordSeparator, Qt::KeepEmptyParts);
}

bool isBlank(char32_t codePoint)
{
    return codePoint == U'\t' || QChar::category(codePoint) == QChar::Separator_Space;
}

QString trimBlanksAndTabs(const QString& text)
{
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end) {
        const CodePoint cp = codePointAt(text, begin);
        if (!isBlank(cp.value))
            break;
        begin += cp.units;
    }
    while (end > begin) {
        const CodePoint cp = codePointBefore(text, end);
        if (!isBlank(cp.value))
            break;
        end -= cp.units;
    }
    // When no blank was found at either end, the input is returned as it is instead of building a
    // new string with mid().
    if (begin == 0 && end == text.size())
        return text;
    return text.mid(begin, end - begin);
}

qsizetype characterCount(const QString& text)
{
    qsizetype count = 0;
    for (qsizetype i = 0; i < text.size(); i += codePointAt(text, i).units)
        ++count;
    return count;
}

std::optional<TimestampParts> splitTimestamp(const QString& text)
{
    // Offsets in UTF-16 units of the 15 character boundaries 0..14.
    qsizetype offsets[15];
    qsizetype i = 0;
    int count = 0;
    while (i < text.size()) {
        // This check runs before storing, so a text longer than 14 characters is rejected at its
        // 15th character instead of being walked to its end.
        if (count == 14)
            return std::nullopt; // more than 14 characters
        offsets[count++] = i;
        i += codePointAt(text, i).units;
    }
    if (count != 14)
        return std::nullopt;
    offsets[14] = i;
    const auto cut = [&](int from, int to) { return text.mid(offsets[from], offsets[to] - offsets[from]); };
    TimestampParts parts;
    // Example: "12345678901234" gives date "1234.56.78" and time "90:12:34". No digit or range
    // check is made.
    parts.date = cut(0, 4) + u'.' + cut(4, 6) + u'.' + cut(6, 8);
    parts.time = cut(8, 10) + u':' + cut(10, 12) + u':' + cut(12, 14);
    return parts;
}

QString leadingIntegerText(const QString& text)
{
    constexpr qint64 kMax = std::numeric_limits<qint32>::max();
    constexpr qint64 kMin = std::numeric_limits<qint32>::min();

    qsizetype i = 0;
    while (i < text.size()) {
        const CodePoint cp = codePointAt(text, i);
        if (!isBlank(cp.value))
            break;
        i += cp.units;
    }
    bool negative = false;
    // The sign is one ASCII "+" or "-", and blanks after it are not skipped. So "- 5" reads no
    // digit and gives "0".
    if (i < text.size() && (text.at(i) == u'+' || text.at(i) == u'-')) {
        negative = text.at(i) == u'-';
        ++i;
    }
    qint64 magnitude = 0;
    for (; i < text.size(); ++i) {
        const char16_t c = text.at(i).unicode();
        if (c < u'0' || c > u'9')
            break;
        // Stop growing once past the range; every further digit keeps it saturated.
        if (magnitude <= kMax + 1)
            magnitude = magnitude * 10 + (c - u'0');
    }
    // Magnitude stops growing once it passes 2147483648, so it never exceeds 21474836489 and
    // cannot overflow qint64. "-2147483648" stays exact because kMax + 1 is still allowed.
    // "99999999999" stops at 9999999999 and is clamped to 2147483647.
    qint64 value = negative ? -magnitude : magnitude;
    if (value > kMax)
        value = kMax;
    if (value < kMin)
        value = kMin;
    return QString::number(value);
}

void logParsingFailed(const QString& text)
{
    qCWarning(lcModel).noquote().nospace() << "Parsing Failed!!! : " << text;
}

QString maskFieldInRecords(const QString& list, int fieldIndex)
{
    QStringList pieces = splitRecords(list);
    for (QString& piece : pieces) {
        QStringList fields = splitFields(piece);
        // A record too short to have the field, or with the field empty, keeps its exact text.
        // Only masked pieces are rejoined.
        if (fieldIndex < 0 || fieldIndex >= fields.size() || fields.at(fieldIndex).isEmpty())
            continue;
        fields[fieldIndex] = hc::maskSecret(fields.at(fieldIndex));
        piece = fields.join(kFieldSeparator);
    }
    return pieces.join(kRecordSeparator);
}

} // namespace hc::model
