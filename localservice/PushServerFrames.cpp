/*
 * Reads and writes the push frames the local server exchanges: the message-list request and its
 * ack, the message-list and redirect responses, the read-check request and reply, and the
 * device-register request and reply. Each parser first calls its matching *Length function, which
 * reads only the header and checks it, then requires the buffer to be exactly that total before
 * reading fields. Every failure carries a WireError, the byte offset it refers to and a detail
 * value. The list and redirect writers put a zero total after the version byte and patch it at
 * offset 1 once the whole frame has been written.
 */
#include "localservice/PushServerFrames.h"

namespace hc::localservice::pushwire {

using push::wire::ByteReader;
using push::wire::ByteWriter;
using push::wire::TLVObject;
using push::wire::WireError;
namespace wire = push::wire;

namespace {

// Builds a successful result by moving the value into an otherwise default Parsed.
template <class T> Parsed<T> done(T value)
{
    Parsed<T> p;
    p.value = std::move(value);
    return p;
}

constexpr std::size_t kSmallestReadCheck = 60; // 52 + an empty token TLV + an empty address TLV
constexpr std::size_t kSmallestRegister = 63;  // 51 + an empty token TLV + the two empty TLVs
constexpr std::size_t kRegisterAppIdBytes = 10;
constexpr std::size_t kRegisterSubscriberBytes = 15;
constexpr std::size_t kRegisterZeroBytes = 20;

// Keeps the bytes before the first NUL; with no NUL, find gives npos and the whole field is kept.
std::string fieldWithoutPadding(const std::string& field)
{
    return field.substr(0, field.find('\0'));
}

} // namespace

// The app id is the last kAppIdBytes bytes and the token is everything before them. Were
// kAppIdBytes 10, a 42-byte text would give a 32-byte token. A text no longer than kAppIdBytes
// yields an empty token and the whole text as app id.
std::pair<std::string, std::string> splitTokenAndAppId(std::string_view text)
{
    if (text.size() <= kAppIdBytes)
        return {std::string(), std::string(text)};
    const std::size_t cut = text.size() - kAppIdBytes;
    return {std::string(text.substr(0, cut)), std::string(text.substr(cut))};
}

// Swaps the tag's two bytes (0x1234 becomes 0x3412), and callers compare the result with the kTag
// constants.
std::uint16_t writtenTag(const TLVObject& tlv)
{
    const auto asRead = std::uint16_t(tlv.tag);
    return std::uint16_t(asRead << 8 | asRead >> 8);
}

// The header is 10 bytes: marker, u32le total, type, then the u16le tag and length of one TLV.
// Total must equal that length + 10, so the frame is the header plus one TLV value; a length of 42
// needs a total of 52. A header cut short fails as Truncated at the offset where reading stopped.
Parsed<std::size_t> listRequestLength(const std::uint8_t* data, std::size_t size)
{
    ByteReader r(data, size);
    std::uint8_t marker = 0, type = 0;
    std::uint32_t total = 0;
    std::uint16_t tag = 0, length = 0;
    if (!r.u8(marker) || !r.u32le(total) || !r.u8(type) || !r.u16le(tag) || !r.u16le(length))
        return Parsed<std::size_t>::fail(WireError::Truncated, r.offset());
    if (marker != wire::kClientMarker || type != wire::kTypeListRequest || tag != wire::kTagTokenAndAppId ||
        total != std::uint32_t(length) + 10)
        return Parsed<std::size_t>::fail(WireError::BadRequest, 0, total);
    return done(std::size_t(total));
}

Parsed<std::string> parseMessageListRequest(const std::uint8_t* data, std::size_t size)
{
    const Parsed<std::size_t> length = listRequestLength(data, size);
    if (!length.ok())
        return Parsed<std::string>::fail(length.failure.error, length.failure.offset, length.failure.detail);
    // Bytes beyond or short of the declared total fail at offset 1, where the total is stored,
    // with the expected total as detail.
    if (*length.value != size)
        return Parsed<std::string>::fail(WireError::LengthMismatch, 1, std::uint32_t(*length.value));
    // The returned text is the single TLV's value, everything after the 10-byte header.
    return done(std::string(reinterpret_cast<const char*>(data) + 10, size - 10));
}

Parsed<std::size_t> ackLength(const std::uint8_t* data, std::size_t size)
{
    ByteReader r(data, size);
    std::uint8_t marker = 0, type = 0;
    std::uint32_t total = 0, count = 0;
    if (!r.u8(marker) || !r.u32le(total) || !r.u8(type) || !r.u32le(count))
        return Parsed<std::size_t>::fail(WireError::Truncated, r.offset());
    // Each acked id takes 6 bytes after the 10-byte header, so count 3 needs a total of 28. The
    // product is computed in 64 bits so a huge count cannot wrap into a matching total.
    if (marker != wire::kClientMarker || type != wire::kTypeAck || std::uint64_t(total) != 10 + 6ull * count)
        return Parsed<std::size_t>::fail(WireError::BadRequest, 0, total);
    return done(std::size_t(total));
}

Parsed<std::vector<std::uint32_t>> parseMessageAck(const std::uint8_t* data, std::size_t size)
{
    using Result = Parsed<std::vector<std::uint32_t>>;
    const Parsed<std::size_t> length = ackLength(data, size);
    if (!length.ok())
        return Result::fail(length.failure.error, length.failure.offset, length.failure.detail);
    if (*length.value != size)
        return Result::fail(WireError::LengthMismatch, 1, std::uint32_t(*length.value));
    // Entries start after the header; each is a big-endian id followed by a little-endian result,
    // while the header fields are little-endian.
    ByteReader r(data, size, 10);
    std::vector<std::uint32_t> ids;
    // The total check and the exact-size check leave exactly count whole entries, so the loop
    // reads them all and no reader call can fail.
    while (r.remaining() >= 6) {
        std::uint32_t id = 0;
        std::uint16_t result = 0;
        r.u32be(id);
        r.u16le(result);
        // Any entry without the success result rejects the whole ack; the offset points back at
        // that entry's 2-byte result field.
        if (result != wire::kResultSuccess)
            return Result::fail(WireError::BadRequest, r.offset() - 2, result);
        ids.push_back(id);
    }
    return done(std::move(ids));
}

// Layout: version, total, type, big-endian message count, server address TLV, then per message its
// id, padded submission time, reply type, padded push id, output address TLV, port, and the
// message and user-data TLVs.
Parsed<Bytes> writeMessageListResponse(std::uint8_t version, std::string_view serverAddress,
                                       const std::vector<ServerMessage>& messages)
{
    ByteWriter w;
    w.u8(version);
    w.u32be(0); // total length, below
    w.u8(wire::kTypeMessageList);
    w.u32be(std::uint32_t(messages.size()));
    if (!wire::makeTLVData(w, kTagServerAddress, serverAddress))
        return Parsed<Bytes>::fail(WireError::FieldTooLong, w.size());
    for (const ServerMessage& m : messages) {
        w.u32be(m.id);
        if (!w.padded(m.submissionTime, wire::kSubmissionTimeBytes))
            return Parsed<Bytes>::fail(WireError::FieldTooLong, w.size(), wire::kSubmissionTimeBytes);
        w.u16be(m.replyType);
        if (!w.padded(m.pushId, wire::kPushIdBytes))
            return Parsed<Bytes>::fail(WireError::FieldTooLong, w.size(), wire::kPushIdBytes);
        if (!wire::makeTLVData(w, kTagOutputAddress, m.outputAddress))
            return Parsed<Bytes>::fail(WireError::FieldTooLong, w.size());
        w.u16be(m.outputPort);
        // Message and user data may hold any bytes: written without the writer's cut at a NUL.
        for (const auto& [tag, value] :
             {std::pair{kTagMessage, &m.message}, std::pair{kTagUserData, &m.userData}}) {
            // A value over kTlvValueLimit fails the whole frame instead of being written with a
            // length cut to 16 bits.
            if (value->size() > wire::kTlvValueLimit)
                return Parsed<Bytes>::fail(WireError::FieldTooLong, w.size());
            w.u16be(tag);
            w.u16be(std::uint16_t(value->size()));
            w.bytes(*value);
        }
    }
    // The total is patched only here, once every byte is known; it counts the whole frame, header
    // included.
    w.patchU32be(1, std::uint32_t(w.size()));
    return done(w.take());
}

Parsed<Bytes> writeRedirectResponse(std::uint8_t version, std::uint16_t code, std::string_view target)
{
    ByteWriter w;
    w.u8(version);
    w.u32be(0);
    w.u8(wire::kTypeRedirect);
    w.u16be(code);
    if (!wire::makeTLVData(w, kTagRedirectTarget, target))
        return Parsed<Bytes>::fail(WireError::FieldTooLong, 8);
    w.patchU32be(1, std::uint32_t(w.size()));
    return done(w.take());
}

// Read-check and register frames have a 3-byte header, a marker and a big-endian u16 total; totals
// below the smallest possible frame are refused as BadRequest.
Parsed<std::size_t> readCheckRequestLength(const std::uint8_t* data, std::size_t size)
{
    ByteReader r(data, size);
    std::uint8_t marker = 0;
    std::uint16_t total = 0;
    if (!r.u8(marker) || !r.u16be(total))
        return Parsed<std::size_t>::fail(WireError::Truncated, r.offset());
    if (marker != wire::kClientMarker || total < kSmallestReadCheck)
        return Parsed<std::size_t>::fail(WireError::BadRequest, 0, total);
    return done(std::size_t(total));
}

Parsed<ReadCheckRequest> parseReadCheckRequest(const std::uint8_t* data, std::size_t size)
{
    using Result = Parsed<ReadCheckRequest>;
    const Parsed<std::size_t> length = readCheckRequestLength(data, size);
    if (!length.ok())
        return Result::fail(length.failure.error, length.failure.offset, length.failure.detail);
    if (*length.value != size)
        return Result::fail(WireError::LengthMismatch, 1, std::uint32_t(*length.value));
    ReadCheckRequest req;
    // Fields start at offset 3: request type, fixed-width push id, token TLV, submission time,
    // address TLV and a big-endian port.
    ByteReader r(data, size, 3);
    if (!r.u8(req.requestType) || !r.bytes(wire::kPushIdBytes, req.pushId))
        return Result::fail(WireError::Truncated, r.offset());
    // Only the confirm and delete request types are accepted; the failure points at the type byte
    // at offset 3.
    if (req.requestType != wire::kReadCheckConfirm && req.requestType != wire::kReadCheckDelete)
        return Result::fail(WireError::BadRequest, 3, req.requestType);
    // TLVObject::parse advances seek past the TLV, and each following reader is started at that
    // position.
    std::size_t seek = r.offset();
    const Parsed<TLVObject> token = TLVObject::parse(data, size, seek);
    if (!token.ok())
        return Result::fail(token.failure.error, token.failure.offset, token.failure.detail);
    if (writtenTag(*token.value) != wire::kTagTokenAndAppId)
        return Result::fail(WireError::BadRequest, r.offset(), writtenTag(*token.value));
    req.tokenAndAppId = token.value->value;
    ByteReader rest(data, size, seek);
    if (!rest.bytes(wire::kSubmissionTimeBytes, req.submissionTime))
        return Result::fail(WireError::Truncated, rest.offset());
    seek = rest.offset();
    const Parsed<TLVObject> address = TLVObject::parse(data, size, seek);
    if (!address.ok())
        return Result::fail(address.failure.error, address.failure.offset, address.failure.detail);
    req.addressTag = writtenTag(*address.value);
    req.outputAddress = address.value->value;
    // The address tag has to fit the value's length: up to kShortAddressLimit bytes takes the
    // short tag, anything longer the long one.
    const std::uint16_t expectedTag =
        req.outputAddress.size() <= wire::kShortAddressLimit ? wire::kTagShortAddress : wire::kTagLongAddress;
    if (req.addressTag != expectedTag)
        return Result::fail(WireError::BadRequest, rest.offset(), req.addressTag);
    ByteReader tail(data, size, seek);
    if (!tail.u16be(req.outputPort))
        return Result::fail(WireError::Truncated, tail.offset());
    // Bytes left after the port mean the TLV lengths and the declared total disagree, so the
    // request is refused.
    if (tail.remaining() != 0)
        return Result::fail(WireError::LengthMismatch, tail.offset(), std::uint32_t(size));
    return done(std::move(req));
}

// The reply echoes the request type and the push id padded to its fixed width, under the fixed
// total kReadCheckReplyBytes.
Bytes writeReadCheckReply(std::uint8_t requestType, std::string_view pushId, std::uint16_t code)
{
    ByteWriter w;
    w.u8(wire::kClientMarker);
    w.u16be(std::uint16_t(wire::kReadCheckReplyBytes));
    w.u8(requestType);
    w.bytes(pushIdField(pushId));
    w.u16be(code);
    return w.take();
}

// Cuts the id to kPushIdBytes and pads it with NULs, so the field always has exactly that width;
// an empty id gives all NULs.
std::string pushIdField(std::string_view pushId)
{
    std::string field(pushId.substr(0, wire::kPushIdBytes));
    field.resize(wire::kPushIdBytes, '\0');
    return field;
}

Parsed<std::size_t> deviceRegisterRequestLength(const std::uint8_t* data, std::size_t size)
{
    ByteReader r(data, size);
    std::uint8_t marker = 0;
    std::uint16_t total = 0;
    if (!r.u8(marker) || !r.u16be(total))
        return Parsed<std::size_t>::fail(WireError::Truncated, r.offset());
    if (marker != wire::kClientMarker || total < kSmallestRegister)
        return Parsed<std::size_t>::fail(WireError::BadRequest, 0, total);
    return done(std::size_t(total));
}

Parsed<DeviceRegisterRequest> parseDeviceRegisterRequest(const std::uint8_t* data, std::size_t size)
{
    using Result = Parsed<DeviceRegisterRequest>;
    const Parsed<std::size_t> length = deviceRegisterRequestLength(data, size);
    if (!length.ok())
        return Result::fail(length.failure.error, length.failure.offset, length.failure.detail);
    if (*length.value != size)
        return Result::fail(WireError::LengthMismatch, 1, std::uint32_t(*length.value));
    DeviceRegisterRequest req;
    // After the header come the type, a u16 that must be 0x0002, 20 bytes that are skipped, and
    // the NUL-padded app id, followed by the TLVs and the subscriber field.
    ByteReader r(data, size, 3);
    std::uint8_t type = 0;
    std::uint16_t fixed = 0;
    std::string zeros, appId;
    if (!r.u8(type) || !r.u16be(fixed) || !r.bytes(kRegisterZeroBytes, zeros) ||
        !r.bytes(kRegisterAppIdBytes, appId))
        return Result::fail(WireError::Truncated, r.offset());
    if (type != wire::kTypeDeviceRegister || fixed != 0x0002)
        return Result::fail(WireError::BadRequest, 3, type);
    req.appId = fieldWithoutPadding(appId);
    std::size_t seek = r.offset();
    // Parses the TLV at seek and advances seek past it; on a wrong tag the failure points at the
    // TLV's first byte.
    const auto tlvWithTag = [&](std::uint16_t tag, std::string& value) -> std::optional<wire::WireFailure> {
        const std::size_t at = seek;
        const Parsed<TLVObject> tlv = TLVObject::parse(data, size, seek);
        if (!tlv.ok())
            return tlv.failure;
        if (writtenTag(*tlv.value) != tag)
            return wire::WireFailure{WireError::BadRequest, at, writtenTag(*tlv.value)};
        value = tlv.value->value;
        return std::nullopt;
    };
    // The two TLVs read into `empty` have only their tags checked; their values are discarded.
    std::string empty;
    if (const auto failure = tlvWithTag(wire::kTagRegisterToken, req.deviceToken))
        return Result::fail(failure->error, failure->offset, failure->detail);
    if (const auto failure = tlvWithTag(wire::kTagRegisterEmpty2, empty))
        return Result::fail(failure->error, failure->offset, failure->detail);
    ByteReader middle(data, size, seek);
    std::string subscriber;
    if (!middle.bytes(kRegisterSubscriberBytes, subscriber))
        return Result::fail(WireError::Truncated, middle.offset());
    req.subscriberNumber = fieldWithoutPadding(subscriber);
    seek = middle.offset();
    if (const auto failure = tlvWithTag(wire::kTagRegisterEmpty3, empty))
        return Result::fail(failure->error, failure->offset, failure->detail);
    // The frame has to end exactly at the last TLV; any trailing byte fails the request.
    if (seek != size)
        return Result::fail(WireError::LengthMismatch, seek, std::uint32_t(size));
    return done(std::move(req));
}

// The reply is marker, the fixed total kDeviceRegisterReplyBytes, the register type and the code.
Bytes writeDeviceRegisterReply(std::uint16_t code)
{
    ByteWriter w;
    w.u8(wire::kClientMarker);
    w.u16be(std::uint16_t(wire::kDeviceRegisterReplyBytes));
    w.u8(wire::kTypeDeviceRegister);
    w.u16be(code);
    return w.take();
}

} // namespace hc::localservice::pushwire
