#pragma once
// Bounded byte reading and writing for the push frames, and the failures of a frame read or write.
// Plain C++, no Qt: used by the push client, the push stand-in and the fuzzers.
//
// A ByteReader never reads past the bytes it was given: every read either takes the whole field
// and advances, or fails and leaves the offset where it was. A ByteWriter only appends.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace hc::push::wire {

using Bytes = std::vector<std::uint8_t>;

enum class WireError {
    None = 0,
    Truncated,        // a field runs past the bytes received
    NegativeLength,   // a TLV length of 0x8000 or more (read as a signed 16-bit number)
    LengthMismatch,   // the announced total length is not the number of bytes received
    FrameTooShort,    // the announced total length is shorter than the frame's fixed header
    FrameTooLong,     // the announced total length is above the limit the reader accepts
    UnknownFrameType, // detail: the type byte
    RedirectCode,     // detail: the code of a redirect frame other than 0x7001
    BadRequest,       // a client frame with a wrong marker, type, tag or length (stand-in)
    FieldTooLong,     // writer: a value longer than its field (detail: the field's size)
    ReplyTooShort,    // a reply shorter than its fixed size (detail: bytes received)
};

// "Truncated", "NegativeLength", ...: the failure's name, as the push client reports it.
const char* wireErrorName(WireError error);

struct WireFailure
{
    WireError error = WireError::None;
    std::size_t offset = 0;   // where in the bytes the read failed
    std::uint32_t detail = 0; // see WireError

    // One line for an error text: "<name> at byte <offset>" plus the detail where it has one.
    std::string what() const;
};

// A value or the failure that prevented it.
template <class T> struct Parsed
{
    std::optional<T> value;
    WireFailure failure;

    bool ok() const { return value.has_value(); }
    static Parsed fail(WireError error, std::size_t offset = 0, std::uint32_t detail = 0)
    {
        Parsed p;
        p.failure = {error, offset, detail};
        return p;
    }
};

class ByteReader
{
public:
    ByteReader(const std::uint8_t* data, std::size_t size, std::size_t offset = 0)
        : m_data(data), m_size(size), m_offset(offset <= size ? offset : size)
    {
    }

    std::size_t offset() const { return m_offset; }
    std::size_t size() const { return m_size; }
    std::size_t remaining() const { return m_size - m_offset; }
    const std::uint8_t* data() const { return m_data; }

    bool u8(std::uint8_t& out);
    bool u16be(std::uint16_t& out);
    // The two bytes in the order they came, as a little-endian machine reads them in place.
    bool u16asRead(std::uint16_t& out);
    bool u16le(std::uint16_t& out);
    bool u32be(std::uint32_t& out);
    bool u32le(std::uint32_t& out);
    bool bytes(std::size_t n, std::string& out);
    bool skip(std::size_t n);

private:
    const std::uint8_t* m_data;
    std::size_t m_size;
    std::size_t m_offset;
};

class ByteWriter
{
public:
    void u8(std::uint8_t v) { m_bytes.push_back(v); }
    void u16be(std::uint16_t v);
    void u16le(std::uint16_t v);
    void u32be(std::uint32_t v);
    void u32le(std::uint32_t v);
    void bytes(std::string_view v) { m_bytes.insert(m_bytes.end(), v.begin(), v.end()); }
    void zeros(std::size_t n) { m_bytes.insert(m_bytes.end(), n, 0); }
    // v in a zero-filled field of width bytes; false (nothing written) when v is longer.
    bool padded(std::string_view v, std::size_t width);

    std::size_t size() const { return m_bytes.size(); }
    // Overwrites the big- or little-endian word at offset (which must already be written).
    void patchU16be(std::size_t offset, std::uint16_t v);
    void patchU32le(std::size_t offset, std::uint32_t v);
    void patchU32be(std::size_t offset, std::uint32_t v);

    const Bytes& bytes() const { return m_bytes; }
    Bytes take() { return std::move(m_bytes); }

private:
    Bytes m_bytes;
};

// True when bytes is well-formed UTF-8 (no overlong forms, no surrogates, nothing above U+10FFFF).
bool isValidUtf8(std::string_view bytes);
// bytes read in the Korean code page CP949, as UTF-8; nullopt when they are not valid CP949.
std::optional<std::string> cp949ToUtf8(std::string_view bytes);

} // namespace hc::push::wire
