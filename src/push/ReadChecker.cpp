#include "push/ReadChecker.h"

#include "platform/Log.h"
#include "push/StaticManager.h"
#include "push/wire/PushFrames.h"

namespace hc::push {

ReadChecker::ReadChecker(CompleteBlock complete, LogBlock log, ErrorBlock error, int type,
                         std::shared_ptr<PushTimers> timers, QObject* parent)
    : QObject(parent), m_complete(std::move(complete)), m_log(std::move(log)), m_error(std::move(error)),
      m_type(type), m_timers(std::move(timers))
{
}

ReadChecker::~ReadChecker()
{
    m_endTimer.reset();
    dropSocket();
}

void ReadChecker::dropSocket()
{
    if (!m_socket)
        return;
    m_socket->silence();
    m_socket->deleteLater();
    m_socket = nullptr;
}

void ReadChecker::logWhenOn(const QString& line) const
{
    if (StaticManager::isLog() && m_log)
        m_log(line);
}

bool ReadChecker::createSocket()
{
    dropSocket();
    m_reply.clear();
    m_socket = new PushSocket(this, *m_timers, this);
    const QString host = StaticManager::getPushServerIP();
    const quint16 port = quint16(StaticManager::getMessageReadPort());
    logWhenOn(QStringLiteral("ReadChecker: Connect IP : %1 Port : %2").arg(host).arg(port));
    if (!m_socket->connectToHost(host, port, kConnectTimeout)) {
        m_networkError = PushError::exchange(QStringLiteral("ReadChecker: 소켓 연결 실패.."));
        onError();
        return false;
    }
    return true;
}

void ReadChecker::onSocketDidConnect(PushSocket*, const QString&, quint16)
{
    writeData();
    logWhenOn(QStringLiteral("ReadChecker: 소켓연결.."));
}

void ReadChecker::writeData()
{
    if (!m_socket)
        return;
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
    if (!request.ok()) {
        m_networkError =
            PushError::exchange(QStringLiteral("readchecker write data exception Name:%1, reason:%2")
                                    .arg(QLatin1String(wire::wireErrorName(request.failure.error)),
                                         QString::fromStdString(request.failure.what())));
        m_socket->disconnectNow();
        return;
    }
    const wire::Bytes& bytes = *request.value;
    m_socket->write(QByteArray(reinterpret_cast<const char*>(bytes.data()), qsizetype(bytes.size())),
                    kIoTimeout, 0);
}

void ReadChecker::onSocketDidWrite(PushSocket* socket, long)
{
    socket->readAvailable(kIoTimeout, 0);
}

void ReadChecker::onSocketDidRead(PushSocket* socket, const QByteArray& data, long)
{
    m_reply += data;
    if (m_reply.size() < qsizetype(wire::kReadCheckReplyBytes)) {
        socket->readAvailable(kIoTimeout, 0);
        return;
    }
    const wire::Parsed<std::uint16_t> code = wire::parseReadCheckReply(
        reinterpret_cast<const std::uint8_t*>(m_reply.constData()), std::size_t(m_reply.size()));
    if (*code.value == wire::kResultSuccess) {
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
    if (error.kind == PushError::Kind::Connection && !m_reply.isEmpty() &&
        m_reply.size() < qsizetype(wire::kReadCheckReplyBytes)) {
        const wire::WireFailure failure{wire::WireError::ReplyTooShort, std::size_t(m_reply.size()),
                                        std::uint32_t(m_reply.size())};
        m_networkError =
            PushError::exchange(QStringLiteral("readchecker data read exception Name:%1, reason:%2")
                                    .arg(QLatin1String(wire::wireErrorName(failure.error)),
                                         QString::fromStdString(failure.what())));
    }
}

void ReadChecker::onSocketDidDisconnect(PushSocket*)
{
    if (m_networkError && m_networkError->isConnectTimeout()) {
        ++m_retryCount;
        if (m_retryCount > kMaxRetries) {
            m_networkError = PushError::exchange(QStringLiteral("ReadChecker: 서버접속 실패!"));
            endAfterDelay();
            logWhenOn(QStringLiteral("ReadChecker: 소켓종료.."));
            return;
        }
        logWhenOn(QStringLiteral("timeout.. 재접속중.. Retry(%1)").arg(m_retryCount));
        m_networkError.reset();
        createSocket();
        return;
    }
    endAfterDelay();
    logWhenOn(QStringLiteral("ReadChecker: 소켓종료.."));
}

void ReadChecker::endAfterDelay()
{
    m_endTimer = m_timers->after(kEndDelay, "end", [this] {
        if (m_networkError)
            onError();
        else
            onComplete();
    });
}

void ReadChecker::onComplete()
{
    if (m_complete) {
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
    m_complete = nullptr;
    m_error = nullptr;
    dropSocket();
    deleteLater();
}

} // namespace hc::push
