// Feeds arbitrary bytes to the hidden-string decoder, on the byte level and through a text, and
// checks that whatever decodes encodes back to a text that decodes to the same value.
#include "platform/HiddenString.h"

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QByteArray input(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));

    if (const std::optional<QByteArray> bytes = hc::decodeHiddenData(input)) {
        if (hc::decodeHiddenData(hc::encodeHiddenData(*bytes)) != bytes)
            std::abort();
    }

    const QString text = QString::fromUtf8(input);
    if (const std::optional<QString> plain = hc::decodeHiddenString(text)) {
        if (plain->isNull())
            std::abort(); // a decoded value is never null
        if (hc::decodeHiddenString(hc::encodeHiddenString(*plain)) != plain)
            std::abort();
    }

    // Any text at all encodes to something that decodes back to it.
    if (!text.isNull() &&
        hc::decodeHiddenString(hc::encodeHiddenString(text)) != std::optional<QString>(text))
        std::abort();
    return 0;
}
