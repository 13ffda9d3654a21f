/*
 * Converts bytes to and from a Base64-shaped text whose 64 symbols come from kAlphabet, with '{'
 * as padding. Both directions share the tables built lazily by tables(). The forward array maps a
 * 6-bit value to its symbol, and the 128-entry reverse array maps an ASCII byte back to its value.
 * The string functions wrap the byte functions, adding UTF-8 conversion and null handling.
 */
#include "platform/HiddenString.h"

#include <QStringDecoder>

#include <array>
#include <cstdint>
#include <string_view>

namespace hc {
namespace {

// The app's own symbol order for the values 0 to 63.
constexpr std::string_view kAlphabet = "PKCEek-8JBcIyUDr9isQNnOz42G0FgL6HYpaum1Vlf5XwAdhMt_Sobv73WTxjZqR";
constexpr char kPad = '{';
constexpr std::uint8_t kInvalid = 127;

constexpr bool isHiddenSpace(unsigned char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

// Checked at compile time so that the reverse table is a true inverse: 64 distinct printable ASCII
// symbols, none of them the pad or white space, which the decoder skips.
constexpr bool alphabetIsSound()
{
    if (kAlphabet.size() != 64)
        return false;
    for (std::size_t i = 0; i < kAlphabet.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(kAlphabet[i]);
        if (c <= 0x20 || c >= 0x7f || c == kPad || isHiddenSpace(c))
            return false;
        for (std::size_t j = i + 1; j < kAlphabet.size(); ++j) {
            if (kAlphabet[j] == kAlphabet[i])
                return false;
        }
    }
    return true;
}
static_assert(alphabetIsSound(),
              "the hidden alphabet needs 64 distinct printable ASCII symbols other than '{'");

struct Tables
{
    std::array<char, 64> alphabet{};
    std::array<std::uint8_t, 128> reverse{};
};

const Tables& tables()
{
    // A function-local static: built exactly once, safely, whichever thread comes first.
    static const Tables built = [] {
        Tables t;
        for (std::size_t i = 0; i < 64; ++i)
            t.alphabet[i] = kAlphabet[i];
        t.reverse.fill(kInvalid);
        for (std::size_t i = 0; i < 64; ++i)
            t.reverse[static_cast<unsigned char>(t.alphabet[i])] = static_cast<std::uint8_t>(i);
        return t;
    }();
    return built;
}

} // namespace

void buildHiddenAlphabet()
{
    (void)tables();
}

std::optional<QByteArray> decodeHiddenData(QByteArrayView encoded)
{
    const Tables& t = tables();
    QByteArray out;
    // Upper bound: every 4 symbols give at most 3 bytes, so 8 symbols reserve 6. Skipped white
    // space and pads only make it larger than needed.
    out.reserve((encoded.size() + 3) / 4 * 3);
    qsizetype pos = 0;
    for (;;) {
        std::uint8_t values[4] = {0, 0, 0, 0};
        int count = 0;
        // Gathers up to four symbol values and skips white space and '{' wherever they stand, so a
        // group may span lines and the pad is never required.
        while (count < 4 && pos < encoded.size()) {
            const unsigned char c = static_cast<unsigned char>(encoded[pos++]);
            if (isHiddenSpace(c) || c == kPad)
                continue;
            // Bytes above 127 are rejected before indexing, since reverse has only 128 entries.
            if (c > 127 || t.reverse[c] == kInvalid)
                return std::nullopt;
            values[count++] = t.reverse[c];
        }
        if (count == 0)
            break;
        // One symbol carries only 6 bits, less than a byte, so a lone trailing symbol is an
        // invalid encoding.
        if (count == 1)
            return std::nullopt;
        // Two symbols give one byte: values 19 and 16 give (19 << 2) | (16 >> 4) = 76 | 1 = 77.
        out.append(static_cast<char>((values[0] << 2) | (values[1] >> 4)));
        if (count >= 3)
            out.append(static_cast<char>(((values[1] << 4) | (values[2] >> 2)) & 0xff));
        if (count == 4)
            out.append(static_cast<char>(((values[2] << 6) | values[3]) & 0xff));
        if (count < 4)
            break;
    }
    return out;
}

QByteArray encodeHiddenData(QByteArrayView plain)
{
    const Tables& t = tables();
    QByteArray out;
    out.reserve((plain.size() + 2) / 3 * 4);
    for (qsizetype i = 0; i < plain.size(); i += 3) {
        const qsizetype n = std::min<qsizetype>(3, plain.size() - i);
        const unsigned b0 = static_cast<unsigned char>(plain[i]);
        const unsigned b1 = n > 1 ? static_cast<unsigned char>(plain[i + 1]) : 0;
        const unsigned b2 = n > 2 ? static_cast<unsigned char>(plain[i + 2]) : 0;
        out.append(t.alphabet[b0 >> 2]);
        // For the single byte 77: 77 >> 2 = 19 and (77 << 4) & 0x3f = 16, the pair the decoder
        // turns back into 77. Two pads follow.
        out.append(t.alphabet[((b0 << 4) & 0x3f) | (b1 >> 4)]);
        if (n == 1) {
            out.append(kPad);
            out.append(kPad);
            continue;
        }
        out.append(t.alphabet[((b1 << 2) & 0x3f) | (b2 >> 6)]);
        out.append(n == 3 ? t.alphabet[b2 & 0x3f] : kPad);
    }
    return out;
}

std::optional<QString> decodeHiddenString(const QString& encoded)
{
    // A null input gives nullopt, while an empty non-null one decodes to "".
    if (encoded.isNull())
        return std::nullopt;
    const std::optional<QByteArray> bytes = decodeHiddenData(encoded.toUtf8());
    if (!bytes)
        return std::nullopt;
    if (bytes->isEmpty())
        return QStringLiteral("");
    // Strict UTF-8: QString::fromUtf8 would replace bad sequences silently. A leading byte order
    // mark is kept as a character, like every other decoded byte.
    QStringDecoder decoder(QStringDecoder::Utf8,
                           QStringDecoder::Flag::Stateless | QStringDecoder::Flag::ConvertInitialBom);
    QString text = decoder.decode(*bytes);
    if (decoder.hasError())
        return std::nullopt;
    return text;
}

QString encodeHiddenString(const QString& plain)
{
    if (plain.isNull())
        return {};
    // fromLatin1 is enough here: the encoded bytes are only ASCII symbols and '{'.
    return QString::fromLatin1(encodeHiddenData(plain.toUtf8()));
}

} // namespace hc
