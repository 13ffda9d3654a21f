/*
 * Both checks use QString alone: a character scan plus a UTF-8 size limit for QR text, and a "^"
 * split for the day data.
 */
#include "visit/TraineeAttendanceText.h"

#include <QStringList>

namespace hc {

bool isSendableQrText(const QString& text)
{
    if (text.size() <= 3)
        return false;
    for (const QChar c : text) {
        if (c == u'^' || c == u'|' || c.category() == QChar::Other_Control)
            return false;
    }
    // The byte limit comes last: 100 Hangul syllables pass the character scan but take 300 UTF-8
    // bytes, so they are not sent.
    return text.toUtf8().size() <= kMaxQrTextBytes;
}

std::optional<TraineeDay> readTraineeDay(const QString& data)
{
    if (data.isEmpty())
        return std::nullopt;
    // Empty fields are kept, so "^^^" gives four fields: message " " and no marks.
    const QStringList fields = data.split(u'^');
    if (fields.size() < 4)
        return std::nullopt;
    const auto mark = [](const QString& field) { return field == u"1" ? QStringLiteral("O") : QString(); };
    return TraineeDay{QStringLiteral("%1 %2").arg(fields.at(0), fields.at(1)), mark(fields.at(2)),
                      mark(fields.at(3))};
}

} // namespace hc
