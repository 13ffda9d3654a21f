#pragma once
// The stand-in's device registration server: TLS on loopback with the stand-in's development
// certificate and key (the fixture's "pki" member), one DeviceRegisterRequest per connection
// (src/push/wire/PushFrames.h), answered with a 6-byte reply (PushServerFrames.h) carrying the
// result code, then the connection is closed by the server once the reply is out.
//
// The result code is 0x1000 unless setResultCode() chose another; a request that does not read
// (wrong marker, type, tags or length) is answered 0x4000 (kResultBadRequest). Every registered
// token (result 0x1000) is kept, in order (registeredTokens()). A connection that sends nothing
// whole within the read timeout (default 10 s) is closed without an answer.
//
// Every conversation is recorded when its connection ends (events(), the conversationEnded
// signal) and printed on the category "hc.localservice.push": port, device token (first 8
// characters), application id, subscriber number (last 4 digits), result, outcome.
//
// Threading: serves in the thread that starts it (which needs an event loop); the accessors may be
// called from any thread.
#include <QByteArray>
#include <QDateTime>
#include <QHostAddress>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

#include <chrono>
#include <memory>

namespace hc::localservice {

struct RegistrationEvent
{
    QDateTime time;
    quint16 localPort = 0;
    QString token; // as received (tests compare it); printed shortened
    QString appId;
    QString subscriberNumber; // as received; printed masked
    int resultCode = 0;       // 0: none answered
    QString outcome;
};

class PushRegistrationServer : public QObject
{
    Q_OBJECT
public:
    static constexpr quint16 kResultSuccess = 0x1000;
    static constexpr quint16 kResultBadRequest = 0x4000;

    PushRegistrationServer(QByteArray certificateDer, QByteArray privateKeyPem, QObject* parent = nullptr);
    ~PushRegistrationServer() override;

    // Listens on every address x port (port 0: a free port). False and *error when the certificate
    // or key does not load, TLS is not available, an address is not loopback or a port cannot be
    // bound (nothing listens then). Stops first.
    bool start(const QList<QHostAddress>& addresses, const QList<quint16>& ports, QString* error);
    void stop();
    // The index-th listening port (0 when none).
    quint16 port(int index = 0) const;

    void setResultCode(quint16 code);
    void setReadTimeout(std::chrono::milliseconds timeout);

    QStringList registeredTokens() const;
    QList<RegistrationEvent> events() const;
    void clearEvents();

Q_SIGNALS:
    void conversationEnded(const hc::localservice::RegistrationEvent& event);

private:
    void serve(qintptr descriptor);

    class Impl;
    class Listener;
    std::unique_ptr<Impl> d;
};

} // namespace hc::localservice

Q_DECLARE_METATYPE(hc::localservice::RegistrationEvent)
