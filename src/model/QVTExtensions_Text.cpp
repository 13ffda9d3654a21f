// Text operations: highlighted words, URL escaping and query parsing, MD5, hex and resources.
#include "model/QVTExtensions.h"

#include <QDir>
#include <QFile>
#include <QStringDecoder>

#include <openssl/evp.h>

namespace {

const QColor kTextColor(0, 0, 0);
const QColor kHighlightColor(251, 30, 30);
// Plain and highlighted runs both get this size, so only weight and colour ever tell runs apart
// after a merge.
constexpr int kPointSize = 16;

// Gives [start, start + length) the bold highlight, splitting the runs it cuts.
void markRange(QVTHighlightedText& styled, qsizetype start, qsizetype length)
{
    // A zero or negative length leaves the runs unchanged.
    if (length <= 0)
        return;
    const qsizetype end = start + length;
    QList<QVTHighlightedText::Run> runs;
    // Each run outside the range is kept whole; a run that overlaps is cut into up to three
    // pieces: the part before start keeps its attributes, the overlap becomes bold red, and the
    // part after end keeps its attributes. Example: one plain run [0,10) and range [3,5) give
    // [0,3) plain, [3,5) bold red and [5,10) plain.
    for (const QVTHighlightedText::Run& run : std::as_const(styled.runs)) {
        const qsizetype runEnd = run.start + run.length;
        // Intervals are half-open, so a run that ends exactly at start or begins exactly at end
        // does not overlap.
        if (runEnd <= start || run.start >= end) {
            runs.append(run);
            continue;
        }
        if (run.start < start)
            runs.append({run.start, start - run.start, run.bold, run.pointSize, run.color});
        const qsizetype innerStart = std::max(run.start, start);
        const qsizetype innerEnd = std::min(runEnd, end);
        runs.append({innerStart, innerEnd - innerStart, true, kPointSize, kHighlightColor});
        if (runEnd > end)
            runs.append({end, runEnd - end, run.bold, run.pointSize, run.color});
    }
    // Neighbouring runs with equal attributes become one.
    QList<QVTHighlightedText::Run> merged;
    // Runs stay in text order and touch end to end, so joining equal neighbours only sums lengths.
    // Example: highlighting [3,5) and then [5,7) leaves one bold red run [3,7).
    for (const QVTHighlightedText::Run& run : std::as_const(runs)) {
        if (!merged.isEmpty()) {
            QVTHighlightedText::Run& last = merged.last();
            if (last.bold == run.bold && last.pointSize == run.pointSize && last.color == run.color) {
                last.length += run.length;
                continue;
            }
        }
        merged.append(run);
    }
    styled.runs = merged;
}

// Only the first case-sensitive match is highlighted; a target that is absent changes nothing.
void markFirstOccurrence(QVTHighlightedText& styled, const QString& target)
{
    if (target.isEmpty())
        return;
    const qsizetype at = styled.text.indexOf(target);
    if (at >= 0)
        markRange(styled, at, target.size());
}

// One plain run covers the whole text. An empty text has no runs, so toHtml returns an empty
// string.
QVTHighlightedText plainText(const QString& text)
{
    QVTHighlightedText styled;
    styled.text = text;
    if (!text.isEmpty())
        styled.runs.append({0, text.size(), false, kPointSize, kTextColor});
    return styled;
}

// Accepts a hex digit in either case and gives -1 for anything else; callers test for a negative
// result.
int hexValue(char16_t c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// These are the six whitespace characters of the C locale, the ones strtol skips.
bool isCSpace(char16_t c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

// One pair of characters read like strtol(pair, nullptr, 16), keeping the low byte.
char hexPairByte(QStringView pair)
{
    // Like strtol, this skips leading whitespace, reads an optional sign, then reads hex digits up
    // to the first non-digit. An empty or non-hex pair gives 0. Examples: "ff" gives 255, " 7"
    // gives 7, "g1" gives 0.
    qsizetype i = 0;
    while (i < pair.size() && isCSpace(pair[i].unicode()))
        ++i;
    bool negative = false;
    if (i < pair.size() && (pair[i] == u'+' || pair[i] == u'-')) {
        negative = pair[i] == u'-';
        ++i;
    }
    int value = 0;
    for (; i < pair.size(); ++i) {
        const int digit = hexValue(pair[i].unicode());
        if (digit < 0)
            break;
        value = value * 16 + digit;
    }
    // Negation comes before masking, so "-1" keeps the two's-complement low byte 0xFF.
    return static_cast<char>(static_cast<unsigned char>((negative ? -value : value) & 0xFF));
}

} // namespace

// Each run becomes one span carrying its weight, point size and #rrggbb colour. The text is
// HTML-escaped before newlines become <br>, so the inserted tag itself is not escaped.
QString QVTHighlightedText::toHtml() const
{
    QString html;
    for (const Run& run : runs) {
        QString piece = text.mid(run.start, run.length).toHtmlEscaped();
        piece.replace(QLatin1Char('\n'), QLatin1String("<br>"));
        html += QStringLiteral("<span style=\"font-weight:%1; font-size:%2pt; color:%3;\">%4</span>")
                    .arg(run.bold ? QStringLiteral("bold") : QStringLiteral("normal"))
                    .arg(run.pointSize)
                    .arg(run.color.name(QColor::HexRgb), piece);
    }
    return html;
}

QVTHighlightedText QVTExtensions::makeAttStringWithRed(const QString& text, const QString& target)
{
    QVTHighlightedText styled = plainText(text);
    markFirstOccurrence(styled, target);
    return styled;
}

// The second target is searched in the same text after the first is marked. Where the two overlap,
// the overlap stays bold red and equal neighbours merge.
QVTHighlightedText QVTExtensions::makeAttStringWithRed(const QString& text, const QString& target,
                                                       const QString& target2String)
{
    QVTHighlightedText styled = makeAttStringWithRed(text, target);
    markFirstOccurrence(styled, target2String);
    return styled;
}

// Consecutive percent escapes are gathered into bytes and decoded as UTF-8 together, so a
// character split over several escapes comes out as one: "a%C3%A9b" gives "aéb". Any escape run
// that is not valid UTF-8 makes the whole result none.
std::optional<QString> QVTExtensions::urlDecodedString(const QString& text)
{
    QString result;
    result.reserve(text.size());
    QByteArray escaped; // a run of consecutive escapes, decoded together
    auto flushEscaped = [&]() {
        if (escaped.isEmpty())
            return true;
        // The decoder is created anew for each escape run and is stateless, so nothing carries
        // over from one run to the next.
        QStringDecoder decoder(QStringDecoder::Utf8,
                               QStringDecoder::Flag::Stateless | QStringDecoder::Flag::ConvertInitialBom);
        const QString decoded = decoder.decode(escaped);
        if (decoder.hasError())
            return false;
        result += decoded;
        escaped.clear();
        return true;
    };
    for (qsizetype i = 0; i < text.size(); ++i) {
        // A literal character ends the current escape run, so that run is decoded before the
        // character is appended. A '+' is kept as it is and does not become a space.
        if (text[i] != u'%') {
            if (!flushEscaped())
                return std::nullopt;
            result += text[i];
            continue;
        }
        // An escape needs two more characters. A trailing "%4", or a '%' not followed by two hex
        // digits, fails the whole decode.
        if (i + 2 >= text.size())
            return std::nullopt;
        const int high = hexValue(text[i + 1].unicode());
        const int low = hexValue(text[i + 2].unicode());
        if (high < 0 || low < 0)
            return std::nullopt;
        escaped.append(static_cast<char>(high * 16 + low));
        i += 2;
    }
    if (!flushEscaped())
        return std::nullopt;
    return result;
}

// The UTF-8 bytes are percent-encoded, so a space becomes %20 and é becomes %C3%A9. The result is
// plain ASCII, which is why fromLatin1 is enough.
QString QVTExtensions::urlEncodedString(const QString& text)
{
    // Everything but the unreserved characters, upper-case hex.
    return QString::fromLatin1(text.toUtf8().toPercentEncoding());
}

std::optional<QMap<QString, QString>> QVTExtensions::urlParsing(const QString& urlText)
{
    QString query;
    if (const qsizetype at = urlText.indexOf(QLatin1String("://?")); at >= 0)
        query = urlText.mid(at + 4);
    else if (const qsizetype at2 = urlText.indexOf(QLatin1String("://")); at2 >= 0)
        query = urlText.mid(at2 + 3);
    else
        return std::nullopt;
    if (query.isEmpty())
        return std::nullopt;

    QMap<QString, QString> table;
    // Empty pieces, as between "&&", are kept and produce an empty key with an empty value.
    const QStringList pieces = query.split(QLatin1Char('&'), Qt::KeepEmptyParts);
    for (const QString& piece : pieces) {
        const qsizetype equals = piece.indexOf(QLatin1Char('='));
        // A key that fails to decode drops its piece. A later piece with the same key replaces the
        // earlier entry, since QMap::insert overwrites.
        const std::optional<QString> key = urlDecodedString(equals < 0 ? piece : piece.left(equals));
        if (!key)
            continue;
        if (equals < 0) {
            table.insert(*key, QLatin1String(""));
            continue;
        }
        const std::optional<QString> value = urlDecodedString(piece.mid(equals + 1));
        if (value)
            table.insert(*key, *value);
        else
            table.remove(*key);
    }
    return table;
}

// Gives the MD5 of the UTF-8 text as 32 lower-case hex characters, or an empty QString when the
// digest call fails.
QString QVTExtensions::MD5Hash(const QString& text)
{
    const QByteArray bytes = text.toUtf8();
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    if (EVP_Digest(bytes.constData(), size_t(bytes.size()), digest, &length, EVP_md5(), nullptr) != 1)
        return QString();
    return QString::fromLatin1(QByteArray(reinterpret_cast<const char*>(digest), int(length)).toHex());
}

// Reads the text two characters at a time, each pair converted by hexPairByte. An odd final
// character is ignored, so "abc" gives the single byte 0xAB.
QByteArray QVTExtensions::toHexByte(const QString& text)
{
    QByteArray bytes;
    bytes.reserve(text.size() / 2);
    for (qsizetype i = 0; i + 1 < text.size(); i += 2)
        bytes.append(hexPairByte(QStringView(text).mid(i, 2)));
    return bytes;
}

// Cuts the text at the first occurrence of unit, then removes every comma. Example: "1,234 km"
// with unit " km" gives "1234". An absent or empty unit only removes the commas.
QString QVTExtensions::stringByExceptCommaAndUnit(const QString& text, const std::optional<QString>& unit)
{
    QString number = text;
    if (unit && !unit->isEmpty()) {
        const qsizetype at = number.indexOf(*unit);
        if (at >= 0)
            number.truncate(at);
    }
    number.remove(QLatin1Char(','));
    return number;
}

std::optional<QString> QVTExtensions::stringWithResourceFileName(const QString& fileName,
                                                                 const QString& resourceFolder)
{
    // A plain name inside the folder only: no separators, no "." or "..", no NUL.
    if (fileName.isEmpty() || fileName == QLatin1String(".") || fileName == QLatin1String("..") ||
        fileName.contains(QLatin1Char('/')) || fileName.contains(QLatin1Char('\\')) ||
        fileName.contains(QChar(u'\0')))
        return std::nullopt;
    // QDir::filePath joins the folder and the checked name. A file that is missing or cannot be
    // opened gives none, and so does content that is not valid UTF-8.
    QFile file(QDir(resourceFolder).filePath(fileName));
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QByteArray content = file.readAll();
    QStringDecoder decoder(QStringDecoder::Utf8,
                           QStringDecoder::Flag::Stateless | QStringDecoder::Flag::ConvertInitialBom);
    const QString text = decoder.decode(content);
    if (decoder.hasError())
        return std::nullopt;
    return text;
}
