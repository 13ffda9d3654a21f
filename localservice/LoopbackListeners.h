#pragma once
// The listening sockets of one of the stand-in's servers, on loopback addresses only, and the
// parent object of the connections they accepted.
#include <QHostAddress>
#include <QList>
#include <QObject>
#include <QString>

#include <functional>

class QTcpServer;

namespace hc::localservice {

class LoopbackListeners
{
public:
    // Makes a listening socket, a child of the given parent.
    using MakeServer = std::function<QTcpServer*(QObject* parent)>;

    // The sockets and the connections' parent are children of owner (which must outlive this).
    explicit LoopbackListeners(QObject* owner);

    // Listens on every address x port with sockets made by make (a plain QTcpServer when empty);
    // calls accepted(socket) for each one listening. Addresses that are not loopback ones, or a
    // port that cannot be taken, give false with *error set ("cannot listen on A:P (<what>): ...")
    // and nothing left listening.
    bool listen(const QList<QHostAddress>& addresses, const QList<quint16>& ports, const QString& what,
                QString* error, const MakeServer& make = {},
                const std::function<void(QTcpServer*)>& accepted = {});
    // Closes the open connections (the children of connections()) and the listening sockets.
    void close();

    // The parent to give each accepted connection, so that close() ends it.
    QObject* connections() const { return m_connections; }
    // The listening sockets, in the order they were made.
    const QList<QTcpServer*>& servers() const { return m_servers; }

private:
    QObject* m_owner;
    QObject* m_connections;
    QList<QTcpServer*> m_servers;
};

} // namespace hc::localservice
