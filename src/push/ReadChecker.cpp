/*
 * Tells the push server that one message was read or deleted: it connects to the read port, writes
 * one request frame, gathers the fixed-size reply, disconnects, and after kEndDelay calls the
 * complete block or the error block before deleting itself. Socket callbacks drive the steps in
 * order: a connect leads to writeData, a finished write to readAvailable, each read to the reply
 * check, and a disconnect to a retry or the end. m_networkError carries whatever failure a step
 * records through to that final choice, and only connect timeouts reconnect, up to kMaxRetries
 * times.
 */
#include "push/ReadChecker.h"

#include "platform/HiddenConfig.h"
#include "platform/Log.h"
#include "push/ExchangeSocket.h"
#include "push/StaticManager.h"
#include "push/wire/PushFrames.h"

namespace hc::push {

ReadChecker::ReadChecker(CompleteBlock complete, LogBlock log, ErrorBlock error, int type,
                         std::shared_ptr<PushTimers> timers, QObject* parent)
    : QObject(parent), m_complete(std::move(complete)), m_error(std::move(error)), m_type(type),
      m_link(std::move(timers), std::move(log))
{
}

ReadChecker::~ReadChecker()
{
    // The pending end is cancelled so that its callbacks cannot run against a destroyed checker.
    m_link.cancelEnd();
    m_link.drop();
}

bool ReadChecker::createSocket()
{
    // Cleared on every attempt, so that a retry's reply does not build on bytes from an earlier
    // connection.
    m_reply.clear();
    PushSocket* socket = m_link.renew(this, this);
    const QString host = StaticManager::getPushServerIP();
    const std::optional<quint16> moved =
        HiddenConfig::current()->movedPort(StaticManager::getMessageReadPort());
    // movedPort gives nothing when the configured port plus the offset is no valid port; the
    // checker then ends at once through onError.
    if (!moved) {
        qCCritical(lcPush).noquote() << QStringLiteral("configuration error: the push message-read port %1 "
                                                       "(setting \"zor_readport\") plus the port "
                                                       "offset %2 is no port; not connecting")
                                            .arg(StaticManager::getMessageReadPort())
                                            .arg(HiddenConfig::current()->portOffset());
        m_networkError = PushError::exchange(QStringLiteral("ReadChecker: 소켓 연결 실패.."));
        onError();
        return false;
    }
    const quint16 port = *moved;
    m_link.logWhenOn(QStringLiteral("ReadChecker: Connect IP : %1 Port : %2").arg(host).arg(port));
    // A false return means the attempt never started, so no disconnect callback will come and the
    // error is raised here.
    if (!socket->connectToHost(host, port, kConnectTimeout)) {
        m_networkError = PushError::exchange(QStringLiteral("ReadChecker: 소켓 연결 실패.."));
        onError();
        return false;
    }
    return true;
}

void ReadChecker::onSocketDidConnect(PushSocket*, const QString&, quint16)
{
    writeData();
    m_link.logWhenOn(QStringLiteral("ReadChecker: 소켓연결.."));
}

void ReadChecker::writeData()
{
    if (!m_link.socket())
        return;
    // Without report data, the fields of a default ReportData are sent.
    const ReportData message = m_reportData ? *m_reportData : ReportData();
    wire::ReadCheckFields f;
    f.requestType = m_type == Delete ? wire::kReadCheckDelete : wire::kReadCheckConfirm;
    f.pushId = message.pushID.toStdString();
    f.deviceToken = StaticManager::getDeviceToken().value_or(QString()).toStdString();
    f.appId = StaticManager::getAppId().value_or(QString()).toStdString();
    f.submissionTime = message.subMissionTime.toStdString();
    f.outputAddress = message.outputIP.toStdString();
    f.outputPort = quint16(message.outputPort);
    const wire::Parsed<wire::Bytes> request = wire::writeReadCheckRequest(f);
    // disconnectNow queues the disconnect callback, whose endAfterDelay then picks the error block
    // because m_networkError is set.
    if (!request.ok()) {
        m_networkError = PushError::exchange(
            wireExceptionText(QStringLiteral("readchecker write data exception"), request.failure));
        m_link.socket()->disconnectNow();
        return;
    }
    m_link.socket()->write(frameBytes(*request.value), kIoTimeout, 0);
}

void ReadChecker::onSocketDidWrite(PushSocket* socket, long)
{
    socket->readAvailable(kIoTimeout, 0);
}

void ReadChecker::onSocketDidRead(PushSocket* socket, const QByteArray& data, long)
{
    m_reply += data;
    // Reads continue until kReadCheckReplyBytes have gathered across chunks, and the whole buffer
    // is handed to the parser.
    if (m_reply.size() < qsizetype(wire::kReadCheckReplyBytes)) {
        socket->readAvailable(kIoTimeout, 0);
        return;
    }
    const wire::Parsed<std::uint16_t> code = wire::parseReadCheckReply(
        reinterpret_cast<const std::uint8_t*>(m_reply.constData()), std::size_t(m_reply.size()));
    if (*code.value == wire::kResultSuccess) {
        // Only a successful read confirmation marks the record read; a successful delete leaves it
        // untouched.
        if (m_type == ReadConfirmation && m_reportData)
            m_reportData->isRead = true;
    } else {
        m_networkError = PushError::exchange(QStringLiteral("ack code is not success"), int(*code.value));
    }
    socket->disconnectNow();
}

void ReadChecker::onSocketWillDisconnect(PushSocket*, const PushError& error)
{
    m_networkError = error;
    // A peer close part-way through the reply is reported as a too-short reply instead of a plain
    // connection loss.
    if (error.kind == PushError::Kind::Connection && !m_reply.isEmpty() &&
        m_reply.size() < qsizetype(wire::kReadCheckReplyBytes)) {
        const wire::WireFailure failure{wire::WireError::ReplyTooShort, std::size_t(m_reply.size()),
                                        std::uint32_t(m_reply.size())};
        m_networkError = PushError::exchange(
            wireExceptionText(QStringLiteral("readchecker data read exception"), failure));
    }
}

void ReadChecker::onSocketDidDisconnect(PushSocket*)
{
    // Timeouts are counted across attempts and the count is never reset, so the first try plus at
    // most kMaxRetries reconnects are made.
    if (m_networkError && m_networkError->isConnectTimeout()) {
        ++m_retryCount;
        if (m_retryCount > kMaxRetries) {
            m_networkError = PushError::exchange(QStringLiteral("ReadChecker: 서버접속 실패!"));
            endAfterDelay();
            m_link.logWhenOn(QStringLiteral("ReadChecker: 소켓종료.."));
            return;
        }
        m_link.logWhenOn(QStringLiteral("timeout.. 재접속중.. Retry(%1)").arg(m_retryCount));
        // Cleared so that the new attempt starts without the old timeout.
        m_networkError.reset();
        createSocket();
        return;
    }
    endAfterDelay();
    m_link.logWhenOn(QStringLiteral("ReadChecker: 소켓종료.."));
}

void ReadChecker::endAfterDelay()
{
    m_link.endAfter(
        kEndDelay, m_networkError, [this] { onError(); }, [this] { onComplete(); });
}

void ReadChecker::onComplete()
{
    if (m_complete) {
        // The block is taken out before it runs, so a re-entrant call cannot run it twice.
        const CompleteBlock block = std::move(m_complete);
        m_complete = nullptr;
        block();
    }
    ended();
}

void ReadChecker::onError()
{
    if (m_error) {
        const ErrorBlock block = std::move(m_error);
        m_error = nullptr;
        qCInfo(lcPush).noquote()
            << QStringLiteral("push read check failed: %1").arg(m_networkError.value_or(PushError()).text());
        block(m_networkError.value_or(PushError()));
    }
    ended();
}

void ReadChecker::ended()
{
    // Both blocks are cleared so that neither can fire after the end, then the socket is dropped
    // and the object is deleted on a later turn of the event loop.
    m_complete = nullptr;
    m_error = nullptr;
    m_link.drop();
    deleteLater();
}

} // namespace hc::push
