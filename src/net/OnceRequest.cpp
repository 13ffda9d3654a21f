#include "net/OnceRequest.h"

#include "model/QVTAppInfo.h"
#include "model/QVTResponse_Header.h"
#include "model/Settings.h"
#include "net/QVTHTTPClient.h"
#include "platform/Log.h"

#include <QEventLoop>

namespace hc {
namespace {

struct Reply
{
    std::optional<QVTOrderedDictionary> dictionary;
    std::optional<QString> error;
};

// Sends through send() and waits for its block.
template <class Send> Reply await(Send send)
{
    QEventLoop loop;
    Reply reply;
    bool done = false;
    send([&](const QString&, const std::optional<QVTOrderedDictionary>& dictionary,
             const std::optional<QString>& error) {
        reply = {dictionary, error};
        done = true;
        loop.quit();
    });
    if (!done) // a refusal answers before send() returns
        loop.exec();
    return reply;
}

// Shuts the client down when the run ends, on every path.
struct ShutDownAtEnd
{
    QVTHTTPClient& client;
    ~ShutDownAtEnd() { client.shutdown(); }
};

} // namespace

int runOnceRequest(QVTHTTPClient& client, const QString& workCode, const std::optional<QString>& data,
                   QTextStream& out, QTextStream& err)
{
    // Whatever the client still has in flight when the run ends (a session refresh that the last
    // reply started) is cancelled while the application object exists.
    const ShutDownAtEnd shutDown{client};
    out << "server: " << QVTAppInfo::sharedQVTAppInfo().serverIP() << '\n';
    out.flush();
    const Reply setup =
        await([&client](ResultBlock block) { client.sendASyncRequestServerCert(std::move(block)); });
    if (!setup.dictionary) {
        err << "session set-up failed: "
            << setup.error.value_or(QStringLiteral("the reply has not three fields")) << '\n';
        return 1;
    }
    out << "session set up: " << maskToken(Settings::E2ESessionID().value_or(QString())) << '\n';
    out.flush();

    const Reply reply = await([&](ResultBlock block) {
        client.sendASyncWithCode(workCode, data, std::nullopt, nullptr, std::move(block));
    });
    if (!reply.dictionary) {
        err << "request " << workCode << " failed: " << reply.error.value_or(QString()) << '\n';
        return 1;
    }
    const QString h = replyValue(*reply.dictionary, QStringLiteral("H")).value_or(QVariant()).toString();
    QVTResponse_Header header;
    if (!header.initWithString(h)) {
        err << "request " << workCode << ": the reply header is not readable"
            << (reply.error ? QStringLiteral(" (%1)").arg(*reply.error) : QString()) << '\n';
        return 1;
    }
    out << "reply header: work code " << header.workCode() << ", response code " << header.responseCode()
        << ", sent " << header.sendDateString() << ", update " << header.appUpgradeDescription()
        << ", message \"" << header.responseMessage() << "\"\n";
    out << "reply data: \""
        << replyValue(*reply.dictionary, QStringLiteral("D")).value_or(QVariant()).toString() << "\"\n";
    return 0;
}

} // namespace hc
