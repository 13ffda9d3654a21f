#pragma once
// The words the user sees for a request that failed below HTTP (no connection, a dropped or
// timed-out transfer): Korean texts chosen by the kind of failure. Qt's own error text stays in
// the log only. Pure and thread-safe.
#include <QNetworkReply>
#include <QString>

namespace hc {

// The transport error of a request that moved no data for the transfer timeout, or that passed
// its overall deadline.
inline const QString kRequestTimedOutText = QStringLiteral("서버의 응답 시간이 초과되었습니다.");
// The transport error of a reply body above the client's size limit.
inline const QString kReplyTooLargeText = QStringLiteral("서버의 응답이 너무 큽니다.");

inline const QString kConnectionRefusedText = QStringLiteral("서버에 연결할 수 없습니다.");
inline const QString kConnectionClosedText = QStringLiteral("서버와 연결이 끊어졌습니다.");
inline const QString kHostNotFoundText = QStringLiteral("서버를 찾을 수 없습니다.");
inline const QString kSecureConnectionFailedText = QStringLiteral("서버와 보안 연결을 할 수 없습니다.");
inline const QString kNetworkUnavailableText = QStringLiteral("네트워크 연결이 원활하지 않습니다.");
inline const QString kProxyFailedText = QStringLiteral("프록시 서버에 연결할 수 없습니다.");
inline const QString kTransportFailedText = QStringLiteral("서버와 통신 중 오류가 발생하였습니다.");

// The text for a reply's transport error. NoError has no text (an empty one); a timeout or a
// cancelled transfer gives kRequestTimedOutText (the client cancels only on a timeout or its
// deadline); every error without a text of its own (redirects, protocol and content errors,
// unknown ones) gives kTransportFailedText.
QString transportFailureText(QNetworkReply::NetworkError error);

} // namespace hc
