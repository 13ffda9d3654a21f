// Feeds arbitrary reply texts to the reading of the end-of-visit replies ("91"/"23" and the
// all-day "43") and arbitrary texts to the signature image decoding. Nothing may crash; an accepted
// reply needs "00" with "92" or "24", an all-day flag only "92", and an approval a second D field.
//
// Input: the header text, a NUL byte, the data text (a missing NUL: all header, empty data).

#include "report/SignatureImage.h"
#include "report/VisitEndRecord.h"

#include <QByteArray>
#include <QString>
#include <QVariant>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray input(reinterpret_cast<const char*>(data), qsizetype(size));
    const qsizetype nul = input.indexOf('\0');
    const QString header = QString::fromUtf8(nul < 0 ? input : input.left(nul));
    const QString text = nul < 0 ? QString() : QString::fromUtf8(input.mid(nul + 1));
    const QList<std::pair<QString, QVariant>> dictionary{{QStringLiteral("H"), header},
                                                         {QStringLiteral("D"), text}};

    const hc::VisitEndReply reply = hc::VisitEndReply::read(dictionary);
    if (reply.kind == hc::VisitEndReply::Kind::Accepted) {
        const QString code = header.section(QLatin1Char('^'), 0, 0);
        if (code != QLatin1String("92") && code != QLatin1String("24"))
            std::abort();
        if (reply.allDay && code != QLatin1String("92"))
            std::abort();
    }
    if (const auto approval = hc::allDayApproval(dictionary)) {
        if (text.split(QLatin1Char('^')).value(1) != *approval)
            std::abort();
    }
    (void)hc::VisitEndRecord::batteryLevel(text);
    (void)hc::SignatureImageText::decode(text);
    return 0;
}
