/*
 * Implements the bounded reader and writer, failure names, a UTF-8 check and CP949-to-UTF-8
 * conversion through iconv. Each ByteReader read tests remaining() first and moves m_offset only
 * on success. ByteWriter appends to its vector, and the patch methods overwrite bytes already
 * written through at(), which throws std::out_of_range instead of growing the buffer. isValidUtf8
 * checks text fields exactly as received, and cp949ToUtf8 converts them through a 1024-byte output
 * buffer.
 */
#include "push/wire/PushBytes.h"

#include <cerrno>
#include <iconv.h>

namespace hc::push::wire {

const char* wireErrorName(WireError error)
{
    switch (error) {
    case WireError::None:
        return "None";
    case WireError::Truncated:
        return "Truncated";
    case WireError::NegativeLength:
        return "NegativeLength";
    case WireError::LengthMismatch:
        return "LengthMismatch";
    case WireError::FrameTooShort:
        return "FrameTooShort";
    case WireError::FrameTooLong:
        return "FrameTooLong";
    case WireError::UnknownFrameType:
        return "UnknownFrameType";
    case WireError::RedirectCode:
        return "RedirectCode";
    case WireError::BadRequest:
        return "BadRequest";
    case WireError::FieldTooLong:
        return "FieldTooLong";
    case WireError::ReplyTooShort:
        return "ReplyTooShort";
    }
    // This is reached only for a value outside the listed enumerators, such as one cast from an
    // integer.
    return "Unknown";
}

// {UnknownFrameType, 5, 0} gives "UnknownFrameType at byte 5 (0)", because the type byte is shown
// even when it is zero. Other errors show the detail only when it is nonzero, so {Truncated, 12,
// 0} gives "Truncated at byte 12".
std::string WireFailure::what() const
{
    std::string text = wireErrorName(error);
    text += " at byte " + std::to_string(offset);
    if (detail != 0 || error == WireError::UnknownFrameType)
        text += " (" + std::to_string(detail) + ")";
    return text;
}

bool ByteReader::u8(std::uint8_t& out)
{
    if (remaining() < 1)
        return false;
    out = m_data[m_offset++];
    return true;
}

// Bytes 0x12 0x34 give 0x1234. The cast narrows the int that the shift and OR produce after
// promotion.
bool ByteReader::u16be(std::uint16_t& out)
{
    if (remaining() < 2)
        return false;
    out = std::uint16_t(m_data[m_offset] << 8 | m_data[m_offset + 1]);
    m_offset += 2;
    return true;
}

// Gives the same result as u16le: bytes 0x34 0x12 give 0x1234.
bool ByteReader::u16asRead(std::uint16_t& out)
{
    return u16le(out);
}

bool ByteReader::u16le(std::uint16_t& out)
{
    if (remaining() < 2)
        return false;
    out = std::uint16_t(m_data[m_offset] | m_data[m_offset + 1] << 8);
    m_offset += 2;
    return true;
}

bool ByteReader::u32be(std::uint32_t& out)
{
    if (remaining() < 4)
        return false;
    const std::uint8_t* p = m_data + m_offset;
    // Each byte is widened to uint32_t before shifting, so p[0] << 24 cannot reach the sign bit of
    // a promoted int. Bytes 00 00 01 02 give 0x102.
    out = std::uint32_t(p[0]) << 24 | std::uint32_t(p[1]) << 16 | std::uint32_t(p[2]) << 8 | p[3];
    m_offset += 4;
    return true;
}

bool ByteReader::u32le(std::uint32_t& out)
{
    if (remaining() < 4)
        return false;
    const std::uint8_t* p = m_data + m_offset;
    out = std::uint32_t(p[3]) << 24 | std::uint32_t(p[2]) << 16 | std::uint32_t(p[1]) << 8 | p[0];
    m_offset += 4;
    return true;
}

// A read running past the end fails and leaves out untouched. n == 0 always succeeds with an empty
// string.
bool ByteReader::bytes(std::size_t n, std::string& out)
{
    if (remaining() < n)
        return false;
    out.assign(reinterpret_cast<const char*>(m_data + m_offset), n);
    m_offset += n;
    return true;
}

bool ByteReader::skip(std::size_t n)
{
    if (remaining() < n)
        return false;
    m_offset += n;
    return true;
}

void ByteWriter::u16be(std::uint16_t v)
{
    m_bytes.push_back(std::uint8_t(v >> 8));
    m_bytes.push_back(std::uint8_t(v));
}

void ByteWriter::u16le(std::uint16_t v)
{
    m_bytes.push_back(std::uint8_t(v));
    m_bytes.push_back(std::uint8_t(v >> 8));
}

void ByteWriter::u32be(std::uint32_t v)
{
    for (int shift = 24; shift >= 0; shift -= 8)
        m_bytes.push_back(std::uint8_t(v >> shift));
}

void ByteWriter::u32le(std::uint32_t v)
{
    for (int shift = 0; shift <= 24; shift += 8)
        m_bytes.push_back(std::uint8_t(v >> shift));
}

// "abc" with width 5 writes 'a' 'b' 'c' 0 0. A value of exactly width bytes gets no padding, so no
// zero byte follows it.
bool ByteWriter::padded(std::string_view v, std::size_t width)
{
    if (v.size() > width)
        return false;
    bytes(v);
    zeros(width - v.size());
    return true;
}

void ByteWriter::patchU16be(std::size_t offset, std::uint16_t v)
{
    m_bytes.at(offset) = std::uint8_t(v >> 8);
    m_bytes.at(offset + 1) = std::uint8_t(v);
}

void ByteWriter::patchU32le(std::size_t offset, std::uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        m_bytes.at(offset + std::size_t(i)) = std::uint8_t(v >> (8 * i));
}

void ByteWriter::patchU32be(std::size_t offset, std::uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        m_bytes.at(offset + std::size_t(i)) = std::uint8_t(v >> (24 - 8 * i));
}

// The lead byte fixes the sequence length and the starting bits, every following byte must be
// 10xxxxxx, and the decoded code point must reach the minimum for that length. C0 80 decodes to 0,
// which is below 0x80, and is rejected as overlong. ED A0 80 decodes to 0xD800 and is rejected as
// a surrogate.
bool isValidUtf8(std::string_view bytes)
{
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
    const std::size_t n = bytes.size();
    std::size_t i = 0;
    while (i < n) {
        const unsigned char c = p[i];
        if (c < 0x80) {
            ++i;
            continue;
        }
        std::size_t len = 0;
        std::uint32_t cp = 0;
        std::uint32_t min = 0;
        if ((c & 0xE0) == 0xC0) {
            len = 2, cp = c & 0x1F, min = 0x80;
        } else if ((c & 0xF0) == 0xE0) {
            len = 3, cp = c & 0x0F, min = 0x800;
        } else if ((c & 0xF8) == 0xF0) {
            len = 4, cp = c & 0x07, min = 0x10000;
        } else {
            // Continuation bytes used as lead bytes (0x80-0xBF) and F8-FF end up here. F5-F7 pass
            // the 4-byte mask but decode above 0x10FFFF.
            return false;
        }
        // A sequence cut off by the end of the input fails here, before any continuation byte is
        // read.
        if (n - i < len)
            return false;
        for (std::size_t k = 1; k < len; ++k) {
            if ((p[i + k] & 0xC0) != 0x80)
                return false;
            cp = cp << 6 | (p[i + k] & 0x3F);
        }
        if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
            return false;
        i += len;
    }
    return true;
}

namespace {

// An iconv conversion descriptor, closed when it goes out of scope.
class Converter
{
public:
    // iconv_open reports failure as (iconv_t)-1, which valid() tests. The destructor closes only a
    // descriptor that actually opened.
    Converter(const char* to, const char* from) : m_cd(iconv_open(to, from)) {}
    ~Converter()
    {
        if (valid())
            iconv_close(m_cd);
    }
    Converter(const Converter&) = delete;
    Converter& operator=(const Converter&) = delete;

    bool valid() const { return m_cd != reinterpret_cast<iconv_t>(-1); }
    iconv_t get() const { return m_cd; }

private:
    iconv_t m_cd;
};

} // namespace

std::optional<std::string> cp949ToUtf8(std::string_view bytes)
{
    // Empty input gives an empty string without opening a converter.
    if (bytes.empty())
        return std::string();
    const Converter converter("UTF-8", "CP949");
    if (!converter.valid())
        return std::nullopt;
    std::string out;
    // iconv takes a non-const input pointer, so the bytes are copied first.
    std::string in(bytes);
    char* inPtr = in.data();
    std::size_t inLeft = in.size();
    char buffer[1024];
    while (inLeft > 0) {
        char* outPtr = buffer;
        std::size_t outLeft = sizeof buffer;
        // On E2BIG the buffer is full: its converted part is appended, and the loop goes on with
        // inPtr and inLeft already advanced. Any other failure, meaning an illegal sequence or one
        // left incomplete at the end, gives nullopt and discards the text converted so far.
        const std::size_t rc = iconv(converter.get(), &inPtr, &inLeft, &outPtr, &outLeft);
        out.append(buffer, sizeof buffer - outLeft);
        if (rc == static_cast<std::size_t>(-1) && errno != E2BIG)
            return std::nullopt; // EILSEQ or EINVAL: not (complete) CP949
    }
    return out;
}

} // namespace hc::push::wire
