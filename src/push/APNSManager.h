#pragma once
// One message-list exchange with the push server: connect to the message-list port (the stored
// port moved by the hidden value "portOffset"), send the
// MessageListRequest, read the server's frame, hand the messages to the caller, acknowledge them,
// and follow redirects and connect timeouts with a bounded number of retries. Started through
// StaticManager::requestForBlock(); frames in push/wire/PushFrames.h.
//
// Lifecycle: connecting (5 s) -> connected -> request written (30 s) -> reading (30 s per read)
// -> parsing -> acknowledging (30 s) or closing -> disconnected. From disconnected it connects
// again after a connect timeout (at most 3 times) or a redirect (while the shared retry count stays
// at 3 or below), or it ends one second later: the completion block when no error was stored,
// else the error block. isProcess() is true until one of them has run.
//
// The frame is read however the stream splits it; a frame whose announced length does not match
// the bytes received ends the exchange with the error "APNSManager: recieve data length wrong
// error..." and nothing is acknowledged. A redirect is obeyed only to a host of the policy's list
// and to the port 8600 + 10 x N with N at most the policy's maximum; any other target ends the
// exchange with "APNSManager: redirect target not allowed" and changes nothing.
//
// Threads: made and driven on the main thread (socket callbacks, timers, the end blocks). A
// complete frame is parsed on the global thread pool, where the report block (and the log block,
// for the parser's lines) are called; acknowledging or closing goes back to the main thread.
//
// Logging: lines marked "when on" in the protocol go to the log block only while
// StaticManager::isLog() is on; a few lines go to the category hc.push (debug). No line carries a
// message's alert text or data record: entries are logged by id, push id, tags and lengths.
#include "push/ExchangeSocket.h"
#include "push/PushError.h"
#include "push/PushSocket.h"
#include "push/PushTimers.h"
#include "push/ReportData.h"
#include "push/wire/PushFrames.h"

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QStringList>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

namespace hc::push {

class APNSManager : public QObject, private PushSocketDelegate
{
    Q_OBJECT
public:
    using CompleteBlock = std::function<void()>;
    using ReportBlock = std::function<void(const QList<ReportDataPtr>& messages)>;
    using LogBlock = std::function<void(const QString& line)>;
    using ErrorBlock = std::function<void(const PushError& error)>;

    static constexpr std::chrono::milliseconds kConnectTimeout{5000};
    static constexpr std::chrono::milliseconds kIoTimeout{30000};
    static constexpr std::chrono::milliseconds kEndDelay{1000};
    static constexpr int kMaxRetries = 3;
    static constexpr long kSocketUserData = 4;
    static constexpr long kRequestTag = 0;
    static constexpr long kAckTag = 1;

    // Where a redirect may lead.
    struct RedirectPolicy
    {
        QStringList allowedHosts;  // compared without case; an empty list allows no host redirect
        std::uint32_t maxStep = 9; // ":N" is obeyed for N from 0 to maxStep (ports 8600 to 8690)

        bool allowsHost(const QString& host) const;
    };

    // What parsing one complete frame decided (responseParser()).
    struct ParseResult
    {
        std::optional<QByteArray> ack;  // the acknowledgement to send, or none
        std::optional<PushError> error; // the exchange's error, or none
        bool redirect = false;          // reconnect when the connection has ended
        std::optional<QString> newHost; // store as the push server address
        std::optional<int> newPort;     // store as the message-list port
    };

    APNSManager(CompleteBlock complete, ReportBlock report, LogBlock log, ErrorBlock error,
                std::shared_ptr<PushTimers> timers, RedirectPolicy policy, QObject* parent = nullptr);
    ~APNSManager() override;

    bool isProcess() const { return m_isProcess; }
    std::optional<PushError> networkError() const { return m_networkError; }
    QByteArray socketBuffer() const { return m_socketBuffer; }
    int retryCount() const { return m_retryCount; }

    // Drops the current socket (silenced) and connects to the stored push server address and
    // message-list port. False when the attempt cannot start: the error "APNSManager: 소켓 연결
    // 실패.." has then been reported through the error block already.
    bool createSocket();
    // Writes the MessageListRequest (frame type 4) for the stored device token and application id.
    void writeData(int type);

    // Parses one whole server frame (any thread). Calls report with the messages of a message list
    // (also an empty one) and log (when given) with the parser's lines.
    static ParseResult responseParser(const QByteArray& frame, const ReportBlock& report, const LogBlock& log,
                                      const RedirectPolicy& policy);

    // End the exchange: each acts only while its block is still held, clears isProcess, calls the
    // block (the error block with networkError()) and releases it.
    void onComplete();
    void onError();

    // Clears isProcess, silences and drops the socket, cancels the timers and releases the
    // blocks: nothing is called any more.
    void release();

private:
    void onSocketDidConnect(PushSocket* socket, const QString& host, quint16 port) override;
    void onSocketDidRead(PushSocket* socket, const QByteArray& data, long tag) override;
    void onSocketDidWrite(PushSocket* socket, long tag) override;
    void onSocketWillDisconnect(PushSocket* socket, const PushError& error) override;
    void onSocketDidDisconnect(PushSocket* socket) override;

    void afterParse(const ParseResult& result);
    void endAfterDelay();

    CompleteBlock m_complete;
    ReportBlock m_report;
    ErrorBlock m_error;
    ExchangeSocket m_link; // the socket, the end timer and the log block
    RedirectPolicy m_policy;

    bool m_isProcess = true;
    std::optional<PushError> m_networkError;
    QByteArray m_socketBuffer;
    wire::ServerFrameAssembler m_assembler;
    bool m_redirect = false;
    int m_retryCount = 0;
};

} // namespace hc::push
