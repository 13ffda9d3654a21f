// Query parsing, percent-decoding and percent-encoding of arbitrary text.
#include "model/QVTExtensions.h"

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));

    const std::optional<QMap<QString, QString>> table = QVTExtensions::urlParsing(text);
    if (table && !text.contains(QLatin1String("://")))
        std::abort();
    (void)QVTExtensions::urlDecodedString(text);

    // Encoding gives ASCII only, and decoding it gives the text back.
    const QString encoded = QVTExtensions::urlEncodedString(text);
    for (const QChar c : encoded) {
        if (c.unicode() > 127)
            std::abort();
    }
    const std::optional<QString> decoded = QVTExtensions::urlDecodedString(encoded);
    if (!decoded || *decoded != text)
        std::abort();
    return 0;
}
