#pragma once
// The push frames seen from the server's side: readers for what the push client sends
// (MessageListRequest, MessageAck, ReadCheckRequest, DeviceRegisterRequest) and writers for what
// the server answers (MessageListResponse, RedirectResponse, ReadCheckReply, DeviceRegisterReply). Byte
// layouts in src/push/wire/PushFrames.h; the byte reading and the TLV element are the client's
// (push/wire/PushBytes.h), the field checks here are the server's own. Plain C++, no Qt.
#include "push/wire/PushFrames.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace hc::localservice::pushwire {

using push::wire::Bytes;
using push::wire::Parsed;

// The application id is the last 10 bytes of the token-and-application-id text (the client
// writes them with no separator; this app's id is "0000000010").
inline constexpr std::size_t kAppIdBytes = 10;
// {device token, application id}; a text of 10 bytes or fewer is all application id.
std::pair<std::string, std::string> splitTokenAndAppId(std::string_view text);

// The tag of a TLV as it was written (big-endian).
std::uint16_t writtenTag(const push::wire::TLVObject& tlv);

// The whole length of a MessageListRequest from its first 10 bytes (Truncated with fewer);
// BadRequest for a wrong marker, type or tag, or a total length other than L + 10.
Parsed<std::size_t> listRequestLength(const std::uint8_t* data, std::size_t size);
// The token-and-application-id bytes of a whole MessageListRequest.
Parsed<std::string> parseMessageListRequest(const std::uint8_t* data, std::size_t size);

// The whole length of a MessageAck (10 + 6n) from its first 10 bytes; BadRequest for a wrong
// marker or type, or a total length other than 10 + 6n.
Parsed<std::size_t> ackLength(const std::uint8_t* data, std::size_t size);
// The acknowledged message ids of a whole MessageAck, in order; BadRequest for an entry that
// does not end with 0x00 0x10.
Parsed<std::vector<std::uint32_t>> parseMessageAck(const std::uint8_t* data, std::size_t size);

struct ServerMessage
{
    std::uint32_t id = 0;
    std::string submissionTime; // at most 14 bytes
    std::uint16_t replyType = 0;
    std::string pushId; // at most 32 bytes
    std::string outputAddress;
    std::uint16_t outputPort = 0;
    std::string message;
    std::string userData;
};

// The tags the server writes (the client only logs them).
inline constexpr std::uint16_t kTagServerAddress = 0x2001;
inline constexpr std::uint16_t kTagOutputAddress = 0x2002;
inline constexpr std::uint16_t kTagMessage = 0x2003;
inline constexpr std::uint16_t kTagUserData = 0x2004;
inline constexpr std::uint16_t kTagRedirectTarget = 0x2005;

// FieldTooLong when a field does not fit (the fixture checks the sizes before).
Parsed<Bytes> writeMessageListResponse(std::uint8_t version, std::string_view serverAddress,
                                       const std::vector<ServerMessage>& messages);
Parsed<Bytes> writeRedirectResponse(std::uint8_t version, std::uint16_t code, std::string_view target);

struct ReadCheckRequest
{
    std::uint8_t requestType = 0;
    std::string pushId; // the 32 bytes as received
    std::string tokenAndAppId;
    std::string submissionTime; // the 14 bytes as received
    std::uint16_t addressTag = 0;
    std::string outputAddress;
    std::uint16_t outputPort = 0;
};
// The whole length of a ReadCheckRequest from its first 3 bytes; BadRequest for a wrong marker or
// a total length below 60 (the smallest request).
Parsed<std::size_t> readCheckRequestLength(const std::uint8_t* data, std::size_t size);
// BadRequest for a wrong marker, request type (1 or 3), token tag (0x1005), address tag (0x1006
// for at most 15 bytes, else 0x1007) or a total length other than the bytes.
Parsed<ReadCheckRequest> parseReadCheckRequest(const std::uint8_t* data, std::size_t size);
// 38 bytes: 0x10, the length 38 (2 bytes BE), the request type, the 32-byte push id, the code BE.
Bytes writeReadCheckReply(std::uint8_t requestType, std::string_view pushId, std::uint16_t code);

struct DeviceRegisterRequest
{
    std::string appId;            // without its NUL padding
    std::string deviceToken;      // the 0x1001 TLV's value
    std::string subscriberNumber; // without its NUL padding
};
// The whole length of a DeviceRegisterRequest from its first 3 bytes (Truncated with fewer);
// BadRequest for a wrong marker or a total length below 63 (the smallest request).
Parsed<std::size_t> deviceRegisterRequestLength(const std::uint8_t* data, std::size_t size);
// BadRequest for a wrong marker, type (6), the bytes 0x00 0x02 after it, a TLV with another tag
// than 0x1001 / 0x1002 / 0x1003 in its place, or a total length other than the bytes.
Parsed<DeviceRegisterRequest> parseDeviceRegisterRequest(const std::uint8_t* data, std::size_t size);
// 6 bytes: 0x10, the length 6 (2 bytes BE), the type 6, the code BE.
Bytes writeDeviceRegisterReply(std::uint16_t code);

// A 32-byte push id field for a text: the text's bytes, NUL-padded (cut at 32).
std::string pushIdField(std::string_view pushId);

} // namespace hc::localservice::pushwire
