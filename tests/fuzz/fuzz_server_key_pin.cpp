// Feeds arbitrary text to the server key pin's reading: a pin of 32 bytes, no pin, or an error,
// never two of them, never a crash; a pin read back as hex digits reads to the same pin.
#include "net/ServerKeyPin.h"

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QByteArray input(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    for (const QString& text : {QString::fromUtf8(input), QString::fromLatin1(input)}) {
        const hc::ServerKeyPin pin = hc::parseServerKeyPin(text);
        if (pin.sha256 && (!pin.error.isEmpty() || pin.sha256->size() != 32))
            std::abort();
        if (pin.sha256) {
            const hc::ServerKeyPin again = hc::parseServerKeyPin(QString::fromLatin1(pin.sha256->toHex()));
            if (again.sha256 != pin.sha256)
                std::abort();
        }
    }
    return 0;
}
