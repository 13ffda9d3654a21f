// Feeds arbitrary bytes to the push frame readers: a whole server frame, the same bytes in chunks
// through the frame assembler, a run of TLV elements, the read-check and registration replies,
// a redirect target text, and the session's frame parser with the received-message records it
// makes. Every reader must end in a value or a failure, never a crash or a read past the end.
//
// Input byte 0 selects the reader (modulo 5), byte 1 the chunk size for the assembler; the rest
// is the input.
#include "push/APNSManager.h"
#include "push/wire/PushFrames.h"

#include <QLoggingCategory>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

using namespace hc::push;
using namespace hc::push::wire;

namespace {

void serverFrame(const std::uint8_t* data, std::size_t size)
{
    const Parsed<ServerFrame> frame = parseServerFrame(data, size);
    if (frame.ok() == (frame.failure.error != WireError::None))
        std::abort();
    if (!frame.ok())
        return;
    if (frame.value->header.totalLength != size)
        std::abort();
    if (const auto* list = std::get_if<MessageList>(&frame.value->body)) {
        if (list->messages.size() != list->count)
            std::abort();
        for (const MessageEntry& m : list->messages) {
            if (m.pushId.size() != kPushIdBytes || m.submissionTime.size() != kSubmissionTimeBytes ||
                m.message.value.size() != std::size_t(m.message.length))
                std::abort();
            (void)m.userData.valueWithUTF8String();
            (void)m.message.valueWithEUCKRString();
        }
    }
}

// The assembler, fed in chunks, must agree with one look at the whole input.
void assembler(const std::uint8_t* data, std::size_t size, std::size_t chunk)
{
    ServerFrameAssembler whole;
    const auto expected = whole.feed(data, size);
    ServerFrameAssembler parts;
    auto state = ServerFrameAssembler::State::NeedMore;
    for (std::size_t at = 0; at < size; at += chunk)
        state = parts.feed(data + at, std::min(chunk, size - at));
    if (size == 0)
        state = parts.state();
    if (state != expected)
        std::abort();
    if (state == ServerFrameAssembler::State::Complete) {
        if (parts.frame().size() != size || parts.expectedLength() != size ||
            !std::equal(parts.frame().begin(), parts.frame().end(), data))
            std::abort();
    }
    if (parts.received() > kMaxServerFrameBytes + 1)
        std::abort();
}

void tlvRun(const std::uint8_t* data, std::size_t size)
{
    std::size_t seek = 0;
    while (seek < size) {
        const std::size_t before = seek;
        const Parsed<TLVObject> tlv = TLVObject::parse(data, size, seek);
        if (!tlv.ok()) {
            if (seek != before)
                std::abort();
            break;
        }
        if (seek != before + 4 + std::size_t(tlv.value->length) || seek > size || tlv.value->length < 0)
            std::abort();
        (void)tlv.value->valueWithUTF8String();
        (void)tlv.value->valueWithEUCKRString();
    }
}

void replies(const std::uint8_t* data, std::size_t size)
{
    const Parsed<std::uint16_t> check = parseReadCheckReply(data, size);
    if (check.ok() != (size >= kReadCheckReplyBytes))
        std::abort();
    const Parsed<std::uint16_t> reg = parseDeviceRegisterReply(data, size);
    if (reg.ok() != (size >= kDeviceRegisterReplyBytes))
        std::abort();
    const std::optional<RedirectTarget> target =
        interpretRedirectTarget(std::string_view(reinterpret_cast<const char*>(data), size));
    if (target && target->kind == RedirectTarget::Kind::PortStep && target->step > 99999)
        std::abort();
}

void sessionParser(const std::uint8_t* data, std::size_t size)
{
    static const APNSManager::RedirectPolicy policy{{QStringLiteral("127.0.0.1")}, 9};
    const QByteArray frame(reinterpret_cast<const char*>(data), qsizetype(size));
    int reported = -1;
    const APNSManager::ParseResult result = APNSManager::responseParser(
        frame, [&reported](const QList<ReportDataPtr>& list) { reported = int(list.size()); }, {}, policy);
    if (result.ack && result.error)
        std::abort();
    if (result.ack && (reported < 0 || result.ack->size() != 10 + 6 * qsizetype(reported)))
        std::abort();
    if (result.newPort && (*result.newPort < 8600 || *result.newPort > 8690))
        std::abort();
    if (result.newHost && *result.newHost != QLatin1String("127.0.0.1"))
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const bool quiet = [] {
        QLoggingCategory::setFilterRules(QStringLiteral("hc.push.info=false\nhc.push.debug=false"));
        return true;
    }();
    (void)quiet;
    if (size < 2)
        return 0;
    const std::uint8_t* rest = data + 2;
    const std::size_t n = size - 2;
    switch (data[0] % 5) {
    case 0:
        serverFrame(rest, n);
        break;
    case 1:
        assembler(rest, n, std::size_t(data[1] % 64) + 1);
        break;
    case 2:
        tlvRun(rest, n);
        break;
    case 3:
        replies(rest, n);
        break;
    default:
        sessionParser(rest, n);
        break;
    }
    return 0;
}
