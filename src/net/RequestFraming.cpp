/*
 * Builds what goes out to the service: the POST request object without caching or cookies, the
 * form bodies and the escaping of their values, the deadline read from a setting, and the push
 * check URL. The log helpers reduce bodies, headers and request data to lengths or masked forms.
 * Each function works only on its arguments, except pushCheckURL, which reads its port from the
 * hidden configuration.
 */
#include "net/RequestFraming.h"

#include "platform/HiddenConfig.h"
#include "platform/Log.h"

#include <QUrl>

namespace hc {

QNetworkRequest makeRequestWithURL(const QString& url, std::chrono::milliseconds timeout)
{
    QNetworkRequest request{QUrl(url)};
    request.setHeader(QNetworkRequest::ContentTypeHeader, kFormContentType);
    // Each reply is fetched from the network and nothing is cached; with manual cookie control the
    // access manager neither adds stored cookies nor keeps received ones.
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    request.setAttribute(QNetworkRequest::CacheSaveControlAttribute, false);
    request.setAttribute(QNetworkRequest::CookieLoadControlAttribute, QNetworkRequest::Manual);
    request.setAttribute(QNetworkRequest::CookieSaveControlAttribute, QNetworkRequest::Manual);
    // The transfer timeout is an int of milliseconds: the default 30000 fails a request after 30
    // seconds with no data moving.
    request.setTransferTimeout(int(timeout.count()));
    return request;
}

std::chrono::milliseconds requestDeadlineFromSetting(const std::optional<QString>& seconds)
{
    bool ok = false;
    // An absent setting becomes "", which fails the parse; " 90 " gives 90 s, while "0", "86401"
    // or "1.5" fall back to the default.
    const qlonglong value = seconds.value_or(QString()).trimmed().toLongLong(&ok);
    if (!ok || value < 1 || value > 86400)
        return kDefaultRequestDeadline;
    return std::chrono::seconds(value);
}

QString escapeEncryptedField(const QString& frameText)
{
    // One pass into a text sized once: a frame text runs to thousands of characters, and every
    // request escapes two.
    qsizetype escapes = 0;
    for (const QChar c : frameText)
        escapes += (c == u'+' || c == u' ') ? 1 : 0;
    // Most texts need no escape and are returned as they are.
    if (escapes == 0)
        return frameText;
    // Each escape adds two characters: "a+b c" has two, so the result is 9 characters,
    // "a%2Bb%20c", and the loop below writes every slot.
    QString escaped(frameText.size() + 2 * escapes, Qt::Uninitialized);
    QChar* out = escaped.data();
    for (const QChar c : frameText) {
        if (c == u'+' || c == u' ') {
            *out++ = u'%'; // "%2B" or "%20"
            *out++ = u'2';
            *out++ = c == u'+' ? u'B' : u'0';
        } else {
            *out++ = c;
        }
    }
    return escaped;
}

QString escapeWebData(const QString& data)
{
    // toPercentEncoding escapes every byte outside the unreserved set; its output is ASCII, so
    // Latin-1 reads it without loss.
    return QString::fromLatin1(data.toUtf8().toPercentEncoding());
}

QByteArray apiRequestBody(const QString& encryptedHeader, const QString& encryptedData,
                          const QString& sessionID, const std::optional<QStringList>& files)
{
    // Missing file slots become empty values, so the body always has all six fields; entries past
    // the third are left out.
    const auto file = [&files](qsizetype i) { return files && i < files->size() ? files->at(i) : QString(); };
    return QStringLiteral("H=%1&D=%2&S=%3&F1=%4&F2=%5&F3=%6")
        .arg(encryptedHeader, encryptedData, sessionID, file(0), file(1), file(2))
        .toUtf8();
}

QByteArray webRequestBody(const QString& encryptedHeader, const QString& escapedData,
                          const QString& sessionID)
{
    // Parts go in unchanged, so the data must already be escaped by the caller.
    return QStringLiteral("H=%1&D=%2&S=%3").arg(encryptedHeader, escapedData, sessionID).toUtf8();
}

QString bodyFieldLengths(const QByteArray& body)
{
    QStringList parts;
    // A pair without "=" shows only its length: "H=abc&X" gives "H=(3)&(1)"; lengths count bytes
    // of the UTF-8 body.
    for (const QByteArray& pair : body.split('&')) {
        const qsizetype eq = pair.indexOf('=');
        if (eq < 0)
            parts << QStringLiteral("(%1)").arg(pair.size());
        else
            parts
                << QStringLiteral("%1=(%2)").arg(QString::fromUtf8(pair.left(eq))).arg(pair.size() - eq - 1);
    }
    return parts.join(QLatin1Char('&'));
}

bool isSecretDataWorkCode(const QString& workCode)
{
    // "06" login and "98" master login (PIN), "01" certification check (certification number),
    // "03" first PIN and "33" PIN reset (birth date, PIN), "04" PIN change (PINs).
    static const QStringList codes = {QStringLiteral("01"), QStringLiteral("03"), QStringLiteral("04"),
                                      QStringLiteral("06"), QStringLiteral("33"), QStringLiteral("98")};
    return codes.contains(workCode);
}

QString requestDataForLog(const QString& workCode, const QString& data)
{
    // Secret codes are masked whole, before any field handling.
    if (isSecretDataWorkCode(workCode))
        return maskSecret(data);
    // The care worker's visit end: field 33 of the 59-field record is the remark, a care note that
    // may name a person; the log shows its length only.
    constexpr qsizetype kRemarkField = 32;
    constexpr qsizetype kReportFields = 59;
    if (workCode == QLatin1String("91")) {
        QStringList fields = data.split(QLatin1Char('^'));
        // A record of fewer than 59 fields is logged unchanged.
        if (fields.size() >= kReportFields) {
            fields[kRemarkField] =
                QStringLiteral("(remark: %1 characters)").arg(fields.at(kRemarkField).size());
            return fields.join(QLatin1Char('^'));
        }
    }
    return data;
}

QString requestHeaderForLog(const QString& header)
{
    constexpr qsizetype kLoginIDField = 4; // the fifth field
    QStringList fields = header.split(QLatin1Char('^'));
    // Index 4 must exist; "a^b^c" is returned as it is.
    if (fields.size() <= kLoginIDField)
        return header;
    fields[kLoginIDField] = maskLoginID(fields.at(kLoginIDField));
    return fields.join(QLatin1Char('^'));
}

QString pushCheckURL(const QString& host, const QString& serverType, const QString& pushId)
{
    if (host.isEmpty())
        return {};
    // servicePort receives 9700 for IPNS and 9800 for any other type, and its result becomes the
    // port.
    const int port = HiddenConfig::current()->servicePort(serverType == QLatin1String("IPNS") ? 9700 : 9800);
    // Only the push id is escaped; the host goes in as given.
    return QStringLiteral("http://%1:%2/pis2/push/api/checkPushMessage?pushId=%3")
        .arg(host, QString::number(port), QString::fromLatin1(QUrl::toPercentEncoding(pushId)));
}

} // namespace hc
