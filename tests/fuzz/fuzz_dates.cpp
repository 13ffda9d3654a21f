// Every date helper that reads text: dotted-date parsing, day offsets and date patterns.
#include "model/QVTExtensions.h"

#include <QByteArray>
#include <QLocale>
#include <QString>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <time.h>

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    qputenv("TZ", "Asia/Seoul");
    tzset();
    QLocale::setDefault(QLocale(QLocale::Korean, QLocale::SouthKorea));
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // The first eight bytes (when present) are the day offset, the rest the text.
    qint64 days = 0;
    if (size >= sizeof(days)) {
        std::memcpy(&days, data, sizeof(days));
        data += sizeof(days);
        size -= sizeof(days);
    }
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));

    const std::optional<QDateTime> date = QVTExtensions::dateFromStringContainsDot(text);
    const std::optional<QString> same = QVTExtensions::stringDate(text, 0);
    if (date.has_value() != same.has_value())
        std::abort();
    if (date && (QVTExtensions::stringFromDateContainsDot(*date) != text || *same != text))
        std::abort();
    if (const std::optional<QString> moved = QVTExtensions::stringDate(text, days)) {
        if (!QVTExtensions::dateFromStringContainsDot(*moved))
            std::abort();
        if (QVTExtensions::stringDate(*moved, -days) != text)
            std::abort();
    }

    // The text as a date pattern, on a fixed instant.
    const QDateTime instant(QDate(2019, 12, 30), QTime(3, 4, 5), Qt::UTC);
    (void)QVTExtensions::stringFromDate(instant, text.left(256));
    return 0;
}
