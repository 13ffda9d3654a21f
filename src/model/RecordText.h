#pragma once
// Text conventions shared by every reply record.
//
// - A field record is one text whose fields are separated by "^"; fields are addressed by index from
//   0. Every "^" splits: adjacent separators give empty fields and a trailing "^" adds an empty last
//   field. An empty text is one record with a single empty field.
// - A record list is several field records separated by "|", split the same way (empty pieces are
//   kept, so a trailing "|" yields a last record with a single empty field, which no record class
//   accepts: the whole list then fails).
//
// Blanks: the name fields that the server pads are trimmed of tabs (U+0009) and of every Unicode
// space separator (general category Zs: U+0020, U+00A0, U+1680, U+2000-U+200A, U+202F, U+205F,
// U+3000) at both ends. Line breaks (U+000A, U+000D, U+2028, U+2029), zero-width characters and
// every other character stop the trim: "\t홍길동 \n" trims to "홍길동 \n". Korean server texts are
// sometimes padded with the ideographic space U+3000 and copied texts carry U+00A0; neither is ever
// part of a name's ends, so both count as blanks.
//
// Characters: timestamp lengths and cuts count Unicode code points, so a Korean syllable is one
// character and a surrogate pair is never cut in half (an unpaired surrogate counts as one).
#include <QString>
#include <QStringList>

#include <optional>

namespace hc::model {

inline constexpr QChar kFieldSeparator = u'^';
inline constexpr QChar kRecordSeparator = u'|';

// The fields of one field record, empty ones kept. Never fewer than one field.
QStringList splitFields(const QString& record);

// The pieces of one record list, empty ones kept. Never fewer than one piece.
QStringList splitRecords(const QString& list);

// True for a tab or a Unicode space separator (see above).
bool isBlank(char32_t codePoint);

// `text` without the blanks at its start and end; a null text stays null.
QString trimBlanksAndTabs(const QString& text);

// Number of characters (code points; an unpaired surrogate counts as one).
qsizetype characterCount(const QString& text);

// Date "yyyy.MM.dd" and time "HH:mm:ss" cut by character position from a 14-character timestamp
// "yyyyMMddHHmmss", whatever the characters are; nothing when the text is not exactly 14 characters.
struct TimestampParts
{
    QString date;
    QString time;
};
std::optional<TimestampParts> splitTimestamp(const QString& text);

// The text's leading integer written back in decimal without leading zeros: leading blanks are
// skipped, then an optional "+" or "-" and the digits that follow; "0" when no digit leads
// (" 090" -> "90", "" -> "0", "12abc" -> "12", "-05" -> "-5", "-0" -> "0"). A value outside the
// 32-bit signed range saturates at -2147483648 or 2147483647, so a huge count of minutes stays huge
// and keeps its sign instead of wrapping.
QString leadingIntegerText(const QString& text);

// Writes "Parsing Failed!!! : <text>" to the model log (category lcModel).
void logParsingFailed(const QString& text);

// `list` with field `fieldIndex` of every record replaced by "****" when it is not empty; used to
// keep birth dates out of the log.
QString maskFieldInRecords(const QString& list, int fieldIndex);

} // namespace hc::model
