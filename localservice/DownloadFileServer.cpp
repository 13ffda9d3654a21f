/*
 * Serves files from one folder over plain HTTP on loopback sockets. start() creates a frontend
 * that owns one QTcpServer per address and port. Each parsed request goes through Impl::handle,
 * which checks the method and the name, reads the file fresh, logs and records the request, and
 * writes a hand-built response. Impl holds the folder, the frontend, the listening servers and the
 * request log. Only the log is guarded by the mutex, because it alone is read from other threads.
 * stop() must drop the server pointers before the frontend that owns them is destroyed.
 */
#include "localservice/DownloadFileServer.h"

#include "localservice/HttpFrontend.h"
#include "localservice/LogText.h"

#include <QAbstractHttpServer>
#include <QDir>
#include <QFile>
#include <QHttpServerRequest>
#include <QLoggingCategory>
#include <QMutex>
#include <QMutexLocker>
#include <QRegularExpression>
#include <QTcpServer>
#include <QTcpSocket>

Q_DECLARE_LOGGING_CATEGORY(lcPushServer)

namespace hc::localservice {

namespace {

const QString kFilesPathPrefix = QStringLiteral("/files/");

// The type is picked by the text after the last dot, ignoring case. A name with no dot, such as
// "README", is taken whole as its own extension and falls through to application/octet-stream.
QByteArray contentType(const QString& name)
{
    const QString extension = name.section(u'.', -1).toLower();
    if (extension == u"png")
        return "image/png";
    if (extension == u"jpg" || extension == u"jpeg")
        return "image/jpeg";
    if (extension == u"gif")
        return "image/gif";
    if (extension == u"txt")
        return "text/plain; charset=utf-8";
    return "application/octet-stream";
}

QByteArray response(int status, const QByteArray& type, const QByteArray& body, bool head)
{
    // Only 200, 404 and 405 are ever produced, so every other status is labelled as 405.
    const QByteArray reason = status == 200 ? "OK" : status == 404 ? "Not Found" : "Method Not Allowed";
    QByteArray out = "HTTP/1.1 " + QByteArray::number(status) + ' ' + reason + "\r\n";
    out += "Content-Type: " + type + "\r\n";
    out += "Content-Length: " + QByteArray::number(body.size()) + "\r\n";
    out += "Connection: keep-alive\r\n\r\n";
    // A HEAD reply keeps the Content-Length of the full body but sends no body bytes.
    if (!head)
        out += body;
    return out;
}

using Frontend = HttpFrontend;

} // namespace

class DownloadFileServer::Impl
{
public:
    QString folder;
    std::unique_ptr<Frontend> frontend;
    QList<QTcpServer*> servers;
    mutable QMutex mutex;
    QList<FileRequest> requests;

    void handle(const QHttpServerRequest& request, QTcpSocket* socket)
    {
        // The name must be one path component that does not start with ".". This rejects ".",
        // "..", hidden names and anything holding "/".
        static const QRegularExpression kName(QStringLiteral("^[A-Za-z0-9_-][A-Za-z0-9._-]*$"));
        // The path is taken in its percent-encoded form, so an encoded slash ("%2F") keeps its "%"
        // and fails the name pattern.
        const QString path = request.url().path(QUrl::FullyEncoded);
        const bool head = request.method() == QHttpServerRequest::Method::Head;
        int status = 404;
        QByteArray body = "not found\n";
        QByteArray type = "text/plain; charset=utf-8";
        if (request.method() != QHttpServerRequest::Method::Get && !head) {
            status = 405;
            body = "method not allowed\n";
        } else if (path.startsWith(kFilesPathPrefix) &&
                   kName.match(path.mid(kFilesPathPrefix.size())).hasMatch()) {
            // For example, "/files/photo.JPG" gives the name "photo.JPG", read from the folder
            // with the type image/jpeg.
            const QString name = path.mid(kFilesPathPrefix.size());
            QFile file(QDir(folder).filePath(name));
            if (file.open(QIODevice::ReadOnly)) {
                status = 200;
                body = file.readAll();
                type = contentType(name);
            }
        }
        qCInfo(lcPushServer).noquote() << QStringLiteral("download %1 -> %2 (%3 bytes)")
                                              .arg(escapeForLog(path))
                                              .arg(status)
                                              .arg(body.size());
        {
            QMutexLocker lock(&mutex);
            // Every request is logged here, including 404s and 405s, with the path as received.
            requests << FileRequest{path, status};
        }
        // The socket is left open after the write, as the keep-alive header promises.
        socket->write(response(status, type, body, head));
    }
};

DownloadFileServer::DownloadFileServer(QString folder, QObject* parent)
    : QObject(parent), d(std::make_unique<Impl>())
{
    d->folder = std::move(folder);
}

DownloadFileServer::~DownloadFileServer()
{
    stop();
}

bool DownloadFileServer::start(const QList<QHostAddress>& addresses, const QList<quint16>& ports,
                               QString* error)
{
    // Stopping first means a second start replaces the earlier listeners rather than adding to
    // them.
    stop();
    auto frontend =
        std::make_unique<Frontend>([impl = d.get()](const QHttpServerRequest& request, QTcpSocket* socket) {
            // The raw Impl pointer outlives the frontend, since the frontend is stored in that
            // same Impl and is reset before it.
            impl->handle(request, socket);
        });
    QList<QTcpServer*> servers;
    for (const QHostAddress& address : addresses) {
        if (!address.isLoopback()) {
            *error = QStringLiteral("%1 is not a loopback address").arg(address.toString());
            // Returning early destroys the local frontend, and with it every server created so
            // far. Nothing stays listening after a failure.
            return false;
        }
        for (const quint16 port : ports) {
            // Each server is parented to the frontend, so the frontend's destruction deletes it.
            auto* server = new QTcpServer(frontend.get());
            if (!server->listen(address, port)) {
                *error = QStringLiteral("cannot listen on %1:%2 (downloads): %3")
                             .arg(address.toString())
                             .arg(port)
                             .arg(server->errorString());
                return false;
            }
            frontend->bind(server);
            servers << server;
        }
    }
    d->frontend = std::move(frontend);
    d->servers = servers;
    return true;
}

void DownloadFileServer::stop()
{
    // The list is cleared before the reset so that it never holds pointers to servers the reset
    // deletes.
    d->servers.clear();
    d->frontend.reset();
}

quint16 DownloadFileServer::port(int index) const
{
    // Servers are indexed address by address, then port by port, in the order given to start(). An
    // out-of-range index answers 0.
    return index >= 0 && index < d->servers.size() ? d->servers[index]->serverPort() : 0;
}

QString DownloadFileServer::folder() const
{
    return d->folder;
}

QList<FileRequest> DownloadFileServer::requests() const
{
    QMutexLocker lock(&d->mutex);
    return d->requests;
}

void DownloadFileServer::clearRequests()
{
    QMutexLocker lock(&d->mutex);
    d->requests.clear();
}

} // namespace hc::localservice
