/*
 * Converts byte arrays to and from text: hexadecimal in lower and upper case, strict UTF-8, and
 * Base64 with a table-driven encoder and a lenient decoder. It also tests raw bytes for a prefix
 * or suffix. The decoder's lookup table is built at compile time from the same alphabet the
 * encoder indexes, so both directions agree.
 */
#include "model/QVTDataHelpers.h"

#include "platform/Log.h"

#include <QStringDecoder>

#include <array>
#include <cstring>

namespace {

constexpr char kBase64Alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// Value of each ASCII character in the alphabet, -1 for every other one.
constexpr std::array<signed char, 128> makeBase64Values()
{
    // Indexed by ASCII code; the decoder checks that every byte is at most 127 before indexing, so
    // no lookup leaves the table.
    std::array<signed char, 128> values{};
    for (auto& v : values)
        v = -1;
    for (int i = 0; i < 64; ++i)
        values[static_cast<unsigned char>(kBase64Alphabet[i])] = static_cast<signed char>(i);
    return values;
}
constexpr std::array<signed char, 128> kBase64Values = makeBase64Values();

} // namespace

QString QVTDataHelpers::hexToString(const QByteArray& data)
{
    qCDebug(lcModel, "[self length] * 2: %ld", static_cast<long>(data.size() * 2));
    // toHex() gives lower case: byte 0xAF becomes "af".
    return QString::fromLatin1(data.toHex());
}

QString QVTDataHelpers::byteToString(const QByteArray& data)
{
    qCDebug(lcModel, "sizeof(bytes) * 2: %ld", 16L);
    // Only the first 16 bytes are converted; shorter data converts whole.
    return QString::fromLatin1(data.left(16).toHex());
}

QString QVTDataHelpers::stringWithHexBytes1(const QByteArray& data)
{
    QString text;
    text.reserve(data.size() * 2);
    for (const char byte : data)
        text += QString::asprintf("%02lX", static_cast<unsigned long>(static_cast<unsigned char>(byte)));
    return text;
}

QString QVTDataHelpers::stringWithHexBytes2(const QByteArray& data)
{
    static constexpr char kDigits[] = "0123456789ABCDEF";
    // Sized exactly up front, then filled through the raw pointer, two characters per byte.
    QString text(data.size() * 2, Qt::Uninitialized);
    QChar* out = text.data();
    for (const char byte : data) {
        const auto value = static_cast<unsigned char>(byte);
        *out++ = QLatin1Char(kDigits[value >> 4]);
        *out++ = QLatin1Char(kDigits[value & 0x0F]);
    }
    return text;
}

std::optional<QString> QVTDataHelpers::toString(const QByteArray& data)
{
    // Any invalid UTF-8 sets hasError() and yields nullopt. ConvertInitialBom keeps a leading
    // byte-order mark in the text as U+FEFF. Empty data gives an empty text.
    QStringDecoder decoder(QStringDecoder::Utf8,
                           QStringDecoder::Flag::Stateless | QStringDecoder::Flag::ConvertInitialBom);
    const QString text = decoder.decode(data);
    if (decoder.hasError())
        return std::nullopt;
    return text;
}

std::optional<QByteArray> QVTDataHelpers::dataWithBase64EncodedString(const QString& text)
{
    QByteArray ascii;
    ascii.reserve(text.size());
    for (const QChar c : text) {
        // Any character past ASCII refuses the whole text, so "é" anywhere gives nullopt.
        if (c.unicode() > 127)
            return std::nullopt;
        ascii.append(static_cast<char>(c.unicode()));
    }
    return dataWithBase64EncodedString(ascii);
}

std::optional<QByteArray> QVTDataHelpers::dataWithBase64EncodedString(const QByteArray& asciiText)
{
    // The whole text must be ASCII, also past the point where decoding stops.
    for (const char raw : asciiText) {
        if (static_cast<unsigned char>(raw) > 127)
            return std::nullopt;
    }
    QByteArray bytes;
    bytes.reserve(asciiText.size() / 4 * 3 + 3);
    int group[4] = {0, 0, 0, 0};
    int count = 0;
    for (const char raw : asciiText) {
        const auto c = static_cast<unsigned char>(raw);
        // '=' ends decoding: a pending group of 2 values yields 1 byte and a group of 3 yields 2.
        // For example, "TWE=" (19, 22, 4) gives "Ma". Anything after the '=' is ignored.
        if (c == '=') {
            if (count >= 2)
                bytes.append(static_cast<char>((group[0] << 2) | (group[1] >> 4)));
            if (count == 3)
                bytes.append(static_cast<char>(((group[1] & 0x0F) << 4) | (group[2] >> 2)));
            break;
        }
        const int value = kBase64Values[c];
        // Characters outside the alphabet, such as line breaks and spaces, are skipped without
        // error.
        if (value < 0)
            continue;
        group[count++] = value;
        if (count == 4) {
            bytes.append(static_cast<char>((group[0] << 2) | (group[1] >> 4)));
            bytes.append(static_cast<char>(((group[1] & 0x0F) << 4) | (group[2] >> 2)));
            bytes.append(static_cast<char>(((group[2] & 0x03) << 6) | group[3]));
            count = 0;
        }
    }
    // Values still pending at the end with no '=' add no bytes.
    return bytes;
}

QString QVTDataHelpers::base64EncodingWithLineLength(const QByteArray& data, qsizetype lineLength)
{
    QByteArray text;
    text.reserve((data.size() + 2) / 3 * 4 + (lineLength > 0 ? data.size() / lineLength + 2 : 0));
    qsizetype onLine = 0;
    const auto* in = reinterpret_cast<const unsigned char*>(data.constData());
    for (qsizetype i = 0; i < data.size(); i += 3) {
        const qsizetype left = data.size() - i;
        const unsigned b0 = in[i];
        const unsigned b1 = left > 1 ? in[i + 1] : 0;
        const unsigned b2 = left > 2 ? in[i + 2] : 0;
        text.append(kBase64Alphabet[b0 >> 2]);
        text.append(kBase64Alphabet[((b0 & 0x03) << 4) | (b1 >> 4)]);
        // Missing input bytes read as 0 and become '=': "Ma" encodes as "TWE=".
        text.append(left > 1 ? kBase64Alphabet[((b1 & 0x0F) << 2) | (b2 >> 6)] : '=');
        text.append(left > 2 ? kBase64Alphabet[b2 & 0x3F] : '=');
        onLine += 4;
        // Breaks come only after whole 4-character groups: lineLength 10 breaks after 12
        // characters, and data ending on a boundary also ends with "\n". Zero or negative means
        // one line.
        if (lineLength > 0 && onLine >= lineLength) {
            text.append('\n');
            onLine = 0;
        }
    }
    return QString::fromLatin1(text);
}

bool QVTDataHelpers::hasPrefix(const QByteArray& data, const QByteArray& prefix)
{
    return hasPrefixBytes(data, prefix.constData(), prefix.size());
}

bool QVTDataHelpers::hasSuffix(const QByteArray& data, const QByteArray& suffix)
{
    return hasSuffixBytes(data, suffix.constData(), suffix.size());
}

bool QVTDataHelpers::hasPrefixBytes(const QByteArray& data, const void* bytes, qsizetype length)
{
    // An empty or null prefix, or one longer than the data, is never a match.
    if (bytes == nullptr || length < 1 || length > data.size())
        return false;
    return std::memcmp(data.constData(), bytes, size_t(length)) == 0;
}

bool QVTDataHelpers::hasSuffixBytes(const QByteArray& data, const void* bytes, qsizetype length)
{
    if (bytes == nullptr || length < 1 || length > data.size())
        return false;
    return std::memcmp(data.constData() + (data.size() - length), bytes, size_t(length)) == 0;
}
