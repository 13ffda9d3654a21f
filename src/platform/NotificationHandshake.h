#pragma once
// What the desktop app and the stand-in's notification service (localservice/NotificationRelay.h,
// wire format at its top) share: the lines they exchange and the handshake by which each side
// shows the other that it holds the service's token without sending it.
//
// The token is made by the service for each run (64 lower-case hex digits) and handed to the app
// in a file of its data folder that only the user can read. Both proofs are HMAC-SHA256 under the
// token (its 64 characters as the key), as 64 lower-case hex digits, over
//   "hc-notification-service\n" <role> "\n" <endpoint> "\n" <device nonce> "\n" <service nonce>
//   "\n" <device token>
// with the role "service" and no device token ("") for the service's proof, and the role "device"
// and the device token it registers for the app's. The endpoint is the service's own address and
// port on the connection (endpointText), so a proof made for one listener is worth nothing on
// another (a program that passes the bytes on from a listener of its own to the service cannot
// answer for it); the device token in the app's proof makes it worth nothing for another token.
//
// Thread-safe (no state).
#include <QByteArray>
#include <QByteArrayView>
#include <QHostAddress>
#include <QList>
#include <QString>

#include <optional>

namespace hc::notification {

// The longest line either side reads (without its "\n").
inline constexpr qsizetype kMaxLineBytes = 64 * 1024;

// 64 lower-case hex digits from the system's random source (nonces, tokens).
QString randomHexText();
// True for exactly 64 lower-case hex digits.
bool isHexText(const QString& text);

// "address:port" with an IPv4 address (also an IPv4-mapped IPv6 one) in its dotted form.
QString endpointText(const QHostAddress& address, quint16 port);

// The service's proof over the two nonces at endpoint, under token.
QString serviceProof(const QString& token, const QString& endpoint, const QString& deviceNonce,
                     const QString& serviceNonce);
// The app's proof over the two nonces at endpoint and the device token it registers, under token.
QString deviceProof(const QString& token, const QString& endpoint, const QString& deviceNonce,
                    const QString& serviceNonce, const QString& deviceToken);
// Compares a received proof with the expected one in constant time.
bool sameProof(const QString& given, const QString& expected);

// Reads the service's token from path: the file (a link's target) must be owned by this user and
// readable or writable by nobody else, and hold one token (64 lower-case hex digits, then an
// optional line end). nullopt and *error (naming path, never showing the content) otherwise.
std::optional<QString> readTokenFile(const QString& path, QString* error);

// Splits received bytes into lines ending in "\n".
class LineBuffer
{
public:
    explicit LineBuffer(qsizetype maxLineBytes = kMaxLineBytes) : m_max(maxLineBytes) {}
    // Appends bytes and moves every complete line (without its "\n") to lines. False when a line,
    // complete or not, is longer than the limit: the buffer is then emptied and the caller ends
    // the connection.
    bool append(QByteArrayView bytes, QList<QByteArray>& lines);
    void clear() { m_buffer.clear(); }

private:
    qsizetype m_max;
    QByteArray m_buffer;
};

} // namespace hc::notification
