#pragma once
// Tells the push server that one received message was read (or asks it to delete the message), in
// one short TCP exchange on the message read port (moved by the hidden value "portOffset"): a
// ReadCheckRequest for the message, the server's reply, then the completion or error block. Made by
// StaticManager::readCheckForBlock() / deleteCheckForBlock().
//
// Lifecycle: connecting (3 s) -> connected -> request written (30 s) -> reply read (30 s) ->
// disconnected -> one second later the completion block (result code 0x1000) or the error block.
// A connect timeout connects again, at most twice; the third ends with "ReadChecker: 서버접속
// 실패!". The reply is read until its 38 bytes are in, however the stream splits them; a
// connection that ends before that ends with "readchecker data read exception Name:ReplyTooShort,
// reason:...". A read confirmation (type 1) that succeeds sets the message's isRead; a delete
// (type 2, request type byte 3) never does.
//
// Ownership: the checker owns itself and is destroyed (deleteLater) once its exchange has ended;
// each block runs at most once. Made and driven on the main thread, where every block runs.
// Lines marked "when on" go to the log block only while StaticManager::isLog() is on.
#include "push/ExchangeSocket.h"
#include "push/PushError.h"
#include "push/PushSocket.h"
#include "push/PushTimers.h"
#include "push/ReportData.h"

#include <QByteArray>
#include <QObject>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

namespace hc::push {

class ReadChecker : public QObject, private PushSocketDelegate
{
    Q_OBJECT
public:
    enum Type { ReadConfirmation = 1, Delete = 2 };

    using CompleteBlock = std::function<void()>;
    using LogBlock = std::function<void(const QString& line)>;
    using ErrorBlock = std::function<void(const PushError& error)>;

    static constexpr std::chrono::milliseconds kConnectTimeout{3000};
    static constexpr std::chrono::milliseconds kIoTimeout{30000};
    static constexpr std::chrono::milliseconds kEndDelay{1000};
    static constexpr int kMaxRetries = 2;

    ReadChecker(CompleteBlock complete, LogBlock log, ErrorBlock error, int type,
                std::shared_ptr<PushTimers> timers, QObject* parent = nullptr);
    ~ReadChecker() override;

    void setReportData(ReportDataPtr reportData) { m_reportData = std::move(reportData); }
    ReportDataPtr reportData() const { return m_reportData; }
    std::optional<PushError> networkError() const { return m_networkError; }
    int type() const { return m_type; }
    int retryCount() const { return m_retryCount; }

    // Drops the current socket and connects to the stored push server address and message read
    // port. False when the attempt cannot start ("ReadChecker: 소켓 연결 실패..", reported through
    // the error block at once).
    bool createSocket();
    // Writes the ReadCheckRequest for reportData().
    void writeData();

    void onComplete();
    void onError();

private:
    void onSocketDidConnect(PushSocket* socket, const QString& host, quint16 port) override;
    void onSocketDidRead(PushSocket* socket, const QByteArray& data, long tag) override;
    void onSocketDidWrite(PushSocket* socket, long tag) override;
    void onSocketWillDisconnect(PushSocket* socket, const PushError& error) override;
    void onSocketDidDisconnect(PushSocket* socket) override;

    void endAfterDelay();
    void ended();

    CompleteBlock m_complete;
    ErrorBlock m_error;
    int m_type;
    ExchangeSocket m_link; // the socket, the end timer and the log block
    ReportDataPtr m_reportData;
    std::optional<PushError> m_networkError;
    QByteArray m_reply;
    int m_retryCount = 0;
};

} // namespace hc::push
