#pragma once
// The push client's TCP connection: QTcpSocket with the operations the message session and the
// read check need, and their timeouts on injectable timers (PushTimers).
//
// Operations: connect with a timeout (false at once when the attempt cannot start: an empty host,
// port 0, or a socket already used); write with a timeout and a tag; read whatever arrives with a
// timeout and a tag; disconnect at once; disconnect once the pending writes are out; a user-data
// integer; silence(), after which no callback comes any more (set it before dropping a socket).
//
// Callbacks (to the delegate, on the thread that made the socket):
//   connected, read (one chunk, as much as has arrived), written (a whole write is out),
//   will-disconnect-with-error (only when the connection ends by a failure), did-disconnect.
// The two disconnect callbacks come once, after the call that caused them has returned (on a
// later turn of the event loop). A connect timeout gives an error of kind ConnectTimeout; a read
// or write timeout ReadTimeout / WriteTimeout; a refused connection, a socket failure, or the peer
// closing while a read or a write is due, kind Connection. The peer closing while nothing is due
// is remembered (or found by the next write): the next write or read then fails. A delegate never destroys the socket inside a
// callback: it silences it and calls deleteLater().
#include "push/PushError.h"
#include "push/PushTimers.h"

#include <QAbstractSocket>
#include <QByteArray>
#include <QObject>
#include <QString>

#include <chrono>
#include <deque>
#include <memory>
#include <optional>

class QTcpSocket;

namespace hc::push {

class PushSocket;

class PushSocketDelegate
{
public:
    virtual ~PushSocketDelegate() = default;
    virtual void onSocketDidConnect(PushSocket* socket, const QString& host, quint16 port) = 0;
    virtual void onSocketDidRead(PushSocket* socket, const QByteArray& data, long tag) = 0;
    virtual void onSocketDidWrite(PushSocket* socket, long tag) = 0;
    virtual void onSocketWillDisconnect(PushSocket* socket, const PushError& error) = 0;
    virtual void onSocketDidDisconnect(PushSocket* socket) = 0;
};

class PushSocket : public QObject
{
    Q_OBJECT
public:
    // Error codes of the socket's own failures (kind Connection uses QAbstractSocket::SocketError).
    static constexpr int kTimeoutCode = int(QAbstractSocket::SocketTimeoutError);

    PushSocket(PushSocketDelegate* delegate, PushTimers& timers, QObject* parent = nullptr);
    ~PushSocket() override;

    void setUserData(long value) { m_userData = value; }
    long userData() const { return m_userData; }

    void silence();
    bool isSilenced() const { return m_delegate == nullptr; }

    bool connectToHost(const QString& host, quint16 port, std::chrono::milliseconds timeout);
    void write(const QByteArray& data, std::chrono::milliseconds timeout, long tag);
    void readAvailable(std::chrono::milliseconds timeout, long tag);
    void disconnectNow();
    void disconnectAfterWriting();

private:
    enum class State { Idle, Connecting, Connected, Closed };

    void onConnected();
    void onReadyRead();
    void onBytesWritten(qint64 bytes);
    void onSocketError(QAbstractSocket::SocketError error);
    void onPeerClosed();
    void deliverRead();
    void fail(PushError::Kind kind, const QString& domain, int code);
    void finish(std::optional<PushError> error);
    void stopTimers();

    PushSocketDelegate* m_delegate;
    PushTimers& m_timers;
    QTcpSocket* m_socket = nullptr;
    State m_state = State::Idle;
    long m_userData = 0;
    QString m_host;
    quint16 m_port = 0;
    std::unique_ptr<PushTimer> m_connectTimer;
    std::unique_ptr<PushTimer> m_writeTimer;
    std::unique_ptr<PushTimer> m_readTimer;
    struct PendingWrite
    {
        qint64 remaining;
        long tag;
    };
    std::deque<PendingWrite> m_writes;
    std::optional<long> m_readTag;
    bool m_readQueued = false;
    bool m_disconnectAfterWriting = false;
    bool m_peerClosed = false;
};

} // namespace hc::push
