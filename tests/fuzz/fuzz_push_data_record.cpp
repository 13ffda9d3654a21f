// Feeds arbitrary texts to the push data record reader and to what routing takes from a message:
// the landing address check and the device-token normalisation. Nothing may crash; a record of
// fewer fields leaves the texts empty; an accepted landing address is the fixed server followed
// by a path that starts with "/" and leaves the URL on that host; a normalised token holds no blank.

#include "push/PushRouting.h"
#include "push/QVTPushInfo.h"

#include <QString>
#include <QUrl>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));

    hc::QVTPushInfo info;
    info.initWithString(text);
    if (text.contains(u'^') && text.split(u'^').size() < hc::QVTPushInfo::kFieldCount) {
        if (!info.program_id.isEmpty() || !info.move_url.isEmpty() || !info.beaconNumber.isEmpty())
            std::abort();
    }
    if (const auto notice = info.notice_usertype; notice != 0 && (notice < 500000 || notice > 500004))
        std::abort();

    const QString server = QStringLiteral("127.0.0.1:6002");
    if (const auto url = hc::push::PushRouting::landingUrl(server, text)) {
        const QUrl parsed(*url);
        if (!url->startsWith(QStringLiteral("http://") + server + QLatin1Char('/')) ||
            !text.startsWith(u'/') || parsed.host() != QLatin1String("127.0.0.1") || parsed.port() != 6002 ||
            !parsed.userInfo().isEmpty())
            std::abort();
    }

    const QString token = hc::push::PushRouting::normaliseDeviceToken(text);
    if (token.contains(u' '))
        std::abort();
    return 0;
}
