// Frames, fields, containers, key-and-IV split and the frame walk of a text.

#include "net/envelope/KovrinPrimitives.h"

#include <algorithm>
#include <cstring>
#include <limits>

using namespace kovrin;

namespace {

// Characters of text up to its first NUL, looking at no more than limit characters (never reads
// past the NUL).
std::size_t textLength(const char* text, std::size_t limit)
{
    return strnlen(text, limit);
}

// One step of the frame walk: the length of the frame at offset, or 0 when none is complete there.
std::size_t completeFrameAt(const char* text, std::size_t length, std::size_t offset)
{
    // In the walk the offset never passes length, because every accepted frame fits in what was
    // left, so this subtraction cannot wrap; fewer than nine characters left ends the walk.
    if (length - offset < kLengthDigits || !allDigits(text + offset, kLengthDigits))
        return 0;
    const long value = digitsValue(text + offset, kLengthDigits);
    // A zero length is refused so every accepted frame moves the walk forward. For example, with
    // length 20, offset 0 and digits "000000005", 5 fits in the 11 characters left and the frame
    // is 14 characters long.
    if (value <= 0 || static_cast<std::size_t>(value) > length - offset - kLengthDigits)
        return 0;
    return kLengthDigits + static_cast<std::size_t>(value);
}

// A field header is a four-byte big-endian tag followed by nine length digits.
constexpr std::size_t kFieldHeader = 4 + kLengthDigits;

} // namespace

bool Kovrin_IsDigits(const char* text, std::size_t n)
{
    return allDigits(text, n);
}

int Kovrin_ParseFrame(const char* text, Bytes& decoded)
{
    // With no bound given, only the NUL limits the reads, and strnlen never goes past it.
    return parseFrameText(text, std::numeric_limits<std::size_t>::max(), decoded);
}

int kovrin::parseFrameText(const char* text, std::size_t avail, Bytes& decoded)
{
    return guarded([&]() -> int {
        if (!text)
            return ErrNullInput;
        if (!decoded.empty())
            return ErrOutputNotEmpty;
        // This reads at most nine characters and stops at a NUL, so a text shorter than nine
        // characters gives fewer digits here.
        const std::size_t digits = textLength(text, std::min(kLengthDigits, avail));
        if (!allDigits(text, digits))
            return ErrNotDigits;
        const long n = digitsValue(text, digits);
        if (n <= 0 || digits < kLengthDigits)
            return ErrFrameLength;
        const char* base64 = text + kLengthDigits;
        const std::size_t limit = std::min(static_cast<std::size_t>(n), avail - kLengthDigits);
        // The Base64 text must hold all n announced characters before any NUL or the avail bound.
        // Characters past them are ignored.
        if (textLength(base64, limit) < static_cast<std::size_t>(n))
            return ErrFrameLength;
        // Decoded in place: on any failure the bytes are wiped and decoded is left empty.
        struct Discard
        {
            Bytes& bytes;
            bool keep = false;
            // This runs on every exit after this point, including early returns and a bad_alloc
            // unwinding toward guarded. Unless keep was set, decoded ends up empty and zeroed.
            ~Discard()
            {
                if (!keep) {
                    wipe(bytes);
                    bytes.clear();
                }
            }
        } discard{decoded};
        // decoded is empty here, so it receives only the n decoded bytes.
        if (const int rc = base64Decode(base64, static_cast<std::size_t>(n), decoded); rc != Ok)
            return rc;
        // The last kDigestBytes bytes are the SHA-1 of everything before them, and bodyLen counts
        // the bytes that digest covers.
        if (decoded.size() < kDigestBytes)
            return ErrFrameLength;
        const std::size_t bodyLen = decoded.size() - kDigestBytes;
        unsigned char digest[kDigestBytes];
        if (const int rc = sha1(decoded.data(), bodyLen, digest); rc != Ok)
            return rc;
        if (std::memcmp(digest, decoded.data() + bodyLen, kDigestBytes) != 0)
            return ErrDigest;
        // Every reader looks at the type and the code: a frame without them is too short.
        if (bodyLen < 2)
            return ErrFrameLength;
        // The digest is zeroed before the resize drops it, so the spare capacity keeps no copy of
        // it.
        secureWipe(decoded.data() + bodyLen, kDigestBytes);
        decoded.resize(bodyLen);
        // keep is set only once every check has passed.
        discard.keep = true;
        return Ok;
    });
}

int Kovrin_BuildFrame(unsigned char type, unsigned char code, const unsigned char* payload,
                      std::size_t payloadLen, std::string& frameOut)
{
    return guarded([&]() -> int {
        if (!frameOut.empty())
            return ErrOutputNotEmpty;
        CipherSizes sizes;
        // Only a code that cipherSizes accepts can be framed.
        if (!cipherSizes(code, sizes))
            return ErrCipherCode;
        if (!payload && payloadLen > 0)
            return ErrNullInput;
        // Checked before anything is read or allocated.
        if (payloadLen >= static_cast<std::size_t>(kLengthLimit) ||
            base64Length(2 + payloadLen + kDigestBytes) >= static_cast<std::size_t>(kLengthLimit))
            return ErrFrameTooLong;
        Bytes bytes;
        WipeOnExit wipeBytes(bytes); // a session frame carries its key
        // The exact final size is reserved, so the later insert and resize never reallocate. A
        // reallocation would leave an unwiped copy of the key behind, outside the reach of
        // wipeBytes.
        bytes.reserve(2 + payloadLen + kDigestBytes);
        bytes.push_back(type);
        bytes.push_back(code);
        if (payloadLen > 0)
            bytes.insert(bytes.end(), payload, payload + payloadLen);
        // This makes room for the digest, which sha1 then writes straight after type, code and
        // payload.
        bytes.resize(bytes.size() + kDigestBytes);
        if (const int rc = sha1(bytes.data(), 2 + payloadLen, bytes.data() + 2 + payloadLen); rc != Ok)
            return rc;
        std::string text;
        text.reserve(kLengthDigits + base64Length(bytes.size()));
        // The nine digits count Base64 characters, not decoded bytes, and parseFrameText reads
        // them back as n.
        appendLengthDigits(static_cast<long>(base64Length(bytes.size())), text);
        if (const int rc = base64Encode(bytes.data(), bytes.size(), text); rc != Ok)
            return rc;
        // frameOut changes only on success, and the swap avoids a copy.
        frameOut.swap(text);
        return Ok;
    });
}

int kovrin::readFieldView(std::uint32_t expectedTag, const unsigned char* start, std::size_t avail,
                          FieldView& field, std::size_t& consumed)
{
    if (!start)
        return ErrNullInput;
    if (avail < 4 || readBigEndian32(start) != expectedTag)
        return ErrFieldTag;
    const char* digits = reinterpret_cast<const char*>(start + 4);
    // Because the || short-circuits, a buffer too short for the header returns before any digit is
    // read.
    if (avail < kFieldHeader || !allDigits(digits, kLengthDigits))
        return ErrNotDigits;
    const auto length = static_cast<std::size_t>(digitsValue(digits, kLengthDigits));
    // This cannot wrap, since avail is at least kFieldHeader here. For example, with avail 20 and
    // digits "000000005", length 5 fits in the 7 bytes left and consumed becomes 18. A length of 0
    // is accepted.
    if (length > avail - kFieldHeader)
        return ErrNotDigits;
    field.tag = expectedTag;
    // The view points into the caller's buffer and stays usable only while that buffer does.
    field.value = start + kFieldHeader;
    field.len = length;
    consumed = kFieldHeader + length;
    return Ok;
}

int Kovrin_ReadField(std::uint32_t expectedTag, const unsigned char* start, std::size_t avail, Bytes& value,
                     std::size_t* consumed)
{
    return guarded([&]() -> int {
        if (!start)
            return ErrNullInput;
        if (!value.empty())
            return ErrOutputNotEmpty;
        FieldView field;
        std::size_t used = 0;
        if (const int rc = readFieldView(expectedTag, start, avail, field, used); rc != Ok)
            return rc;
        value.assign(field.value, field.value + field.len);
        // consumed is optional. When it is given, it receives the whole field length, header
        // included.
        if (consumed)
            *consumed = used;
        return Ok;
    });
}

int Kovrin_WriteField(std::uint32_t tag, const unsigned char* value, std::size_t len, Bytes& out)
{
    return guarded([&]() -> int {
        // A zero-length value is refused here, although readFieldView accepts one.
        if (!value || len == 0)
            return ErrNullInput;
        if (!out.empty())
            return ErrOutputNotEmpty;
        if (len >= static_cast<std::size_t>(kLengthLimit))
            return ErrPlainTooLong;
        out.reserve(kFieldHeader + len);
        // The layout is tag, nine digits, then the value, which is exactly what readFieldView
        // expects.
        appendBigEndian32(tag, out);
        appendLengthDigits(static_cast<long>(len), out);
        out.insert(out.end(), value, value + len);
        return Ok;
    });
}

int Kovrin_SplitKeyIv(int code, const unsigned char* buf, std::size_t len, SecretBytes& key, SecretBytes& iv)
{
    return guarded([&]() -> int {
        if (!key.empty() || !iv.empty())
            return ErrOutputNotEmpty;
        CipherSizes sizes;
        if (!cipherSizes(code, sizes))
            return ErrCipherCode;
        const auto k = static_cast<std::size_t>(sizes.keyBytes);
        const auto v = static_cast<std::size_t>(sizes.ivBytes);
        if (!buf || len < k + v)
            return ErrFrameLength;
        // Both parts are taken from the end of buf, and any bytes before them are ignored. For
        // example, with len 50, k 32 and v 16, key is buf[2..34) and iv is buf[34..50).
        key.assign(buf + len - v - k, buf + len - v);
        iv.assign(buf + len - v, buf + len);
        return Ok;
    });
}

int Kovrin_CountFrames(const char* text)
{
    // A null text makes a walk that finds nothing, so the count is 0.
    FrameWalk walk(text);
    int count = 0;
    while (walk.next() != FrameWalk::npos)
        ++count;
    return count;
}

long Kovrin_FrameOffset(const char* text, int index)
{
    if (!text || index < 0)
        return -1;
    FrameWalk walk(text);
    // This loop always ends, because each call to next either advances past a frame or returns
    // npos.
    for (int i = 0;; ++i) {
        const std::size_t offset = walk.next();
        if (offset == FrameWalk::npos)
            return -1;
        if (i == index)
            return static_cast<long>(offset);
    }
}

namespace kovrin {

std::size_t FrameWalk::next()
{
    if (!m_text)
        return npos;
    // The walk stops at the first position without a complete frame. Frames after that position
    // are never found.
    const std::size_t frame = completeFrameAt(m_text, m_length, m_offset);
    if (frame == 0)
        return npos;
    const std::size_t at = m_offset;
    m_offset += frame;
    return at;
}

FrameWalk::FrameWalk(const char* text) : m_text(text)
{
    if (!text)
        return;
    // A text that reaches kLengthLimit - 1 characters before its NUL is rejected as a whole.
    m_length = textLength(text, static_cast<std::size_t>(kLengthLimit - 1));
    if (m_length >= static_cast<std::size_t>(kLengthLimit - 1)) {
        m_text = nullptr; // too long: no frame counts
        m_length = 0;
    }
}

namespace {

// Reads as many fields as the flag word names of countedTags, one after another, whatever their
// tags; visit(field) is called for each. 0 or the result code of the first field that fails.
template <class Visit>
int walkContainer(const unsigned char* payload, std::size_t len,
                  std::initializer_list<std::uint32_t> countedTags, std::uint32_t& flags, Visit&& visit)
{
    // The header is byte 0 (at least 2), byte 1 (nonzero) and a four-byte big-endian flag word.
    if (!payload || len < 6 || payload[0] < 2 || payload[1] == 0)
        return ErrContainerHeader;
    flags = readBigEndian32(payload + 2);
    std::size_t toRead = 0;
    // Each entry of countedTags that the flags name adds one field to read. So toRead never
    // exceeds countedTags.size(), and a two-bit tag adds one.
    for (const std::uint32_t tag : countedTags) {
        if (tagPresent(flags, tag))
            ++toRead;
    }
    std::size_t pos = 6;
    for (std::size_t i = 0; i < toRead; ++i) {
        // pos never passes len, because each field consumes no more than avail.
        const std::size_t avail = len - pos;
        if (avail < 4)
            return ErrFieldTag;
        FieldView field;
        std::size_t used = 0;
        // The field's own tag is passed as the expected one, so any tag is accepted here.
        if (const int rc = readFieldView(readBigEndian32(payload + pos), payload + pos, avail, field, used);
            rc != Ok)
            return rc;
        pos += used;
        visit(field);
    }
    return Ok;
}

} // namespace

int readContainer(const unsigned char* payload, std::size_t len,
                  std::initializer_list<std::uint32_t> countedTags, std::uint32_t& flags,
                  std::vector<ContainerField>& fields)
{
    return guarded([&]() -> int {
        if (!fields.empty())
            return ErrOutputNotEmpty;
        const int rc = walkContainer(payload, len, countedTags, flags, [&](const FieldView& view) {
            ContainerField field;
            field.tag = view.tag;
            field.value.assign(view.value, view.value + view.len);
            fields.push_back(std::move(field));
        });
        // Fields already copied before the failure may hold key material, so they are wiped before
        // being dropped.
        if (rc != Ok) {
            wipe(fields);
            fields.clear();
        }
        return rc;
    });
}

int readContainerView(const unsigned char* payload, std::size_t len,
                      std::initializer_list<std::uint32_t> countedTags, ContainerView& out)
{
    // toRead is at most countedTags.size(), so this check keeps out.count inside the fixed fields
    // array.
    if (countedTags.size() > ContainerView::kMaxFields)
        return ErrMemory;
    out.count = 0;
    const int rc = walkContainer(payload, len, countedTags, out.flags,
                                 [&](const FieldView& view) { out.fields[out.count++] = view; });
    // On failure out.count is reset to 0, but out.flags still holds the flag word that was read.
    if (rc != Ok)
        out.count = 0;
    return rc;
}

int writeContainerHeader(std::uint32_t flags, Bytes& out)
{
    if (!out.empty())
        return ErrOutputNotEmpty;
    return guarded([&]() -> int {
        // The header 2, 1 passes walkContainer's checks (byte 0 at least 2, byte 1 nonzero).
        out.push_back(2);
        out.push_back(1);
        appendBigEndian32(flags, out);
        return Ok;
    });
}

} // namespace kovrin
