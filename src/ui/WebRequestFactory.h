#pragma once
// The request of a server web page, for a web view: POST to the address with the form
// Content-Type of every request of the app ("application/x-www-form-urlencoded; charset=UTF8"),
// and the form body when one is given (for example QVTHTTPClient::getURLBodyStringWithWorkCode()).
#include "platform/ui/WebView.h"

#include <QByteArray>
#include <QString>

#include <optional>

namespace hc {

ui::WebRequest makeWebRequestWithURL(const QString& url,
                                     const std::optional<QByteArray>& body = std::nullopt);

} // namespace hc
