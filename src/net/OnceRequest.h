#pragma once
// A console run of the HTTP client: sets a session up with the server the app state points at,
// sends one work-code request and prints the reply header (and the reply data) to out. Runs its
// own event loop until both replies came; needs a QCoreApplication and the installed platform
// services. Returns 0 when a session was set up and the reply carried a readable header, else 1
// (the reason is printed to err). Shuts the client down before it returns (QVTHTTPClient::shutdown).
#include <QString>
#include <QTextStream>

#include <optional>

namespace hc {

class QVTHTTPClient;

int runOnceRequest(QVTHTTPClient& client, const QString& workCode, const std::optional<QString>& data,
                   QTextStream& out, QTextStream& err);

} // namespace hc
