// Messages under a session string: encrypt one text into a frame, decrypt one frame or a text of
// frames back to back, and the device text.

#include "net/envelope/KovrinPrimitives.h"

#include <cstring>
#include <mutex>
#include <utility>

using namespace kovrin;

namespace {

std::mutex& bundleMutex()
{
    static std::mutex mutex;
    return mutex;
}
std::string& bundleIdentifier()
{
    static std::string id;
    return id;
}

constexpr unsigned char kTypePlain = 2;
constexpr unsigned char kTypeWithSession = 3;
constexpr unsigned char kTypeContainer = 100;

bool isMessageType(int type)
{
    return type == kTypePlain || type == kTypeWithSession || type == kTypeContainer;
}

// A session string read for one call: its decoded bytes (wiped when the call ends) and views of the
// key, IV, enveloped key and option bytes inside them.
struct OpenSession
{
    Bytes decoded; // type, code, payload
    int code = 0;
    const unsigned char* key = nullptr;
    std::size_t keyLen = 0;
    const unsigned char* iv = nullptr;
    std::size_t ivLen = 0;
    bool hasEnvelopedKey = false;
    const unsigned char* envelopedKey = nullptr;
    std::size_t envelopedKeyLen = 0;
    bool hasOption = false;
    const unsigned char* option = nullptr;
    std::size_t optionLen = 0;

    OpenSession() = default;
    OpenSession(const OpenSession&) = delete;
    OpenSession& operator=(const OpenSession&) = delete;
    ~OpenSession() { wipe(decoded); }

    int type() const { return decoded[0]; }
    CipherRun cipherRun() const { return CipherRun(code, key, keyLen, iv, ivLen); }
};

// Key = the k bytes ending v bytes before the end of buf, IV = the last v bytes (the rules of
// Kovrin_SplitKeyIv, without copies).
int splitKeyIv(const unsigned char* buf, std::size_t len, OpenSession& session)
{
    CipherSizes sizes;
    if (!cipherSizes(session.code, sizes))
        return ErrCipherCode;
    const auto k = static_cast<std::size_t>(sizes.keyBytes);
    const auto v = static_cast<std::size_t>(sizes.ivBytes);
    if (!buf || len < k + v)
        return ErrFrameLength;
    session.key = buf + len - v - k;
    session.keyLen = k;
    session.iv = buf + len - v;
    session.ivLen = v;
    return Ok;
}

// Key and IV (and, for a container, the enveloped key and the option bytes) of a decoded session
// whose type (2, 3 or 100) and code are already checked.
int readSessionKeys(OpenSession& session)
{
    session.code = session.decoded[1];
    if (session.type() != kTypeContainer)
        return splitKeyIv(session.decoded.data(), session.decoded.size(), session);

    ContainerView container;
    if (const int rc = readContainerView(session.decoded.data() + 2, session.decoded.size() - 2,
                                         {TagOption, TagEnvelopedKey, TagKeyIv}, container);
        rc != Ok)
        return rc;
    const FieldView* keyIv = nullptr;
    for (std::size_t i = 0; i < container.count; ++i) {
        const FieldView& field = container.fields[i];
        switch (field.tag) {
        case TagOption:
            session.hasOption = true;
            session.option = field.value;
            session.optionLen = field.len;
            break;
        case TagEnvelopedKey:
            session.hasEnvelopedKey = true;
            session.envelopedKey = field.value;
            session.envelopedKeyLen = field.len;
            break;
        case TagKeyIv:
            keyIv = &field;
            break;
        default: // read, counted and dropped
            break;
        }
    }
    // No key-and-IV field: the session is shorter than key and IV.
    if (!keyIv)
        return ErrFrameLength;
    return splitKeyIv(keyIv->value, keyIv->len, session);
}

// A session for reading messages: parsed, its code and type checked, keys read.
int openForReading(const char* sessionText, OpenSession& session)
{
    if (const int rc = Kovrin_ParseFrame(sessionText, session.decoded); rc != Ok)
        return rc;
    CipherSizes sizes;
    if (!cipherSizes(session.decoded[1], sizes))
        return ErrCipherCode;
    if (!isMessageType(session.type()))
        return ErrFrameType;
    return readSessionKeys(session);
}

// The frame text of body (type, code, payload) into a new output buffer: the checks of
// Kovrin_BuildFrame, then SHA-1 appended to body and the Base64 text written straight to the output.
int finishFrame(Bytes& body, char** frameOut)
{
    const std::size_t bodyLen = body.size();
    if (bodyLen - 2 >= static_cast<std::size_t>(kLengthLimit) ||
        base64Length(bodyLen + kDigestBytes) >= static_cast<std::size_t>(kLengthLimit))
        return ErrFrameTooLong;
    body.resize(bodyLen + kDigestBytes);
    if (const int rc = sha1(body.data(), bodyLen, body.data() + bodyLen); rc != Ok)
        return rc;
    const std::size_t textLen = base64Length(body.size());
    auto* out = static_cast<char*>(allocateOutput(kLengthDigits + textLen + 1));
    if (!out)
        return ErrMemory;
    writeLengthDigits(static_cast<long>(textLen), reinterpret_cast<unsigned char*>(out));
    if (const int rc = base64EncodeTo(body.data(), body.size(), out + kLengthDigits); rc != Ok) {
        Kovrin_Free(out);
        return rc;
    }
    *frameOut = out;
    return Ok;
}

// The checks Kovrin_WriteField makes of a field's value length.
int fieldLengthCheck(std::size_t len)
{
    if (len == 0)
        return ErrNullInput;
    if (len >= static_cast<std::size_t>(kLengthLimit))
        return ErrPlainTooLong;
    return Ok;
}

// A field under construction inside a body: its nine length digits are written once its value is
// complete (finishField).
std::size_t beginField(std::uint32_t tag, Bytes& body)
{
    appendBigEndian32(tag, body);
    body.resize(body.size() + kLengthDigits, '0');
    return body.size();
}
void finishField(std::size_t valueStart, std::size_t valueEnd, Bytes& body)
{
    writeLengthDigits(static_cast<long>(valueEnd - valueStart), body.data() + valueStart - kLengthDigits);
}

// The type-2 message body: type, code, cipher text.
int plainMessage(const OpenSession& session, CipherRun& run, const unsigned char* plain, std::size_t plainLen,
                 Bytes& body)
{
    CipherSizes sizes;
    (void)cipherSizes(session.code, sizes);
    body.reserve(2 + plainLen + static_cast<std::size_t>(sizes.blockBytes) + kDigestBytes);
    body.push_back(kTypePlain);
    body.push_back(static_cast<unsigned char>(session.code));
    return run.encrypt(plain, plainLen, body);
}

// The container message body: header, enveloped key (when the session has one), cipher text, extra
// block (option byte 0 is 1), device field (option byte 1 is 1). Every value is encrypted in place;
// the field lengths are checked once all are there.
int containerMessage(const OpenSession& session, CipherRun& run, const unsigned char* plain,
                     std::size_t plainLen, Bytes& body)
{
    const bool withEnvelopedKey = session.hasEnvelopedKey && session.envelopedKeyLen > 0;
    const bool withExtra = session.hasOption && session.optionLen > 0 && session.option[0] == 1;
    const bool withDevice = session.hasOption && session.optionLen >= 2 && session.option[1] == 1;
    // The plain extra block is the option bytes from offset 20 on; a shorter option value gives an
    // empty plain block (its cipher text is one block of padding).
    constexpr std::size_t kExtraOffset = 20;
    const std::size_t extraLen =
        withExtra && session.optionLen > kExtraOffset ? session.optionLen - kExtraOffset : 0;

    std::uint32_t flags = TagCipherText;
    if (withEnvelopedKey)
        flags |= TagEnvelopedKey;
    if (withExtra)
        flags |= TagExtra;
    if (withDevice)
        flags |= TagDevice;

    CipherSizes sizes;
    (void)cipherSizes(session.code, sizes);
    const auto block = static_cast<std::size_t>(sizes.blockBytes);
    constexpr std::size_t kFieldHeader = 4 + kLengthDigits;
    body.reserve(2 + 6 + (withEnvelopedKey ? kFieldHeader + session.envelopedKeyLen : 0) + kFieldHeader +
                 plainLen + block + (withExtra ? kFieldHeader + extraLen + block : 0) +
                 (withDevice ? kFieldHeader + 64 : 0) + kDigestBytes);
    body.push_back(kTypeContainer);
    body.push_back(static_cast<unsigned char>(session.code));
    body.push_back(2);
    body.push_back(1);
    appendBigEndian32(flags, body);

    std::size_t envStart = 0;
    if (withEnvelopedKey) {
        envStart = beginField(TagEnvelopedKey, body);
        body.insert(body.end(), session.envelopedKey, session.envelopedKey + session.envelopedKeyLen);
    }
    const std::size_t cipherStart = beginField(TagCipherText, body);
    if (const int rc = run.encrypt(plain, plainLen, body); rc != Ok)
        return rc;
    const std::size_t cipherEnd = body.size();
    std::size_t extraStart = 0;
    if (withExtra) {
        extraStart = beginField(TagExtra, body);
        const unsigned char* start = extraLen > 0 ? session.option + kExtraOffset : nullptr;
        if (const int rc = run.encrypt(start, extraLen, body); rc != Ok)
            return rc;
    }
    const std::size_t extraEnd = body.size();
    std::size_t deviceStart = 0;
    if (withDevice) {
        Bytes deviceText;
        if (const int rc = Kovrin_DeviceField(deviceText); rc != Ok)
            return rc;
        deviceStart = beginField(TagDevice, body);
        if (const int rc = run.encrypt(deviceText.data(), deviceText.size(), body); rc != Ok)
            return rc;
    }
    const std::size_t deviceEnd = body.size();

    // The field lengths, in field order.
    if (withEnvelopedKey) {
        if (const int rc = fieldLengthCheck(session.envelopedKeyLen); rc != Ok)
            return rc;
        finishField(envStart, envStart + session.envelopedKeyLen, body);
    }
    if (const int rc = fieldLengthCheck(cipherEnd - cipherStart); rc != Ok)
        return rc;
    finishField(cipherStart, cipherEnd, body);
    if (withExtra) {
        if (const int rc = fieldLengthCheck(extraEnd - extraStart); rc != Ok)
            return rc;
        finishField(extraStart, extraEnd, body);
    }
    if (withDevice) {
        if (const int rc = fieldLengthCheck(deviceEnd - deviceStart); rc != Ok)
            return rc;
        finishField(deviceStart, deviceEnd, body);
    }
    return Ok;
}

// The type-3 message body: type, code, the session string's frame text, then an inner type-3 frame
// of the cipher text.
int sessionMessage(const char* sessionText, const OpenSession& session, CipherRun& run,
                   const unsigned char* plain, std::size_t plainLen, Bytes& body)
{
    Bytes cipherText;
    if (const int rc = run.encrypt(plain, plainLen, cipherText); rc != Ok)
        return rc;
    std::string inner;
    if (const int rc = Kovrin_BuildFrame(kTypeWithSession, static_cast<unsigned char>(session.code),
                                         cipherText.data(), cipherText.size(), inner);
        rc != Ok)
        return rc;
    // The session parsed, so its nine digits and the characters they announce are there; any
    // characters after them are not part of the session string.
    const std::size_t sessionLen =
        kLengthDigits + static_cast<std::size_t>(digitsValue(sessionText, kLengthDigits));
    body.reserve(2 + sessionLen + inner.size() + kDigestBytes);
    body.push_back(kTypeWithSession);
    body.push_back(static_cast<unsigned char>(session.code));
    body.insert(body.end(), sessionText, sessionText + sessionLen);
    body.insert(body.end(), inner.begin(), inner.end());
    return Ok;
}

// The cipher text of a decoded message frame (type, code, payload), in place: inside message, or
// for a type-3 message inside inner (which receives the decoded inner frame).
int messageCipherText(const Bytes& message, Bytes& inner, const unsigned char*& cipherText,
                      std::size_t& cipherLen)
{
    const unsigned char* payload = message.data() + 2;
    const std::size_t payloadLen = message.size() - 2;
    cipherText = nullptr;
    cipherLen = 0;
    switch (message[0]) {
    case kTypePlain:
        cipherText = payload;
        cipherLen = payloadLen;
        return Ok;
    case kTypeWithSession: {
        // Nine digits M, M characters of the sender's session string, then the inner frame text.
        if (payloadLen < kLengthDigits)
            return ErrFrameLength;
        if (!allDigits(reinterpret_cast<const char*>(payload), kLengthDigits))
            return ErrNotDigits;
        const auto sessionLen =
            static_cast<std::size_t>(digitsValue(reinterpret_cast<const char*>(payload), kLengthDigits));
        if (sessionLen > payloadLen - kLengthDigits)
            return ErrFrameLength;
        const std::size_t innerStart = kLengthDigits + sessionLen;
        if (const int rc = parseFrameText(reinterpret_cast<const char*>(payload) + innerStart,
                                          payloadLen - innerStart, inner);
            rc != Ok)
            return rc;
        cipherText = inner.data() + 2;
        cipherLen = inner.size() - 2;
        return Ok;
    }
    case kTypeContainer: {
        ContainerView container;
        if (const int rc = readContainerView(
                payload, payloadLen, {TagDevice, TagCipherText, TagEnvelopedKey, TagExtra, TagSkipped},
                container);
            rc != Ok)
            return rc;
        for (std::size_t i = 0; i < container.count; ++i) {
            if (container.fields[i].tag == TagCipherText) {
                cipherText = container.fields[i].value;
                cipherLen = container.fields[i].len;
            }
        }
        // Without a cipher-text field the cipher text is empty and decryption fails.
        return Ok;
    }
    default:
        return ErrFrameType;
    }
}

// The cipher text of the frame at the start of frame under an open session. message and inner must
// be empty; they receive the decoded frame (and inner frame) that the cipher text is read from.
int frameCipherText(const OpenSession& session, const char* frame, Bytes& message, Bytes& inner,
                    const unsigned char*& cipherText, std::size_t& cipherLen)
{
    if (const int rc = Kovrin_ParseFrame(frame, message); rc != Ok)
        return rc;
    // The key and IV are sized for the session's cipher: a frame of another code is refused.
    CipherSizes sizes;
    if (!cipherSizes(message[1], sizes) || message[1] != session.code)
        return ErrCipherCode;
    return messageCipherText(message, inner, cipherText, cipherLen);
}

// Decrypts the frame at the start of frame under an open session (see frameCipherText).
int decryptMessage(const OpenSession& session, CipherRun& run, const char* frame, Bytes& message,
                   Bytes& inner, SecretBytes& plain)
{
    const unsigned char* cipherText = nullptr;
    std::size_t cipherLen = 0;
    if (const int rc = frameCipherText(session, frame, message, inner, cipherText, cipherLen); rc != Ok)
        return rc;
    return run.decrypt(cipherText, cipherLen, plain);
}

} // namespace

void kovrin::setBundleIdentifier(const char* bundleId)
{
    std::lock_guard lock(bundleMutex());
    bundleIdentifier() = bundleId ? bundleId : "";
}

int Kovrin_DeviceField(Bytes& out)
{
    return guarded([&]() -> int {
        if (!out.empty())
            return ErrOutputNotEmpty;
        std::lock_guard lock(bundleMutex());
        const std::string& id = bundleIdentifier();
        if (id.empty())
            return ErrNoAppInfo;
        static const char kDevice[] = "iPhone    "; // "iPhone" and blanks up to 10 bytes
        out.reserve(10 + id.size());
        out.insert(out.end(), kDevice, kDevice + 10);
        out.insert(out.end(), id.begin(), id.end());
        return Ok;
    });
}

int Kovrin_EncData1(const char* session, const unsigned char* plain, long plainLen, char** frameOut)
{
    return guarded([&]() -> int {
        if (!session || !plain || plainLen <= 0 || !frameOut)
            return ErrNullInput;
        if (*frameOut)
            return ErrOutputNotEmpty;
        OpenSession open;
        if (const int rc = Kovrin_ParseFrame(session, open.decoded); rc != Ok)
            return rc;
        if (plainLen >= kLengthLimit)
            return ErrPlainTooLong;
        const int type = open.type();
        CipherSizes sizes;
        if (!isMessageType(type))
            return ErrFrameType;
        if (!cipherSizes(open.decoded[1], sizes))
            return ErrCipherCode;
        if (const int rc = readSessionKeys(open); rc != Ok)
            return rc;
        CipherRun run = open.cipherRun();
        const auto len = static_cast<std::size_t>(plainLen);
        Bytes body;
        WipeOnExit wipeBody(body); // a type-3 message carries the session string
        int rc = Ok;
        if (type == kTypePlain)
            rc = plainMessage(open, run, plain, len, body);
        else if (type == kTypeWithSession)
            rc = sessionMessage(session, open, run, plain, len, body);
        else
            rc = containerMessage(open, run, plain, len, body);
        if (rc != Ok)
            return rc;
        return finishFrame(body, frameOut);
    });
}

int Kovrin_DecFrame(const char* session, const char* frame, SecretBytes& plain)
{
    return guarded([&]() -> int {
        if (!session || !frame)
            return ErrNullInput;
        if (!plain.empty())
            return ErrOutputNotEmpty;
        OpenSession open;
        if (const int rc = openForReading(session, open); rc != Ok)
            return rc;
        CipherRun run = open.cipherRun();
        Bytes message;
        WipeOnExit wipeMessage(message); // a type-3 message carries the sender's session string
        Bytes inner;
        return decryptMessage(open, run, frame, message, inner, plain);
    });
}

int Kovrin_DecData(const char* session, const char* text, unsigned char** plainOut, long* plainLenOut)
{
    return guarded([&]() -> int {
        if (!session || !text || !plainOut || !plainLenOut)
            return ErrNullInput;
        if (*plainOut)
            return ErrOutputNotEmpty;
        *plainLenOut = 0;
        FrameWalk walk(text);
        std::size_t offset = walk.next();
        if (offset == FrameWalk::npos)
            return ErrNullInput;
        // A frame was found, so the text ends (with its NUL) before 999,999,999 characters.
        const std::size_t capacity = walk.length() + 10;
        struct Output
        {
            unsigned char* bytes;
            ~Output() { Kovrin_Free(bytes); } // released unless handed over
        } out{static_cast<unsigned char*>(allocateOutput(capacity))};
        if (!out.bytes)
            return ErrMemory;

        // The session is read once for all frames (every frame would read it the same way).
        OpenSession open;
        if (const int rc = openForReading(session, open); rc != Ok)
            return rc;
        CipherRun run = open.cipherRun();
        Bytes message;
        WipeOnExit wipeMessage(message); // a type-3 message carries the sender's session string
        Bytes inner;
        std::size_t total = 0;
        for (; offset != FrameWalk::npos; offset = walk.next()) {
            wipe(message);
            message.clear();
            inner.clear();
            const unsigned char* cipherText = nullptr;
            std::size_t cipherLen = 0;
            if (const int rc = frameCipherText(open, text + offset, message, inner, cipherText, cipherLen);
                rc != Ok)
                return rc;
            // Straight into the output, no copy between. A plain text is always shorter than its
            // frame: the room left (less one byte, the terminator's) holds the cipher text and a
            // block unless the frame is not what it claims.
            std::size_t written = 0;
            if (const int rc = run.decryptTo(cipherText, cipherLen, out.bytes + total, capacity - total - 1, written);
                rc != Ok)
                return rc;
            total += written;
        }
        *plainOut = std::exchange(out.bytes, nullptr);
        *plainLenOut = static_cast<long>(total);
        return Ok;
    });
}
