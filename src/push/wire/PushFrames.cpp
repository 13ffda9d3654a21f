/*
 * Builds the client request frames and reads the server's frames and replies. The device-register
 * and read-check requests write a two-byte big-endian total length after the marker as zero and
 * patch it once every field is in. The list request and the ack compute a four-byte little-endian
 * length up front. ServerFrameAssembler buffers incoming bytes until the big-endian length in
 * bytes 1-4 is reached, and parseServerFrame decodes one whole frame, either a redirect or a
 * message list, reading its TLVs with TLVObject::parse. Every failure is a WireFailure carrying
 * the offset where reading or writing stopped.
 */
#include "push/wire/PushFrames.h"

#include <algorithm>

namespace hc::push::wire {

// The tag is read in little-endian order through u16asRead and the length big-endian. seek
// advances only when the whole TLV, value included, is present. Bytes 01 00 00 03 'a' 'b' 'c' give
// tag 1, length 3 and value "abc", and move seek by 7. On failure seek is unchanged, and the
// offset names the field that failed: the TLV start, the length (seek + 2) or the value (seek +
// 4).
Parsed<TLVObject> TLVObject::parse(const std::uint8_t* data, std::size_t size, std::size_t& seek)
{
    ByteReader r(data, size, seek);
    std::uint16_t tag = 0;
    std::uint16_t length = 0;
    if (seek > size || !r.u16asRead(tag) || !r.u16be(length))
        return Parsed<TLVObject>::fail(WireError::Truncated, seek);
    // A length above kTlvValueLimit is reported as NegativeLength, with the raw length as detail,
    // before any value byte is read.
    if (length > kTlvValueLimit)
        return Parsed<TLVObject>::fail(WireError::NegativeLength, seek + 2, length);
    TLVObject tlv;
    tlv.tag = std::int16_t(tag);
    tlv.length = std::int16_t(length);
    if (!r.bytes(length, tlv.value))
        return Parsed<TLVObject>::fail(WireError::Truncated, seek + 4, length);
    seek = r.offset();
    Parsed<TLVObject> out;
    out.value = std::move(tlv);
    return out;
}

std::optional<std::string> TLVObject::valueWithUTF8String() const
{
    // The bytes are returned unchanged, and only once they check as UTF-8.
    if (!isValidUtf8(value))
        return std::nullopt;
    return value;
}

std::optional<std::string> TLVObject::valueWithEUCKRString() const
{
    return cp949ToUtf8(value);
}

// The value stops at its first NUL byte, and nullopt writes an empty TLV (the tag plus a zero
// length). Unlike the reader, this writes the tag big-endian. When the result is false, nothing
// has been written.
bool makeTLVData(ByteWriter& out, std::uint16_t tag, std::optional<std::string_view> text)
{
    std::string_view value = text.value_or(std::string_view());
    if (const std::size_t nul = value.find('\0'); nul != std::string_view::npos)
        value = value.substr(0, nul);
    if (value.size() > kTlvValueLimit)
        return false;
    out.u16be(tag);
    out.u16be(std::uint16_t(value.size()));
    out.bytes(value);
    return true;
}

namespace {

template <class T> Parsed<T> done(T value)
{
    Parsed<T> p;
    p.value = std::move(value);
    return p;
}

} // namespace

// The length counts 1 marker + 4 length + 1 type + 2 tag + 2 value length + the value, so token
// "abc" with app ID "de" gives 15. The token and app ID form one raw value with a little-endian
// length, not a makeTLVData TLV.
Parsed<Bytes> writeMessageListRequest(std::string_view deviceToken, std::string_view appId)
{
    const std::size_t length = deviceToken.size() + appId.size();
    if (length > kTlvValueLimit)
        return Parsed<Bytes>::fail(WireError::FieldTooLong, 10, std::uint32_t(kTlvValueLimit));
    ByteWriter w;
    w.u8(kClientMarker);
    w.u32le(std::uint32_t(length + 10));
    w.u8(kTypeListRequest);
    w.u16le(kTagTokenAndAppId);
    w.u16le(std::uint16_t(length));
    w.bytes(deviceToken);
    w.bytes(appId);
    return done(w.take());
}

// The 10-byte head is the marker, length, type and count. Each ID then adds 6 bytes: the
// big-endian ID and a little-endian result code. Two IDs give a length of 22.
Bytes writeMessageAck(const std::vector<std::uint32_t>& messageIds)
{
    ByteWriter w;
    w.u8(kClientMarker);
    w.u32le(std::uint32_t(10 + 6 * messageIds.size()));
    w.u8(kTypeAck);
    w.u32le(std::uint32_t(messageIds.size()));
    for (const std::uint32_t id : messageIds) {
        w.u32be(id);
        w.u16le(kResultSuccess);
    }
    return w.take();
}

// The failure offsets are where each field starts: 4 for the push ID and 36 for the token TLV. A
// frame over 0xFFFF bytes cannot be described by the two-byte length, so it fails.
Parsed<Bytes> writeReadCheckRequest(const ReadCheckFields& f)
{
    ByteWriter w;
    w.u8(kClientMarker);
    w.u16be(0); // total length, below
    w.u8(f.requestType);
    if (!w.padded(f.pushId, kPushIdBytes))
        return Parsed<Bytes>::fail(WireError::FieldTooLong, 4, std::uint32_t(kPushIdBytes));
    if (!makeTLVData(w, kTagTokenAndAppId, f.deviceToken + f.appId))
        return Parsed<Bytes>::fail(WireError::FieldTooLong, 36, std::uint32_t(kTlvValueLimit));
    const std::size_t timeAt = w.size();
    if (!w.padded(f.submissionTime, kSubmissionTimeBytes))
        return Parsed<Bytes>::fail(WireError::FieldTooLong, timeAt, std::uint32_t(kSubmissionTimeBytes));
    const std::size_t addressAt = w.size();
    // An address of up to kShortAddressLimit bytes takes the short tag; a longer one takes the
    // long tag.
    const std::uint16_t tag =
        f.outputAddress.size() <= kShortAddressLimit ? kTagShortAddress : kTagLongAddress;
    if (!makeTLVData(w, tag, f.outputAddress))
        return Parsed<Bytes>::fail(WireError::FieldTooLong, addressAt, std::uint32_t(kTlvValueLimit));
    w.u16be(f.outputPort);
    if (w.size() > 0xFFFF)
        return Parsed<Bytes>::fail(WireError::FieldTooLong, 1, 0xFFFF);
    w.patchU16be(1, std::uint16_t(w.size()));
    return done(w.take());
}

// The layout is the marker, the two-byte length, the type, the bytes 00 02, 20 zero bytes, the app
// ID in a 10-byte field (from offset 26), the token TLV (from 36), an empty TLV, the subscriber
// number in a 15-byte field, and another empty TLV. The caps of 9 and 14 bytes leave at least one
// zero byte in each padded field.
Parsed<Bytes> writeDeviceRegisterRequest(const DeviceRegisterFields& f)
{
    ByteWriter w;
    w.u8(kClientMarker);
    w.u16be(0); // total length, below
    w.u8(kTypeDeviceRegister);
    w.u8(0x00);
    w.u8(0x02);
    w.zeros(20);
    if (f.appId.size() > 9 || !w.padded(f.appId, 10))
        return Parsed<Bytes>::fail(WireError::FieldTooLong, 26, 9);
    if (!makeTLVData(w, kTagRegisterToken, f.deviceToken))
        return Parsed<Bytes>::fail(WireError::FieldTooLong, 36, std::uint32_t(kTlvValueLimit));
    // An empty TLV cannot exceed the limit, so this result is not checked.
    makeTLVData(w, kTagRegisterEmpty2, std::nullopt);
    const std::size_t numberAt = w.size();
    if (f.subscriberNumber.size() > 14 || !w.padded(f.subscriberNumber, 15))
        return Parsed<Bytes>::fail(WireError::FieldTooLong, numberAt, 14);
    makeTLVData(w, kTagRegisterEmpty3, std::nullopt);
    if (w.size() > 0xFFFF)
        return Parsed<Bytes>::fail(WireError::FieldTooLong, 1, 0xFFFF);
    w.patchU16be(1, std::uint16_t(w.size()));
    return done(w.take());
}

Parsed<ServerHeader> readServerHeader(const std::uint8_t* data, std::size_t size)
{
    ByteReader r(data, size);
    ServerHeader h;
    // On failure, r.offset() is the start of the field that did not fit.
    if (!r.u8(h.version) || !r.u32be(h.totalLength) || !r.u8(h.type))
        return Parsed<ServerHeader>::fail(WireError::Truncated, r.offset());
    return done(h);
}

namespace {

// Reads one TLV at the reader's offset and moves the reader past it.
bool readTlv(ByteReader& r, TLVObject& out, WireFailure& failure)
{
    std::size_t seek = r.offset();
    Parsed<TLVObject> tlv = TLVObject::parse(r.data(), r.size(), seek);
    if (!tlv.ok()) {
        failure = tlv.failure;
        return false;
    }
    out = std::move(*tlv.value);
    // TLVObject::parse works on the raw buffer with its own seek; skipping the difference moves r
    // to the same position.
    r.skip(seek - r.offset());
    return true;
}

Parsed<ServerFrame> truncated(const ByteReader& r)
{
    return Parsed<ServerFrame>::fail(WireError::Truncated, r.offset());
}

} // namespace

// The announced length must equal size exactly, so the input must be one whole frame. Body fields
// are read from kServerHeaderBytes on. A redirect must carry kRedirectCode followed by a target
// TLV. Any type other than redirect or message list fails, with the type byte as detail.
Parsed<ServerFrame> parseServerFrame(const std::uint8_t* data, std::size_t size)
{
    Parsed<ServerHeader> header = readServerHeader(data, size);
    if (!header.ok())
        return Parsed<ServerFrame>::fail(header.failure.error, header.failure.offset);
    if (header.value->totalLength != size)
        return Parsed<ServerFrame>::fail(WireError::LengthMismatch, 1, header.value->totalLength);

    ServerFrame frame;
    frame.header = *header.value;
    ByteReader r(data, size, kServerHeaderBytes);
    WireFailure failure;
    if (frame.header.type == kTypeRedirect) {
        Redirect redirect;
        if (!r.u16be(redirect.code))
            return truncated(r);
        if (redirect.code != kRedirectCode)
            return Parsed<ServerFrame>::fail(WireError::RedirectCode, 6, redirect.code);
        if (!readTlv(r, redirect.target, failure))
            return Parsed<ServerFrame>::fail(failure.error, failure.offset, failure.detail);
        frame.body = std::move(redirect);
        return done(std::move(frame));
    }
    if (frame.header.type != kTypeMessageList)
        return Parsed<ServerFrame>::fail(WireError::UnknownFrameType, 5, frame.header.type);

    MessageList list;
    if (!r.u32be(list.count))
        return truncated(r);
    if (!readTlv(r, list.serverAddress, failure))
        return Parsed<ServerFrame>::fail(failure.error, failure.offset, failure.detail);
    // Every entry takes at least 66 bytes, so a count the bytes cannot hold fails on the way
    // without reserving room for it.
    for (std::uint32_t i = 0; i < list.count; ++i) {
        MessageEntry m;
        if (!r.u32be(m.id) || !r.bytes(kSubmissionTimeBytes, m.submissionTime) || !r.u16be(m.replyType) ||
            !r.bytes(kPushIdBytes, m.pushId))
            return truncated(r);
        if (!readTlv(r, m.outputAddress, failure))
            return Parsed<ServerFrame>::fail(failure.error, failure.offset, failure.detail);
        if (!r.u16be(m.outputPort))
            return truncated(r);
        if (!readTlv(r, m.message, failure) || !readTlv(r, m.userData, failure))
            return Parsed<ServerFrame>::fail(failure.error, failure.offset, failure.detail);
        list.messages.push_back(std::move(m));
    }
    frame.body = std::move(list);
    return done(std::move(frame));
}

ServerFrameAssembler::State ServerFrameAssembler::fail(WireError error, std::size_t offset,
                                                       std::uint32_t detail)
{
    m_failure = {error, offset, detail};
    m_state = State::Failed;
    return m_state;
}

// With an announced length of 20, feeding 12 bytes and then 8 gives Complete. Feeding 12 and then
// 10 stores all 22, finds 22 > 20, and fails with LengthMismatch at offset 20. After Complete, any
// non-empty feed fails; after Failed, every feed returns Failed.
ServerFrameAssembler::State ServerFrameAssembler::feed(const std::uint8_t* data, std::size_t size)
{
    if (m_state == State::Failed)
        return m_state;
    if (m_state == State::Complete)
        return size == 0 ? m_state : fail(WireError::LengthMismatch, m_buffer.size(), m_expected);
    // Never hold more than the limit, whatever a peer sends before its length is known.
    const std::size_t room = kMaxServerFrameBytes + 1 - m_buffer.size();
    // At most one byte beyond the limit is kept, which is enough for the size > m_expected test to
    // catch an over-long stream.
    m_buffer.insert(m_buffer.end(), data, data + std::min(size, room));
    // The length occupies bytes 1-4, so nothing is decided before 5 bytes are in.
    if (m_buffer.size() < 5)
        return m_state;
    // A zero m_expected means the length has not been read yet. It is read once, checked against
    // both bounds, and then kept.
    if (m_expected == 0) {
        ByteReader r(m_buffer.data(), m_buffer.size(), 1);
        r.u32be(m_expected);
        if (m_expected < kServerHeaderBytes)
            return fail(WireError::FrameTooShort, 1, m_expected);
        if (m_expected > kMaxServerFrameBytes)
            return fail(WireError::FrameTooLong, 1, m_expected);
    }
    if (m_buffer.size() > m_expected)
        return fail(WireError::LengthMismatch, m_expected, m_expected);
    if (m_buffer.size() == m_expected)
        m_state = State::Complete;
    return m_state;
}

Parsed<std::uint16_t> parseReadCheckReply(const std::uint8_t* data, std::size_t size)
{
    // A short reply fails with its byte count as both the offset and the detail. Otherwise the
    // result code is the big-endian word at offset 36.
    if (size < kReadCheckReplyBytes)
        return Parsed<std::uint16_t>::fail(WireError::ReplyTooShort, size, std::uint32_t(size));
    ByteReader r(data, size, 36);
    std::uint16_t code = 0;
    r.u16be(code);
    return done(code);
}

Parsed<std::uint16_t> parseDeviceRegisterReply(const std::uint8_t* data, std::size_t size)
{
    // The result code is the big-endian word at offset 4.
    if (size < kDeviceRegisterReplyBytes)
        return Parsed<std::uint16_t>::fail(WireError::ReplyTooShort, size, std::uint32_t(size));
    ByteReader r(data, size, 4);
    std::uint16_t code = 0;
    r.u16be(code);
    return done(code);
}

// Empty text gives a default-constructed target, and text without a colon is a host name. With a
// colon, only the text after the first colon is used, read as one to five decimal digits; the part
// before the colon is dropped. "abc:12" gives PortStep 12, while "h:", "h:123456" and "h:1a" give
// nullopt. Five digits keep the step at most 99999.
std::optional<RedirectTarget> interpretRedirectTarget(std::string_view text)
{
    RedirectTarget target;
    if (text.empty())
        return target;
    const std::size_t colon = text.find(':');
    if (colon == std::string_view::npos) {
        target.kind = RedirectTarget::Kind::Host;
        target.host = std::string(text);
        return target;
    }
    const std::string_view digits = text.substr(colon + 1);
    if (digits.empty() || digits.size() > 5)
        return std::nullopt;
    std::uint32_t step = 0;
    for (const char c : digits) {
        if (c < '0' || c > '9')
            return std::nullopt;
        step = step * 10 + std::uint32_t(c - '0');
    }
    target.kind = RedirectTarget::Kind::PortStep;
    target.step = step;
    return target;
}

} // namespace hc::push::wire
