// Feeds arbitrary texts to the trainee's QR text check and to the reading of the day's reply.
// Nothing may crash; an accepted QR text is longer than 3 code units, at most 256 UTF-8 bytes, and
// holds no separator or control character; a day is read only from 4 fields or more, with marks
// that are "O" or empty.

#include "visit/TraineeAttendanceText.h"

#include <QByteArray>
#include <QString>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));
    if (hc::isSendableQrText(text)) {
        if (text.size() <= 3 || text.toUtf8().size() > hc::kMaxQrTextBytes || text.contains(u'^') ||
            text.contains(u'|'))
            std::abort();
        for (const QChar c : text) {
            if (c.category() == QChar::Other_Control)
                std::abort();
        }
    }
    if (const auto day = hc::readTraineeDay(text)) {
        if (text.count(u'^') < 3)
            std::abort();
        for (const QString& mark : {day->first, day->second}) {
            if (!mark.isEmpty() && mark != QLatin1String("O"))
                std::abort();
        }
    }
    return 0;
}
