#pragma once
// The stand-in's static files for the push client's downloads: plain HTTP GET (and HEAD) of
// "/files/<name>" on loopback, answered from one folder (the fixture's "fixtures/files" by
// default) with the file's bytes, its Content-Length and a Content-Type by extension. A name is one
// path component of letters, digits, ".", "-" and "_", not starting with "."; anything else, a
// missing file or another path answers 404, another method 405. Files are read at each request,
// so a test may change them while it runs.
//
// Every request is recorded (requests(): the path as received and the status) and printed on the
// category "hc.localservice.push".
//
// Threading: serves in the thread that starts it (which needs an event loop); requests() and
// clearRequests() may be called from any thread.
#include <QHostAddress>
#include <QList>
#include <QObject>
#include <QString>

#include <memory>

namespace hc::localservice {

struct FileRequest
{
    QString path;
    int status = 0;
};

class DownloadFileServer : public QObject
{
    Q_OBJECT
public:
    explicit DownloadFileServer(QString folder, QObject* parent = nullptr);
    ~DownloadFileServer() override;

    // Listens on every address x port (port 0: a free port). False and *error when an address is
    // not loopback or a port cannot be bound (nothing listens then). Stops first.
    bool start(const QList<QHostAddress>& addresses, const QList<quint16>& ports, QString* error);
    void stop();
    quint16 port(int index = 0) const;
    QString folder() const;

    QList<FileRequest> requests() const;
    void clearRequests();

private:
    class Impl;
    std::unique_ptr<Impl> d;
};

} // namespace hc::localservice
