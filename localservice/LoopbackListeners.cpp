/*
 * Keeps the listening sockets of one server and a shared parent object for the connections they
 * accept. listen() makes one socket per address and port and refuses any address that is not
 * loopback. close() deletes the accepted connections first, then every listening socket. On any
 * failure, listen() calls close() itself, so sockets made earlier in the same call, and in earlier
 * listen() calls, are deleted too.
 */
#include "localservice/LoopbackListeners.h"

#include <QTcpServer>

namespace hc::localservice {

LoopbackListeners::LoopbackListeners(QObject* owner) : m_owner(owner), m_connections(new QObject(owner)) {}

bool LoopbackListeners::listen(const QList<QHostAddress>& addresses, const QList<quint16>& ports,
                               const QString& what, QString* error, const MakeServer& make,
                               const std::function<void(QTcpServer*)>& accepted)
{
    for (const QHostAddress& address : addresses) {
        if (!address.isLoopback()) {
            *error = QStringLiteral("%1 is not a loopback address").arg(address.toString());
            close();
            return false;
        }
        for (const quint16 port : ports) {
            QTcpServer* server = make ? make(m_owner) : new QTcpServer(m_owner);
            // The socket is added to the list before it tries to bind, so close() also deletes a
            // socket that failed to bind.
            m_servers << server;
            if (!server->listen(address, port)) {
                *error = QStringLiteral("cannot listen on %1:%2 (%3): %4")
                             .arg(address.toString())
                             .arg(port)
                             .arg(what, server->errorString());
                close();
                return false;
            }
            if (accepted)
                accepted(server);
        }
    }
    return true;
}

void LoopbackListeners::close()
{
    const QObjectList open = m_connections->children();
    qDeleteAll(open);
    qDeleteAll(m_servers);
    m_servers.clear();
}

} // namespace hc::localservice
