// Feeds arbitrary bytes to the notification service's reading of its clients' lines: split into
// lines in chunks (input byte 0 gives the chunk size) the way the service receives them, then each
// line read as a request. Every line ends in a request or a refusal, never a crash; the members a
// request hands on have the form the relay relies on.
#include "localservice/RelayRequest.h"
#include "platform/NotificationHandshake.h"

#include <QByteArray>
#include <QList>

#include <cstdint>
#include <cstdlib>

using hc::localservice::RelayRequest;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0)
        return 0;
    const qsizetype chunk = 1 + data[0] % 64;
    const QByteArray input(reinterpret_cast<const char*>(data + 1), static_cast<qsizetype>(size - 1));
    hc::notification::LineBuffer buffer(256); // a small limit, so that long lines are tried too
    QList<QByteArray> lines;
    for (qsizetype at = 0; at < input.size(); at += chunk) {
        if (!buffer.append(input.mid(at, chunk), lines))
            break;
    }
    for (const QByteArray& line : lines) {
        if (line.size() > 256 || line.contains('\n'))
            std::abort();
        const RelayRequest request = hc::localservice::readRelayRequest(line);
        if (!request.nonce.isEmpty() && !hc::notification::isHexText(request.nonce))
            std::abort();
        if (!request.deviceToken.isEmpty() && !hc::notification::isHexText(request.deviceToken))
            std::abort();
        if (request.kind != RelayRequest::Kind::Hello && !request.nonce.isEmpty())
            std::abort();
        if (request.kind != RelayRequest::Kind::Register && (!request.deviceToken.isEmpty() || request.proof))
            std::abort();
        if (request.kind != RelayRequest::Kind::Post && (request.token || !request.post.isEmpty()))
            std::abort();
    }
    return 0;
}
