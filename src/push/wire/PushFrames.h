#pragma once
// The push client's binary frames: writers for what the client sends, readers for what the push
// server answers. Plain C++, no Qt; every function keeps no state between calls and may run on
// any thread. Errors are values (Parsed / WireFailure in PushBytes.h); no reader reads past the
// bytes it is given.
//
// Wire format. Offsets and sizes in bytes; "BE" big-endian, "LE" little-endian; texts are UTF-8
// without a terminator unless noted. The byte orders are mixed on purpose: the push server
// expects exactly this layout.
//
// TLV element (TLVObject):
//   0  2  tag, written BE; a reader keeps the two bytes as they came (for logging only)
//   2  2  value length N, BE, read as a signed 16-bit number: 0x8000 and above is a failure
//   4  N  value
//
// MessageListRequest (client -> server, message-list port 8600 + 10 x N):
//   0  1  0x10
//   1  4  total length L + 10, LE
//   5  1  frame type 4
//   6  2  0x05 0x10 (0x1005 written LE)
//   8  2  L, LE
//  10  L  device token followed directly by the application id (no separator)
//
// Server frame header (server -> client), BE:
//   0  1  version (logged only)
//   1  4  total frame length; it must equal the number of bytes received
//   5  1  frame type: 2 message list, 5 redirect
//
// MessageListResponse (type 2), BE, after the header:
//   6  4  message count n (unsigned)
//  10  TLV server address text (the `ip` of every message)
//   then n entries:
//   +0  4  message id (unsigned)
//   +4  14 submission time
//   +18 2  reply type (2 or 3: the message takes a read confirmation)
//   +20 32 push id, NUL-padded
//   +52 TLV output address text
//   ..  2  output port
//   ..  TLV message (the alert text)
//   ..  TLV user data (the app's push data record)
//   Bytes after the n-th entry are not read.
//
// RedirectResponse (type 5), BE, after the header:
//   6  2  code: 0x7001 redirect (any other code is a failure)
//   8  TLV target text: without ":" a new push server address; "<anything>:N" sets the
//         message-list port to 8600 + 10 x N
//
// MessageAck (client -> server, same connection, after a message list):
//   0  1  0x10
//   1  4  total length 10 + 6n, LE
//   5  1  frame type 3
//   6  4  n, LE
//  10  6n per message in list order: its id (4 bytes BE), then 0x00 0x10
//
// ReadCheckRequest (client -> server, message read port 9600), BE:
//   0       1  0x10
//   1       2  total length 52 + T1 + T2
//   3       1  request type: 1 read confirmation, 3 delete
//   4       32 push id, NUL-padded
//  36       T1 TLV tag 0x1005: device token followed directly by the application id
//  36+T1    14 submission time, NUL-padded
//  50+T1    T2 TLV tag 0x1006 (output address of at most 15 bytes) or 0x1007: output address
//  50+T1+T2 2  output port
//
// ReadCheckReply (server -> client): at least 38 bytes; bytes 36-37 the result code BE,
//   0x1000 success; nothing else is read.
//
// DeviceRegisterRequest (client -> server over TLS), BE:
//   0      1  0x10
//   1      2  total length 51 + T1 + T2 + T3
//   3      1  request type 6
//   4      2  0x00 0x02
//   6      20 zero bytes
//  26      10 application id, NUL-padded (at most 9 bytes)
//  36      T1 TLV tag 0x1001: device token
//  36+T1   4  TLV tag 0x1002, empty
//  40+T1   15 subscriber number, NUL-padded (at most 14 bytes)
//  55+T1   4  TLV tag 0x1003, empty
//
// DeviceRegisterReply (server -> client): at least 6 bytes; bytes 4-5 the result code BE,
//   0x1000 success.
//
// Writers refuse (FieldTooLong) a value that does not fit its field: a push id over 32 bytes, a
// submission time over 14, an application id over 9, a subscriber number over 14, a TLV value
// over 32767, a total length over its field.
#include "push/wire/PushBytes.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace hc::push::wire {

inline constexpr std::uint8_t kClientMarker = 0x10;
inline constexpr std::uint8_t kTypeMessageList = 2;
inline constexpr std::uint8_t kTypeAck = 3;
inline constexpr std::uint8_t kTypeListRequest = 4;
inline constexpr std::uint8_t kTypeRedirect = 5;
inline constexpr std::uint8_t kTypeDeviceRegister = 6;
inline constexpr std::uint8_t kReadCheckConfirm = 1; // request type byte of a read confirmation
inline constexpr std::uint8_t kReadCheckDelete = 3;  // request type byte of a delete
inline constexpr std::uint16_t kRedirectCode = 0x7001;
inline constexpr std::uint16_t kResultSuccess = 0x1000;
inline constexpr std::uint16_t kTagTokenAndAppId = 0x1005;
inline constexpr std::uint16_t kTagShortAddress = 0x1006;
inline constexpr std::uint16_t kTagLongAddress = 0x1007;
inline constexpr std::uint16_t kTagRegisterToken = 0x1001;
inline constexpr std::uint16_t kTagRegisterEmpty2 = 0x1002;
inline constexpr std::uint16_t kTagRegisterEmpty3 = 0x1003;
inline constexpr std::size_t kServerHeaderBytes = 6;
inline constexpr std::size_t kPushIdBytes = 32;
inline constexpr std::size_t kSubmissionTimeBytes = 14;
inline constexpr std::size_t kShortAddressLimit = 15;
inline constexpr std::size_t kReadCheckReplyBytes = 38;
inline constexpr std::size_t kDeviceRegisterReplyBytes = 6;
inline constexpr std::size_t kTlvValueLimit = 32767;
// The longest server frame a reader accepts; a longer announced length is FrameTooLong at once.
inline constexpr std::uint32_t kMaxServerFrameBytes = 4u << 20;
// Message-list ports: 8600, and 8600 + 10 x N after a redirect to ":N".
inline constexpr int kMessageListBasePort = 8600;
inline constexpr int kMessageListPortStep = 10;

struct TLVObject
{
    std::int16_t tag = 0;    // the two tag bytes as they came (a little-endian read): logging only
    std::int16_t length = 0; // 0..32767
    std::string value;       // `length` bytes

    // Reads one TLV at seek and advances seek by 4 + N. Truncated when the header or the value
    // runs past size, NegativeLength for a length of 0x8000 or more; seek is unchanged then.
    static Parsed<TLVObject> parse(const std::uint8_t* data, std::size_t size, std::size_t& seek);

    // The value as text: UTF-8 checked, or CP949 converted to UTF-8. An empty value gives "";
    // bytes that are not valid in the encoding give nullopt.
    std::optional<std::string> valueWithUTF8String() const;
    std::optional<std::string> valueWithEUCKRString() const;
};

// Appends a TLV: tag BE, length BE, the text's bytes up to its first NUL (an absent text: length 0,
// no value). False (nothing appended) when the text is longer than 32767 bytes.
bool makeTLVData(ByteWriter& out, std::uint16_t tag, std::optional<std::string_view> text);

// --- client frames ------------------------------------------------------------------------------

Parsed<Bytes> writeMessageListRequest(std::string_view deviceToken, std::string_view appId);
Bytes writeMessageAck(const std::vector<std::uint32_t>& messageIds);

struct ReadCheckFields
{
    std::uint8_t requestType = kReadCheckConfirm; // kReadCheckConfirm or kReadCheckDelete
    std::string pushId;                           // at most 32 bytes
    std::string deviceToken;
    std::string appId;
    std::string submissionTime; // at most 14 bytes
    std::string outputAddress;
    std::uint16_t outputPort = 0;
};
Parsed<Bytes> writeReadCheckRequest(const ReadCheckFields& fields);

struct DeviceRegisterFields
{
    std::string appId; // at most 9 bytes
    std::string deviceToken;
    std::string subscriberNumber; // at most 14 bytes
};
Parsed<Bytes> writeDeviceRegisterRequest(const DeviceRegisterFields& fields);

// --- server frames ------------------------------------------------------------------------------

struct ServerHeader
{
    std::uint8_t version = 0;
    std::uint32_t totalLength = 0;
    std::uint8_t type = 0;
};

struct MessageEntry
{
    std::uint32_t id = 0;
    std::string submissionTime; // the 14 bytes as received
    std::uint16_t replyType = 0;
    std::string pushId; // the 32 bytes as received (padding included)
    TLVObject outputAddress;
    std::uint16_t outputPort = 0;
    TLVObject message;
    TLVObject userData;
};

struct MessageList
{
    std::uint32_t count = 0;
    TLVObject serverAddress;
    std::vector<MessageEntry> messages; // `count` entries
};

struct Redirect
{
    std::uint16_t code = kRedirectCode;
    TLVObject target;
};

struct ServerFrame
{
    ServerHeader header;
    std::variant<MessageList, Redirect> body;
};

// The header of a server frame: Truncated with fewer than 6 bytes.
Parsed<ServerHeader> readServerHeader(const std::uint8_t* data, std::size_t size);

// One whole server frame: LengthMismatch when the announced length is not size, RedirectCode for
// a redirect with another code (detail: the code), UnknownFrameType for another type, Truncated
// or NegativeLength for a field that does not fit.
Parsed<ServerFrame> parseServerFrame(const std::uint8_t* data, std::size_t size);

// Collects the chunks of one server frame, however the stream splits them: the announced length is
// read once the first 5 bytes are in, the frame is complete when exactly that many have arrived.
// A length shorter than the fixed header (FrameTooShort), above kMaxServerFrameBytes
// (FrameTooLong), or exceeded by the bytes received (LengthMismatch) fails at once. After
// Complete or Failed the state does not change again (more bytes after Complete: LengthMismatch).
class ServerFrameAssembler
{
public:
    enum class State { NeedMore, Complete, Failed };

    State feed(const std::uint8_t* data, std::size_t size);
    State state() const { return m_state; }
    const Bytes& frame() const { return m_buffer; }
    std::size_t received() const { return m_buffer.size(); }
    std::uint32_t expectedLength() const { return m_expected; } // 0 until 5 bytes are in
    const WireFailure& failure() const { return m_failure; }

private:
    State fail(WireError error, std::size_t offset, std::uint32_t detail);

    Bytes m_buffer;
    std::uint32_t m_expected = 0;
    State m_state = State::NeedMore;
    WireFailure m_failure;
};

// The result code of a read-check reply (bytes 36-37); ReplyTooShort with fewer than 38 bytes.
Parsed<std::uint16_t> parseReadCheckReply(const std::uint8_t* data, std::size_t size);
// The result code of a device registration reply (bytes 4-5); ReplyTooShort with fewer than 6.
Parsed<std::uint16_t> parseDeviceRegisterReply(const std::uint8_t* data, std::size_t size);

// What a redirect target text asks for.
struct RedirectTarget
{
    enum class Kind {
        Empty,   // no text: nothing changes
        Host,    // no ":": host is the new push server address
        PortStep // ":N": the message-list port becomes 8600 + 10 x step
    };
    Kind kind = Kind::Empty;
    std::string host;
    std::uint32_t step = 0;
};
// Nullopt when the text after the first ":" is not 1 to 5 decimal digits.
std::optional<RedirectTarget> interpretRedirectTarget(std::string_view text);

} // namespace hc::push::wire
