// Messages under a session string: encrypt one text into a frame, decrypt one frame or a text of
// frames back to back, and the device text.

#include "net/envelope/KovrinPrimitives.h"

#include <cstring>
#include <mutex>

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

void wipeText(std::string& text)
{
    if (!text.empty())
        OPENSSL_cleanse(text.data(), text.size());
}

// What a session string gives the messages made or read under it.
struct SessionKeys
{
    SecretBytes key;
    SecretBytes iv;
    bool hasEnvelopedKey = false;
    Bytes envelopedKey;
    bool hasOption = false;
    Bytes option;
};

// Key and IV (and, for a container, the enveloped key and the option bytes) of a decoded session
// whose type (2, 3 or 100) and code are already checked.
int readSessionKeys(const Bytes& decoded, SessionKeys& keys)
{
    const int code = decoded[1];
    if (decoded[0] != kTypeContainer)
        return Kovrin_SplitKeyIv(code, decoded.data(), decoded.size(), keys.key, keys.iv);

    std::uint32_t flags = 0;
    std::vector<ContainerField> fields;
    struct WipeFields
    {
        std::vector<ContainerField>& f;
        ~WipeFields() { wipe(f); }
    } wipeFields{fields};
    if (const int rc = readContainer(decoded.data() + 2, decoded.size() - 2,
                                     {TagOption, TagEnvelopedKey, TagKeyIv}, flags, fields);
        rc != Ok)
        return rc;
    const Bytes* keyIv = nullptr;
    for (const ContainerField& field : fields) {
        switch (field.tag) {
        case TagOption:
            keys.hasOption = true;
            keys.option = field.value;
            break;
        case TagEnvelopedKey:
            keys.hasEnvelopedKey = true;
            keys.envelopedKey = field.value;
            break;
        case TagKeyIv:
            keyIv = &field.value;
            break;
        default: // read, counted and dropped
            break;
        }
    }
    // No key-and-IV field: the session is shorter than key and IV.
    if (!keyIv)
        return ErrFrameLength;
    return Kovrin_SplitKeyIv(code, keyIv->data(), keyIv->size(), keys.key, keys.iv);
}

int appendField(std::uint32_t tag, const Bytes& value, Bytes& payload)
{
    Bytes field;
    if (const int rc = Kovrin_WriteField(tag, value.data(), value.size(), field); rc != Ok)
        return rc;
    payload.insert(payload.end(), field.begin(), field.end());
    return Ok;
}

// The container message: header, enveloped key (when the session has one), cipher text, extra
// block (option byte 0 is 1), device field (option byte 1 is 1).
int buildContainerMessage(int code, const SessionKeys& keys, const Bytes& cipherText, std::string& frame)
{
    const bool withEnvelopedKey = keys.hasEnvelopedKey && !keys.envelopedKey.empty();
    const bool withExtra = keys.hasOption && !keys.option.empty() && keys.option[0] == 1;
    const bool withDevice = keys.hasOption && keys.option.size() >= 2 && keys.option[1] == 1;

    Bytes extra;
    if (withExtra) {
        // The plain extra block is the option bytes from offset 20 on; a shorter option value
        // gives an empty plain block (its cipher text is one block of padding).
        constexpr std::size_t kExtraOffset = 20;
        const std::size_t len = keys.option.size() > kExtraOffset ? keys.option.size() - kExtraOffset : 0;
        const unsigned char* start = len > 0 ? keys.option.data() + kExtraOffset : nullptr;
        if (const int rc = Kovrin_Encrypt(code, keys.key, keys.iv, start, len, extra); rc != Ok)
            return rc;
    }
    Bytes device;
    if (withDevice) {
        Bytes deviceText;
        if (const int rc = Kovrin_DeviceField(deviceText); rc != Ok)
            return rc;
        if (const int rc =
                Kovrin_Encrypt(code, keys.key, keys.iv, deviceText.data(), deviceText.size(), device);
            rc != Ok)
            return rc;
    }

    std::uint32_t flags = TagCipherText;
    if (withEnvelopedKey)
        flags |= TagEnvelopedKey;
    if (withExtra)
        flags |= TagExtra;
    if (withDevice)
        flags |= TagDevice;
    Bytes payload;
    if (const int rc = writeContainerHeader(flags, payload); rc != Ok)
        return rc;
    if (withEnvelopedKey) {
        if (const int rc = appendField(TagEnvelopedKey, keys.envelopedKey, payload); rc != Ok)
            return rc;
    }
    if (const int rc = appendField(TagCipherText, cipherText, payload); rc != Ok)
        return rc;
    if (withExtra) {
        if (const int rc = appendField(TagExtra, extra, payload); rc != Ok)
            return rc;
    }
    if (withDevice) {
        if (const int rc = appendField(TagDevice, device, payload); rc != Ok)
            return rc;
    }
    return Kovrin_BuildFrame(kTypeContainer, static_cast<unsigned char>(code), payload.data(), payload.size(),
                             frame);
}

// The type-3 message: the session string's frame text, then an inner type-3 frame of the cipher text.
int buildSessionMessage(const char* session, int code, const Bytes& cipherText, std::string& frame)
{
    std::string inner;
    if (const int rc = Kovrin_BuildFrame(kTypeWithSession, static_cast<unsigned char>(code),
                                         cipherText.data(), cipherText.size(), inner);
        rc != Ok)
        return rc;
    // The session parsed, so its nine digits and the characters they announce are there; any
    // characters after them are not part of the session string.
    const std::size_t sessionLen =
        kLengthDigits + static_cast<std::size_t>(digitsValue(session, kLengthDigits));
    Bytes payload;
    WipeOnExit wipePayload(payload); // the session text holds the key
    payload.reserve(sessionLen + inner.size());
    payload.insert(payload.end(), session, session + sessionLen);
    payload.insert(payload.end(), inner.begin(), inner.end());
    return Kovrin_BuildFrame(kTypeWithSession, static_cast<unsigned char>(code), payload.data(),
                             payload.size(), frame);
}

// The cipher text of a decoded message frame (type, code, payload) into cipherText.
int messageCipherText(const Bytes& message, Bytes& cipherText)
{
    const unsigned char* payload = message.data() + 2;
    const std::size_t payloadLen = message.size() - 2;
    switch (message[0]) {
    case kTypePlain:
        cipherText.assign(payload, payload + payloadLen);
        return Ok;
    case kTypeWithSession: {
        // Nine digits M, M characters of the sender's session string, then the inner frame text.
        if (payloadLen < kLengthDigits)
            return ErrFrameLength;
        if (!Kovrin_IsDigits(reinterpret_cast<const char*>(payload), kLengthDigits))
            return ErrNotDigits;
        const auto sessionLen =
            static_cast<std::size_t>(digitsValue(reinterpret_cast<const char*>(payload), kLengthDigits));
        if (sessionLen > payloadLen - kLengthDigits)
            return ErrFrameLength;
        const std::size_t innerStart = kLengthDigits + sessionLen;
        const std::string innerText(reinterpret_cast<const char*>(payload) + innerStart,
                                    payloadLen - innerStart);
        Bytes inner;
        if (const int rc = Kovrin_ParseFrame(innerText.c_str(), inner); rc != Ok)
            return rc;
        cipherText.assign(inner.begin() + 2, inner.end());
        return Ok;
    }
    case kTypeContainer: {
        std::uint32_t flags = 0;
        std::vector<ContainerField> fields;
        if (const int rc = readContainer(payload, payloadLen,
                                         {TagDevice, TagCipherText, TagEnvelopedKey, TagExtra, TagSkipped},
                                         flags, fields);
            rc != Ok)
            return rc;
        for (ContainerField& field : fields) {
            if (field.tag == TagCipherText)
                cipherText.swap(field.value);
        }
        // Without a cipher-text field the cipher text is empty and decryption fails.
        return Ok;
    }
    default:
        return ErrFrameType;
    }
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
        Bytes decoded;
        WipeOnExit wipeDecoded(decoded);
        if (const int rc = Kovrin_ParseFrame(session, decoded); rc != Ok)
            return rc;
        if (plainLen >= kLengthLimit)
            return ErrPlainTooLong;
        const int type = decoded[0];
        const int code = decoded[1];
        CipherSizes sizes;
        if (!isMessageType(type))
            return ErrFrameType;
        if (!cipherSizes(code, sizes))
            return ErrCipherCode;
        SessionKeys keys;
        if (const int rc = readSessionKeys(decoded, keys); rc != Ok)
            return rc;
        Bytes cipherText;
        if (const int rc = Kovrin_Encrypt(code, keys.key, keys.iv, plain, static_cast<std::size_t>(plainLen),
                                          cipherText);
            rc != Ok)
            return rc;

        std::string frame;
        int rc = Ok;
        if (type == kTypePlain)
            rc = Kovrin_BuildFrame(kTypePlain, static_cast<unsigned char>(code), cipherText.data(),
                                   cipherText.size(), frame);
        else if (type == kTypeWithSession)
            rc = buildSessionMessage(session, code, cipherText, frame);
        else
            rc = buildContainerMessage(code, keys, cipherText, frame);
        if (rc != Ok)
            return rc;
        char* out = outputText(frame);
        wipeText(frame);
        if (!out)
            return ErrMemory;
        *frameOut = out;
        return Ok;
    });
}

int Kovrin_DecFrame(const char* session, const char* frame, SecretBytes& plain)
{
    return guarded([&]() -> int {
        if (!session || !frame)
            return ErrNullInput;
        if (!plain.empty())
            return ErrOutputNotEmpty;
        Bytes decoded;
        WipeOnExit wipeDecoded(decoded);
        if (const int rc = Kovrin_ParseFrame(session, decoded); rc != Ok)
            return rc;
        const int code = decoded[1];
        CipherSizes sizes;
        if (!cipherSizes(code, sizes))
            return ErrCipherCode;
        if (!isMessageType(decoded[0]))
            return ErrFrameType;
        SessionKeys keys;
        if (const int rc = readSessionKeys(decoded, keys); rc != Ok)
            return rc;

        Bytes message;
        WipeOnExit wipeMessage(message); // a type-3 message carries the sender's session string
        if (const int rc = Kovrin_ParseFrame(frame, message); rc != Ok)
            return rc;
        // The key and IV are sized for the session's cipher: a frame of another code is refused.
        if (!cipherSizes(message[1], sizes) || message[1] != code)
            return ErrCipherCode;
        Bytes cipherText;
        if (const int rc = messageCipherText(message, cipherText); rc != Ok)
            return rc;
        return Kovrin_Decrypt(code, keys.key, keys.iv, cipherText.data(), cipherText.size(), plain);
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
        const int frames = Kovrin_CountFrames(text);
        if (frames <= 0)
            return ErrNullInput;
        // Counting succeeded, so the text ends (with its NUL) before 999,999,999 characters.
        const std::size_t textLen = std::strlen(text);
        const std::size_t capacity = textLen + 10;
        auto* out = static_cast<unsigned char*>(allocateOutput(capacity));
        if (!out)
            return ErrMemory;
        std::size_t total = 0;
        for (int i = 0; i < frames; ++i) {
            const long offset = Kovrin_FrameOffset(text, i);
            SecretBytes plain;
            int rc = offset < 0 ? ErrNullInput : Kovrin_DecFrame(session, text + offset, plain);
            // A plain text is always shorter than its frame; keep the terminator inside the buffer.
            if (rc == Ok && plain.size() >= capacity - total)
                rc = ErrFrameLength;
            if (rc != Ok) {
                Kovrin_Free(out);
                return rc;
            }
            if (!plain.empty())
                std::memcpy(out + total, plain.data(), plain.size());
            total += plain.size();
        }
        *plainOut = out;
        *plainLenOut = static_cast<long>(total);
        return Ok;
    });
}
