/*
 * Builds a POST request with the shared form content type and copies the body in only when one is
 * given.
 */
#include "ui/WebRequestFactory.h"

#include "net/RequestFraming.h"

namespace hc {

ui::WebRequest makeWebRequestWithURL(const QString& url, const std::optional<QByteArray>& body)
{
    ui::WebRequest request;
    request.url = QUrl(url);
    request.method = "POST";
    request.headers.append({QByteArrayLiteral("Content-Type"), kFormContentType.toUtf8()});
    if (body)
        request.body = *body;
    return request;
}

} // namespace hc
