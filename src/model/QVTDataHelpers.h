#pragma once
// Byte-string helpers: hexadecimal forms, UTF-8 text, a lenient Base64 codec and prefix/suffix
// tests. Stateless and reentrant.
#include <QByteArray>
#include <QString>

#include <optional>

class QVTDataHelpers
{
public:
    QVTDataHelpers() = delete;

    // Two lower-case hex digits per byte. Logs "[self length] * 2: %ld" with the result length.
    static QString hexToString(const QByteArray& data);
    // Two lower-case hex digits for each of the first 16 bytes (fewer when the data is shorter).
    // Logs "sizeof(bytes) * 2: %ld" with 16.
    static QString byteToString(const QByteArray& data);
    // Two upper-case hex digits per byte (formatted byte by byte).
    static QString stringWithHexBytes1(const QByteArray& data);
    // Two upper-case hex digits per byte (through a lookup table); equals stringWithHexBytes1.
    static QString stringWithHexBytes2(const QByteArray& data);
    // The bytes as UTF-8 text (a leading byte-order mark kept); none when not valid UTF-8.
    static std::optional<QString> toString(const QByteArray& data);

    // Lenient Base64 decoding of a text: none when the text is not ASCII. Characters outside the
    // alphabet are skipped; every complete group of four values gives three bytes; at the first
    // "=" decoding stops, after one more byte for a group holding two values or two more for a
    // group holding three (a group holding one value gives nothing). Values left over at the end
    // without "=" give nothing.
    static std::optional<QByteArray> dataWithBase64EncodedString(const QString& text);
    // The same for text already held as bytes (a byte above 127 is not ASCII: none).
    static std::optional<QByteArray> dataWithBase64EncodedString(const QByteArray& asciiText);
    // Same as dataWithBase64EncodedString.
    static std::optional<QByteArray> initWithBase64EncodedString(const QString& text)
    {
        return dataWithBase64EncodedString(text);
    }
    // Standard Base64 with "=" padding, no line breaks.
    static QString base64Encoding(const QByteArray& data) { return base64EncodingWithLineLength(data, 0); }
    // Standard Base64; when lineLength > 0, a "\n" follows each four-character group after which
    // the current line holds lineLength or more characters (also after the last group).
    static QString base64EncodingWithLineLength(const QByteArray& data, qsizetype lineLength);

    // True when `prefix` is non-empty, not longer than `data` and equal to its first bytes.
    static bool hasPrefix(const QByteArray& data, const QByteArray& prefix);
    // True when `suffix` is non-empty, not longer than `data` and equal to its last bytes.
    static bool hasSuffix(const QByteArray& data, const QByteArray& suffix);
    // The same with a pointer and length (a null pointer or a length below 1 answers false).
    static bool hasPrefixBytes(const QByteArray& data, const void* bytes, qsizetype length);
    static bool hasSuffixBytes(const QByteArray& data, const void* bytes, qsizetype length);
};
