#pragma once
// The stand-in's HTTP front: a Qt HTTP server that hands every request, known path or not, to one
// function, which answers on the socket itself.
#include <QAbstractHttpServer>
#include <QHttpServerRequest>
#include <QTcpSocket>

#include <functional>

namespace hc::localservice {

class HttpFrontend : public QAbstractHttpServer
{
public:
    using Handler = std::function<void(const QHttpServerRequest&, QTcpSocket*)>;
    explicit HttpFrontend(Handler handler) : m_handler(std::move(handler)) {}

protected:
    bool handleRequest(const QHttpServerRequest& request, QTcpSocket* socket) override
    {
        m_handler(request, socket);
        return true;
    }
    void missingHandler(const QHttpServerRequest& request, QTcpSocket* socket) override
    {
        m_handler(request, socket);
    }

private:
    Handler m_handler;
};

} // namespace hc::localservice
