// Feeds arbitrary bytes to the app's reading of the notification service's lines: split into lines
// in chunks (input byte 0 gives the chunk size) the way the app receives them, then each line read.
// Every line ends in a kind, never a crash; a challenge carries a nonce and a proof of the form the
// handshake needs, a refusal's text is bounded, and only a notification carries a dictionary.
#include "platform/NotificationHandshake.h"
#include "platform/NotificationServiceLine.h"

#include <QByteArray>
#include <QList>

#include <cstdint>
#include <cstdlib>

using hc::notification::ServiceLine;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0)
        return 0;
    const qsizetype chunk = 1 + data[0] % 64;
    const QByteArray input(reinterpret_cast<const char*>(data + 1), static_cast<qsizetype>(size - 1));
    hc::notification::LineBuffer buffer(256);
    QList<QByteArray> lines;
    for (qsizetype at = 0; at < input.size(); at += chunk) {
        if (!buffer.append(input.mid(at, chunk), lines))
            break;
    }
    for (const QByteArray& line : lines) {
        if (line.size() > 256 || line.contains('\n'))
            std::abort();
        const ServiceLine read = hc::notification::readServiceLine(line);
        if (read.kind == ServiceLine::Kind::Challenge &&
            !(hc::notification::isHexText(read.nonce) && hc::notification::isHexText(read.proof)))
            std::abort();
        if (read.kind != ServiceLine::Kind::Challenge && (!read.nonce.isEmpty() || !read.proof.isEmpty()))
            std::abort();
        if (read.error.size() > 200 || (read.kind != ServiceLine::Kind::Refused && !read.error.isEmpty()))
            std::abort();
        if (read.kind != ServiceLine::Kind::Notification && (read.userInfo || !read.alert.isEmpty()))
            std::abort();
    }
    return 0;
}
