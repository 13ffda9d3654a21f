/*
 * Maps a Qt network error to the text the user sees for a failure below HTTP, grouping related
 * errors under one text.
 */
#include "net/TransportFailure.h"

namespace hc {

QString transportFailureText(QNetworkReply::NetworkError error)
{
    using E = QNetworkReply::NetworkError;
    switch (error) {
    case E::NoError:
        return QString();
    case E::ConnectionRefusedError:
        return kConnectionRefusedText;
    case E::RemoteHostClosedError:
        return kConnectionClosedText;
    case E::HostNotFoundError:
        return kHostNotFoundText;
    case E::TimeoutError:
    // A cancelled transfer gets the same text as a timeout.
    case E::OperationCanceledError:
        return kRequestTimedOutText;
    case E::SslHandshakeFailedError:
        return kSecureConnectionFailedText;
    case E::TemporaryNetworkFailureError:
    case E::NetworkSessionFailedError:
    case E::BackgroundRequestNotAllowedError:
    case E::UnknownNetworkError:
        return kNetworkUnavailableText;
    case E::ProxyConnectionRefusedError:
    case E::ProxyConnectionClosedError:
    case E::ProxyNotFoundError:
    case E::ProxyTimeoutError:
    case E::ProxyAuthenticationRequiredError:
    case E::UnknownProxyError:
        return kProxyFailedText;
    // Any code not listed, such as redirect, protocol or content errors, gets the general failure
    // text.
    default:
        return kTransportFailedText;
    }
}

} // namespace hc
