/*
 * Decodes request fields made of back-to-back, digit-prefixed frames, and encodes reply fields as
 * frames. decrypt() splits the text into frames and hands each to decryptFrame(). For type 100 and
 * 3 frames, decryptFrame() first looks for session keys cached under a digest of the frame's
 * enveloped key. If there are none, it falls back to the identity's full request decryption and
 * caches the session it returns. encrypt() is static and stateless: it cuts the plain text into
 * frames, and may deliberately switch the cipher code or spoil the first frame's digest. The only
 * shared state is the session cache, held under the mutex, and the atomic flag that turns it on.
 */
#include "localservice/EnvelopeCodec.h"

#include "net/envelope/KovrinInternal.h"

#include <QCryptographicHash>
#include <QMutexLocker>

#include <cstdio>
#include <string>
#include <vector>

namespace hc::localservice {
namespace {

using kovrin::Bytes;
using kovrin::ContainerField;
using kovrin::SecretBytes;
using kovrin::server::SessionKeys;

// Frames and type-3 session texts begin with this many decimal digits, which give the length of
// what follows. encrypt() writes the same width with "%09d".
constexpr std::size_t kDigits = 9;

// Wipes what a decoded frame held (a type-3 frame carries the sender's key and IV).
struct WipeBytes
{
    Bytes& bytes;
    ~WipeBytes() { kovrin::wipe(bytes); }
};
struct WipeFields
{
    std::vector<ContainerField>& fields;
    ~WipeFields() { kovrin::wipe(fields); }
};

bool allDigits(const char* p, std::size_t n)
{
    for (std::size_t i = 0; i < n; ++i) {
        if (p[i] < '0' || p[i] > '9')
            return false;
    }
    return true;
}

// The caller must have checked the digits with allDigits(). Exactly nine characters are read, so
// "000000042" gives 42.
std::size_t digitsValue(const char* p)
{
    std::size_t v = 0;
    for (std::size_t i = 0; i < kDigits; ++i)
        v = v * 10 + std::size_t(p[i] - '0');
    return v;
}

// The prefix keeps type-100 and type-3 keys apart, so equal bytes seen under the two frame types
// never share a cache entry.
QByteArray digest(const char* prefix, const unsigned char* data, std::size_t len)
{
    QCryptographicHash hash(QCryptographicHash::Sha256);
    hash.addData(QByteArrayView(prefix));
    hash.addData(QByteArrayView(reinterpret_cast<const char*>(data), qsizetype(len)));
    return hash.result();
}

QByteArray toQt(const SecretBytes& bytes)
{
    return QByteArray(reinterpret_cast<const char*>(bytes.data()), qsizetype(bytes.size()));
}

int decryptBytes(const SessionKeys& session, int code, const Bytes& cipher, SecretBytes& plain)
{
    // A cached session under another cipher code is refused before any decryption is tried. Empty
    // cipher text is refused too.
    if (session.code != code)
        return kovrin::ErrCipherCode;
    if (cipher.empty())
        return kovrin::ErrNullInput;
    return Kovrin_Decrypt(code, session.key, session.iv, cipher.data(), cipher.size(), plain);
}

void copyKeys(const SessionKeys& from, SessionKeys& to)
{
    to.code = from.code;
    to.key = from.key;
    to.iv = from.iv;
    // Only code, key and IV are copied, whether into the cache, out of it or into a reply.
    to.sessionText.clear(); // never kept: a type-3 session text holds the key and IV in clear
}

// Bytes of source repeated or cut to n bytes.
SecretBytes resized(const SecretBytes& source, std::size_t n)
{
    // The source is repeated or cut to length. A 3-byte source asked for 5 bytes gives s0 s1 s2 s0
    // s1. An empty source gives n zero bytes.
    SecretBytes out(n, 0);
    for (std::size_t i = 0; i < n && !source.empty(); ++i)
        out[i] = source[i % source.size()];
    return out;
}

} // namespace

int EnvelopeCodec::cachedSessions() const
{
    QMutexLocker lock(&m_mutex);
    return int(m_cache.size());
}

bool EnvelopeCodec::lookup(const QByteArray& cacheKey, SessionKeys& out) const
{
    QMutexLocker lock(&m_mutex);
    const auto it = m_cache.constFind(cacheKey);
    if (it == m_cache.constEnd())
        return false;
    copyKeys(*it, out);
    return true;
}

void EnvelopeCodec::remember(const QByteArray& cacheKey, const SessionKeys& session)
{
    QMutexLocker lock(&m_mutex);
    // A full cache is emptied whole rather than trimmed. After 1024 entries, the next insert
    // leaves exactly one.
    if (m_cache.size() >= kCacheLimit)
        m_cache.clear();
    SessionKeys keys;
    copyKeys(session, keys);
    m_cache.insert(cacheKey, std::move(keys));
}

int EnvelopeCodec::decrypt(const QByteArray& text, DecryptedField& out)
{
    // The output is reset first, so nothing from an earlier call is left in it, even when the text
    // is empty.
    out = DecryptedField();
    if (text.isEmpty())
        return kovrin::ErrNullInput;
    qsizetype at = 0;
    bool first = true;
    while (at < text.size()) {
        const qsizetype left = text.size() - at;
        if (left < qsizetype(kDigits))
            return kovrin::ErrFrameLength;
        if (!allDigits(text.constData() + at, kDigits))
            return kovrin::ErrNotDigits;
        const std::size_t n = digitsValue(text.constData() + at);
        // For example, "000000005abcde" has n = 5 and 5 characters left after the digits, so it is
        // one frame of 14 characters. A zero length, or one longer than what remains, gives
        // ErrFrameLength.
        if (n == 0 || n > std::size_t(left) - kDigits)
            return kovrin::ErrFrameLength;
        // The frame keeps its own digits, since Kovrin_ParseFrame and decryptRequest both take the
        // whole frame.
        const std::string frame(text.constData() + at, kDigits + n);
        at += qsizetype(kDigits + n);

        DecryptedField one;
        if (const int rc = decryptFrame(frame, one); rc != 0)
            return rc;
        // The first frame fixes frameType, code and session. Each later frame adds only its plain
        // text, and must use the same cipher code.
        if (first) {
            out = std::move(one);
            first = false;
        } else {
            if (one.code != out.code)
                return kovrin::ErrCipherCode;
            out.plain += one.plain;
        }
    }
    return 0;
}

int EnvelopeCodec::decryptFrame(const std::string& frame, DecryptedField& out)
{
    Bytes decoded;
    WipeBytes wipeDecoded{decoded};
    if (const int rc = Kovrin_ParseFrame(frame.c_str(), decoded); rc != 0)
        return rc;
    // Bytes 0 and 1 of the decoded frame are its type and cipher code. The container or session
    // text starts at byte 2.
    const int type = decoded[0];
    const int code = decoded[1];

    // With the cache on, find the enveloped form of the session the frame carries.
    QByteArray cacheKey;
    std::vector<ContainerField> fields;
    WipeFields wipeFields{fields};
    std::string innerText;
    // For type 100, the cache key is the digest of the enveloped-key field. The other fields are
    // kept for decrypting when the cache has the key.
    if (m_cacheEnabled && type == 100) {
        std::uint32_t flags = 0;
        if (const int rc =
                kovrin::readContainer(decoded.data() + 2, decoded.size() - 2,
                                      {kovrin::TagDevice, kovrin::TagCipherText, kovrin::TagEnvelopedKey,
                                       kovrin::TagExtra, kovrin::TagSkipped},
                                      flags, fields);
            rc != 0)
            return rc;
        for (const ContainerField& field : fields) {
            if (field.tag == kovrin::TagEnvelopedKey)
                cacheKey = digest("100:", field.value.data(), field.value.size());
        }
    } else if (m_cacheEnabled && type == 3) {
        const char* payload = reinterpret_cast<const char*>(decoded.data()) + 2;
        const std::size_t len = decoded.size() - 2;
        if (len < kDigits || !allDigits(payload, kDigits))
            return kovrin::ErrNotDigits;
        const std::size_t m = digitsValue(payload);
        if (m == 0 || m > len - kDigits)
            return kovrin::ErrFrameLength;
        cacheKey = digest("3:", reinterpret_cast<const unsigned char*>(payload), kDigits + m);
        innerText.assign(payload + kDigits + m, len - kDigits - m);
    }

    SessionKeys cached;
    // A cache hit skips the private-key unwrap. Every field present is still decrypted with the
    // cached key and IV, so a bad field fails as it would without the cache.
    if (!cacheKey.isEmpty() && lookup(cacheKey, cached)) {
        SecretBytes plain;
        if (type == 100) {
            const Bytes* cipher = nullptr;
            const Bytes* extra = nullptr;
            const Bytes* device = nullptr;
            for (const ContainerField& field : fields) {
                if (field.tag == kovrin::TagCipherText)
                    cipher = &field.value;
                else if (field.tag == kovrin::TagExtra)
                    extra = &field.value;
                else if (field.tag == kovrin::TagDevice)
                    device = &field.value;
            }
            if (cipher == nullptr)
                return kovrin::ErrNullInput;
            if (const int rc = decryptBytes(cached, code, *cipher, plain); rc != 0)
                return rc;
            // The extra field only has to decrypt. Its plain text is dropped, and only hasExtra is
            // reported.
            if (extra != nullptr) {
                SecretBytes extraPlain;
                if (const int rc = decryptBytes(cached, code, *extra, extraPlain); rc != 0)
                    return rc;
                out.hasExtra = true;
            }
            if (device != nullptr) {
                SecretBytes devicePlain;
                if (const int rc = decryptBytes(cached, code, *device, devicePlain); rc != 0)
                    return rc;
                out.hasDevice = true;
                out.device = toQt(devicePlain);
            }
        } else {
            Bytes inner;
            if (const int rc = Kovrin_ParseFrame(innerText.c_str(), inner); rc != 0)
                return rc;
            // The inner frame must be type 3 under the same cipher code as the outer one.
            if (inner[0] != 3)
                return kovrin::ErrFrameType;
            if (inner[1] != code)
                return kovrin::ErrCipherCode;
            const Bytes cipher(inner.begin() + 2, inner.end());
            if (const int rc = decryptBytes(cached, code, cipher, plain); rc != 0)
                return rc;
        }
        out.frameType = type;
        out.code = code;
        out.plain = toQt(plain);
        copyKeys(cached, out.session);
        return 0;
    }

    kovrin::server::Request request;
    // This path runs on a cache miss, with the cache off, or for any other frame type, such as
    // type 2.
    if (const int rc = m_identity.decryptRequest(frame.c_str(), request); rc != 0)
        return rc;
    // A session is remembered only when a cache key was computed. That means the cache was on and
    // the frame was type 100 or 3.
    if (!cacheKey.isEmpty())
        remember(cacheKey, request.session);
    out.frameType = request.frameType;
    out.code = request.code;
    out.plain = toQt(request.plain);
    out.hasExtra = request.hasExtra;
    out.hasDevice = request.hasDevice;
    if (request.hasDevice)
        out.device = toQt(request.device);
    copyKeys(request.session, out.session);
    return 0;
}

int EnvelopeCodec::otherCode(int code)
{
    // Seed maps to Aria128, and every other code maps to Seed.
    return code == kovrin::Seed ? kovrin::Aria128 : kovrin::Seed;
}

int EnvelopeCodec::encrypt(const SessionKeys& session, int frameType, const QByteArray& plain,
                           int maxFrameBytes, const QByteArray& tag, Breakage breakage, QByteArray& out)
{
    out.clear();
    if (plain.isEmpty())
        return kovrin::ErrNullInput;
    SessionKeys keys;
    copyKeys(session, keys);
    // The reply switches to the other cipher. The session's key and IV are repeated or cut to that
    // cipher's sizes, so a client using its own session keys cannot decrypt the reply.
    if (breakage == Breakage::OtherCipherCode) {
        kovrin::CipherSizes sizes;
        keys.code = otherCode(session.code);
        if (!kovrin::cipherSizes(keys.code, sizes))
            return kovrin::ErrCipherCode;
        keys.key = resized(session.key, std::size_t(sizes.keyBytes));
        keys.iv = resized(session.iv, std::size_t(sizes.ivBytes));
    }
    if (frameType == 3) {
        // An empty tag becomes "-". A tag "AB" gives the session text "000000002AB".
        const QByteArray text = tag.isEmpty() ? QByteArrayLiteral("-") : tag;
        char digits[16];
        std::snprintf(digits, sizeof digits, "%09d", int(text.size()));
        const QByteArray sessionText = QByteArray(digits) + text;
        keys.sessionText.assign(sessionText.begin(), sessionText.end());
    }
    // With 10 plain bytes and maxFrameBytes 4, the frames hold 4, 4 and 2 bytes. Zero or a
    // negative value gives one frame.
    const qsizetype step = maxFrameBytes > 0 ? maxFrameBytes : plain.size();
    for (qsizetype at = 0; at < plain.size(); at += step) {
        const qsizetype n = std::min(step, plain.size() - at);
        std::string frame;
        if (const int rc = kovrin::server::encryptReply(
                keys, frameType, reinterpret_cast<const unsigned char*>(plain.constData() + at),
                std::size_t(n), frame);
            rc != 0)
            return rc;
        out += QByteArray::fromStdString(frame);
    }
    if (breakage == Breakage::WrongDigest) {
        // The last byte of the first frame is the last byte of its SHA-1 digest.
        const qsizetype n = out.left(qsizetype(kDigits)).toLongLong();
        QByteArray body = QByteArray::fromBase64(out.mid(qsizetype(kDigits), n));
        if (body.isEmpty())
            return kovrin::ErrFrameLength;
        body[body.size() - 1] = char(body.at(body.size() - 1) ^ 0x5a);
        out.replace(qsizetype(kDigits), n, body.toBase64());
    }
    return 0;
}

} // namespace hc::localservice
