/*
 * Wraps one QTcpSocket in a four-state machine (Idle, Connecting, Connected, Closed) that turns
 * Qt's signals into delegate callbacks, each operation guarded by a timer. connectToHost creates
 * the socket and arms the connect timer, which onConnected clears. write queues a byte count with
 * its tag, and onBytesWritten takes Qt's progress off the queue's head so that only whole writes
 * are reported. readAvailable stores one pending read tag, which deliverRead answers with
 * everything buffered. fail, disconnectNow and a drained disconnectAfterWriting all set Closed
 * first, stop the timers and detach the socket's signals, and queue the disconnect callbacks
 * through finish.
 */
#include "push/PushSocket.h"

#include <QTcpSocket>

#include <sys/socket.h>

namespace hc::push {

PushSocket::PushSocket(PushSocketDelegate* delegate, PushTimers& timers, QObject* parent)
    : QObject(parent), m_delegate(delegate), m_timers(timers)
{
}

PushSocket::~PushSocket()
{
    m_delegate = nullptr;
    stopTimers();
    if (m_socket) {
        // Detaching this object's slots before abort() keeps the error and disconnected signals
        // that abort may raise from reaching onSocketError or onPeerClosed while the object is
        // being torn down.
        m_socket->disconnect(this);
        m_socket->abort();
    }
}

// Unlike disconnectNow, this never calls finish, so no disconnect callback is queued, and setting
// Closed makes every later operation return early.
void PushSocket::silence()
{
    m_delegate = nullptr;
    stopTimers();
    if (m_socket) {
        m_socket->disconnect(this);
        m_socket->abort();
    }
    m_state = State::Closed;
}

void PushSocket::stopTimers()
{
    m_connectTimer.reset();
    m_writeTimer.reset();
    m_readTimer.reset();
}

bool PushSocket::connectToHost(const QString& host, quint16 port, std::chrono::milliseconds timeout)
{
    // Only an Idle socket may connect, so each PushSocket makes at most one connection; after
    // Closed this also returns false.
    if (m_state != State::Idle || host.trimmed().isEmpty() || port == 0)
        return false;
    m_host = host;
    m_port = port;
    m_state = State::Connecting;
    m_socket = new QTcpSocket(this);
    connect(m_socket, &QTcpSocket::connected, this, &PushSocket::onConnected);
    connect(m_socket, &QTcpSocket::readyRead, this, &PushSocket::onReadyRead);
    connect(m_socket, &QTcpSocket::bytesWritten, this, &PushSocket::onBytesWritten);
    connect(m_socket, &QTcpSocket::errorOccurred, this, &PushSocket::onSocketError);
    connect(m_socket, &QTcpSocket::disconnected, this, &PushSocket::onPeerClosed);
    // The timeout goes through fail, which does nothing once the state is Closed; onConnected
    // resets this timer on success.
    m_connectTimer = m_timers.after(timeout, "connect", [this] {
        fail(PushError::Kind::ConnectTimeout, QStringLiteral("PushSocket: connect timeout"), kTimeoutCode);
    });
    m_socket->connectToHost(host, port);
    return true;
}

void PushSocket::onConnected()
{
    if (m_state != State::Connecting)
        return;
    m_connectTimer.reset();
    m_state = State::Connected;
    // Sets TCP no-delay so that small request frames are sent at once instead of being held back
    // for batching.
    m_socket->setSocketOption(QAbstractSocket::LowDelayOption, 1);
    if (m_delegate)
        m_delegate->onSocketDidConnect(this, m_host, m_port);
}

// True when the peer's close has arrived but the socket has not reported it yet (nothing unread is
// in front of it).
static bool closeHasArrived(const QTcpSocket* socket)
{
    // Peeks at one byte without removing it and without blocking: recv returns 0 only on the
    // peer's orderly close and -1 when nothing is waiting, which counts as not closed; it is asked
    // only when Qt holds no unread bytes.
    const qintptr fd = socket->socketDescriptor();
    char byte = 0;
    return fd >= 0 && socket->bytesAvailable() == 0 &&
           ::recv(int(fd), &byte, 1, MSG_PEEK | MSG_DONTWAIT) == 0;
}

void PushSocket::write(const QByteArray& data, std::chrono::milliseconds timeout, long tag)
{
    if (m_state != State::Connected)
        return;
    if (m_peerClosed || closeHasArrived(m_socket))
        return fail(PushError::Kind::Connection, QStringLiteral("PushSocket: connection lost"),
                    int(QAbstractSocket::RemoteHostClosedError));
    // The entry is queued before the write so that the empty-data case below already finds it.
    m_writes.push_back({data.size(), tag});
    // One timer covers the whole queue: the first write into an empty queue arms it, and it is
    // reset only when the queue drains, so later writes do not extend it.
    if (!m_writeTimer) {
        m_writeTimer = m_timers.after(timeout, "write", [this] {
            fail(PushError::Kind::WriteTimeout, QStringLiteral("PushSocket: write timeout"), kTimeoutCode);
        });
    }
    if (m_socket->write(data) != data.size())
        return fail(PushError::Kind::Connection,
                    QStringLiteral("PushSocket: %1").arg(m_socket->errorString()), int(m_socket->error()));
    // An empty write raises no bytesWritten signal, so its completion is reported here: its entry
    // has 0 remaining and is popped at once.
    if (data.isEmpty())
        onBytesWritten(0);
}

void PushSocket::onBytesWritten(qint64 bytes)
{
    // Example: queue {5, tag 1}, {3, tag 2}, bytes 6: the head takes 5 and tag 1 is reported, then
    // the second takes 1 and keeps 2 remaining, so the loop returns. The state is checked on each
    // turn because the delegate's callback may close the socket.
    while (m_state == State::Connected && !m_writes.empty()) {
        PendingWrite& head = m_writes.front();
        const qint64 taken = std::min(bytes, head.remaining);
        head.remaining -= taken;
        bytes -= taken;
        if (head.remaining > 0)
            return;
        const long tag = head.tag;
        m_writes.pop_front();
        if (m_writes.empty())
            m_writeTimer.reset();
        if (m_delegate)
            m_delegate->onSocketDidWrite(this, tag);
        // Once the last queued write is out this closes gracefully with disconnectFromHost, not
        // abort, and finishes with no error.
        if (m_writes.empty() && m_disconnectAfterWriting && m_state == State::Connected) {
            m_state = State::Closed;
            stopTimers();
            m_socket->disconnect(this);
            m_socket->disconnectFromHost();
            finish(std::nullopt);
            return;
        }
    }
}

void PushSocket::readAvailable(std::chrono::milliseconds timeout, long tag)
{
    if (m_state != State::Connected)
        return;
    // Only one read can be pending, so a second call replaces the tag. With bytes already
    // buffered, delivery is queued rather than immediate, so the delegate's read callback never
    // runs inside its own readAvailable call; m_readQueued keeps such deliveries from piling up.
    m_readTag = tag;
    if (m_socket->bytesAvailable() > 0) {
        if (!m_readQueued) {
            m_readQueued = true;
            QMetaObject::invokeMethod(
                this,
                [this] {
                    m_readQueued = false;
                    deliverRead();
                },
                Qt::QueuedConnection);
        }
        return;
    }
    if (m_peerClosed)
        return fail(PushError::Kind::Connection, QStringLiteral("PushSocket: connection lost"),
                    int(QAbstractSocket::RemoteHostClosedError));
    m_readTimer = m_timers.after(timeout, "read", [this] {
        fail(PushError::Kind::ReadTimeout, QStringLiteral("PushSocket: read timeout"), kTimeoutCode);
    });
}

void PushSocket::onReadyRead()
{
    deliverRead();
}

void PushSocket::deliverRead()
{
    // Bytes that arrive while no read is pending stay buffered in the QTcpSocket until the next
    // readAvailable.
    if (m_state != State::Connected || !m_readTag || m_socket->bytesAvailable() <= 0)
        return;
    const long tag = *m_readTag;
    // The tag and the timer are cleared before the callback, so a readAvailable made from inside
    // the callback can set a new one.
    m_readTag.reset();
    m_readTimer.reset();
    const QByteArray chunk = m_socket->readAll();
    if (m_delegate)
        m_delegate->onSocketDidRead(this, chunk, tag);
}

void PushSocket::onSocketError(QAbstractSocket::SocketError error)
{
    if (m_state == State::Closed)
        return;
    // A close by the peer while connected goes through onPeerClosed, so bytes already received can
    // still reach a pending read.
    if (m_state == State::Connected && error == QAbstractSocket::RemoteHostClosedError)
        return onPeerClosed();
    fail(PushError::Kind::Connection, QStringLiteral("PushSocket: %1").arg(m_socket->errorString()),
         int(error));
}

void PushSocket::onPeerClosed()
{
    // The error signal and the disconnected signal can both report the same close; m_peerClosed
    // lets only the first through.
    if (m_state != State::Connected || m_peerClosed)
        return;
    m_peerClosed = true;
    // What arrived before the close is still delivered to a pending read.
    deliverRead();
    // It fails only while a read waits with nothing left to give or writes remain queued;
    // otherwise the close is just remembered.
    if (m_state == State::Connected && ((m_readTag && m_socket->bytesAvailable() == 0) || !m_writes.empty()))
        fail(PushError::Kind::Connection, QStringLiteral("PushSocket: connection lost"),
             int(QAbstractSocket::RemoteHostClosedError));
}

void PushSocket::disconnectNow()
{
    if (m_state == State::Closed)
        return;
    m_state = State::Closed;
    stopTimers();
    if (m_socket) {
        m_socket->disconnect(this);
        m_socket->abort();
    }
    finish(std::nullopt);
}

void PushSocket::disconnectAfterWriting()
{
    if (m_state != State::Connected || m_writes.empty())
        return disconnectNow();
    m_disconnectAfterWriting = true;
}

void PushSocket::fail(PushError::Kind kind, const QString& domain, int code)
{
    // The first failure wins: a timer that fires after an error has already closed the socket
    // reports nothing.
    if (m_state == State::Closed)
        return;
    m_state = State::Closed;
    stopTimers();
    if (m_socket) {
        m_socket->disconnect(this);
        m_socket->abort();
    }
    finish(PushError{kind, domain, code});
}

void PushSocket::finish(std::optional<PushError> error)
{
    // The callbacks run on a later turn of the event loop, and m_delegate is read only then, so a
    // silence() made in between suppresses both.
    QMetaObject::invokeMethod(
        this,
        [this, error] {
            if (error && m_delegate)
                m_delegate->onSocketWillDisconnect(this, *error);
            if (m_delegate)
                m_delegate->onSocketDidDisconnect(this);
        },
        Qt::QueuedConnection);
}

} // namespace hc::push
