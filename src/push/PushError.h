#pragma once
// The error of a push exchange: a domain text and an integer code, and what kind of failure it was
// (a connect timeout is told apart, as the retries depend on it).
#include <QString>

namespace hc::push {

struct PushError
{
    enum class Kind {
        Exchange,       // set by the exchange itself (a frame, a redirect, a result code)
        ConnectTimeout, // the connection did not come up in time
        WriteTimeout,
        ReadTimeout,
        Connection, // the socket failed or the peer closed while a read or write was due
    };

    Kind kind = Kind::Exchange;
    QString domain; // the error text
    int code = 0;

    bool isConnectTimeout() const { return kind == Kind::ConnectTimeout; }
    static PushError exchange(const QString& domain, int code = 0) { return {Kind::Exchange, domain, code}; }
    // "<domain> (<code>)" for a log line.
    QString text() const { return QStringLiteral("%1 (%2)").arg(domain).arg(code); }
};

} // namespace hc::push
