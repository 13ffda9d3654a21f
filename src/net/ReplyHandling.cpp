/*
 * Turns raw reply bytes into app data. Strict UTF-8 decoding and percent-decoding feed
 * decryptField, which opens one envelope field and yields its text. buildApiReply parses a JSON
 * body, runs its H and D fields through a caller-supplied decryptor and assembles the ordered
 * dictionary. setupReplyFields splits a set-up body on carets, and replyBodyForLog reduces a body
 * to member names and lengths. No function keeps state; each works only on its arguments.
 */
#include "net/ReplyHandling.h"

#include "net/envelope/Kovrin.h"
#include "platform/Log.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QStringDecoder>

#include <memory>

namespace hc {
namespace {

// Value of one hex digit in either case, or -1 so the caller can reject the escape.
int hexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

struct KovrinBuffer
{
    // Deleter for unique_ptr, so an envelope output buffer goes back through Kovrin_Free on every
    // return path.
    void operator()(unsigned char* p) const { Kovrin_Free(p); }
};

} // namespace

std::optional<QString> decodeUtf8Strict(const QByteArray& bytes)
{
    // Stateless keeps no partial sequence for a later call, so a truncated trailing sequence
    // counts as an error; ConvertInitialBom keeps a leading byte-order mark in the text.
    QStringDecoder decoder(QStringDecoder::Utf8,
                           QStringDecoder::Flag::Stateless | QStringDecoder::Flag::ConvertInitialBom);
    QString text = decoder.decode(bytes);
    if (decoder.hasError())
        return std::nullopt;
    return text;
}

std::optional<QString> removePercentEncoding(const QString& text)
{
    const QByteArray in = text.toUtf8();
    QByteArray out;
    out.reserve(in.size());
    for (qsizetype i = 0; i < in.size(); ++i) {
        const char c = in.at(i);
        if (c != '%') {
            out.append(c);
            continue;
        }
        // A '%' needs two more bytes: for "ab%4" at i=2 the size is 4 and 4 >= 4, so it fails
        // instead of reading past the end.
        if (i + 2 >= in.size())
            return std::nullopt;
        const int high = hexValue(in.at(i + 1));
        const int low = hexValue(in.at(i + 2));
        if (high < 0 || low < 0)
            return std::nullopt;
        // For "%C3%A9" the bytes 0xC3 (12*16+3) and 0xA9 are appended one at a time; only the
        // final strict decode joins them into "é".
        out.append(char(high * 16 + low));
        i += 2;
    }
    return decodeUtf8Strict(out);
}

DecryptedField decryptField(const std::optional<QByteArray>& session, const QString& encrypted)
{
    if (encrypted.isEmpty())
        return {0, QString()};
    const QByteArray text = encrypted.toUtf8();
    unsigned char* rawPlain = nullptr;
    long plainLen = 0;
    // With no stored session a null pointer is passed, and the envelope reports its own failure
    // code.
    const int code =
        Kovrin_DecData(session ? session->constData() : nullptr, text.constData(), &rawPlain, &plainLen);
    // Taken over before the code is checked, so the buffer is released on every path that follows.
    const std::unique_ptr<unsigned char, KovrinBuffer> plain(rawPlain);
    if (code != kovrin::Ok)
        return {code, QString()};
    // Built from the length, not as a C string, because the plain bytes may hold NUL before the
    // envelope's terminator.
    const QByteArray bytes(reinterpret_cast<const char*>(plain.get()), qsizetype(plainLen));
    const std::optional<QString> utf8 = decodeUtf8Strict(bytes);
    // Text that is not UTF-8 is not an envelope failure: the code stays 0 and only the text is
    // absent.
    if (!utf8)
        return {0, std::nullopt};
    return {0, removePercentEncoding(*utf8)};
}

ApiReply buildApiReply(const QByteArray& body, const FieldDecryptor& decrypt)
{
    QJsonParseError parseError{};
    const QJsonDocument document = QJsonDocument::fromJson(body, &parseError);
    ApiReply reply;
    // A parse failure does not stop the build: the object below is empty, so H and D are decrypted
    // from "".
    if (parseError.error != QJsonParseError::NoError)
        reply.error = parseError.errorString();
    const QJsonObject object = document.object(); // empty unless the body is a JSON object

    const auto field = [&object](const char* key) {
        const QJsonValue value = object.value(QLatin1String(key));
        return value.isString() ? value.toString() : QString();
    };
    // Both are decrypted before the loop, so decrypt runs exactly twice whatever the loop keeps.
    const std::optional<QString> h = decrypt(field("H"));
    const std::optional<QString> d = decrypt(field("D"));

    // Emulates a list of keys and values that ends at its first absent value.
    const std::optional<QVariant> values[] = {
        h ? std::optional<QVariant>(*h) : std::nullopt,
        d ? std::optional<QVariant>(*d) : std::nullopt,
        object.contains(QLatin1String("F1"))
            ? std::optional<QVariant>(object.value(QLatin1String("F1")).toVariant())
            : std::nullopt,
        object.contains(QLatin1String("F2"))
            ? std::optional<QVariant>(object.value(QLatin1String("F2")).toVariant())
            : std::nullopt,
    };
    const QString keys[] = {QStringLiteral("H"), QStringLiteral("D"), QStringLiteral("F1"),
                            QStringLiteral("F2")};
    // Stops at the first absent value: with H decrypted but D absent, only H is kept even when F1
    // and F2 exist.
    for (std::size_t i = 0; i < std::size(values); ++i) {
        if (!values[i])
            break;
        reply.dictionary.append({keys[i], *values[i]});
    }
    return reply;
}

QStringList setupReplyFields(const QByteArray& body)
{
    const std::optional<QString> text = decodeUtf8Strict(body);
    if (!text)
        return {};
    // Empty parts are kept: "a^^b" gives three fields with an empty middle one, and an empty body
    // gives one empty field.
    return text->split(QLatin1Char('^'));
}

QString replyBodyForLog(const QByteArray& body)
{
    QJsonParseError parseError{};
    const QJsonDocument document = QJsonDocument::fromJson(body, &parseError);
    if (parseError.error != QJsonParseError::NoError || !document.isObject())
        return bodyHeadForLog(body);
    const QJsonObject object = document.object();
    QStringList members;
    for (auto it = object.constBegin(); it != object.constEnd(); ++it) {
        const QJsonValue value = it.value();
        // Lengths count UTF-16 units: {"H":"abc","N":1} is shown as {"H": (3), "N": (not a text)}.
        const QString shown = value.isString() ? QStringLiteral("(%1)").arg(value.toString().size())
                                               : QStringLiteral("(not a text)");
        members << QStringLiteral("\"%1\": %2").arg(it.key(), shown);
    }
    return QStringLiteral("{%1}").arg(members.join(QStringLiteral(", ")));
}

} // namespace hc
