// Lenient Base64 decoding of arbitrary text, and encode -> decode round trips of arbitrary bytes.
#include "model/QVTDataHelpers.h"

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray input(reinterpret_cast<const char*>(data), qsizetype(size));

    // Decoding: bytes, the same bytes as Latin-1 text and as UTF-8 text agree where ASCII.
    const std::optional<QByteArray> fromBytes = QVTDataHelpers::dataWithBase64EncodedString(input);
    const std::optional<QByteArray> fromText =
        QVTDataHelpers::dataWithBase64EncodedString(QString::fromLatin1(input));
    if (fromBytes != fromText)
        std::abort();
    (void)QVTDataHelpers::dataWithBase64EncodedString(QString::fromUtf8(input));
    if (fromBytes && fromBytes->size() > input.size())
        std::abort();

    // Round trip: the first byte picks a line length, the rest is the payload.
    const qsizetype lineLength = size > 0 ? data[0] % 80 : 0;
    const QByteArray payload = size > 0 ? input.mid(1) : input;
    const QString encoded = QVTDataHelpers::base64EncodingWithLineLength(payload, lineLength);
    const std::optional<QByteArray> decoded = QVTDataHelpers::dataWithBase64EncodedString(encoded);
    if (!decoded || *decoded != payload)
        std::abort();
    if (QString(encoded).remove(QLatin1Char('\n')) != QString::fromLatin1(payload.toBase64()))
        std::abort();
    return 0;
}
