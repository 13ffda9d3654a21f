/*
 * Fetches the push message list in one socket exchange. createSocket connects to the stored push
 * server host on the message-list port, moved by the configured offset. onSocketDidConnect writes
 * the list request, and onSocketDidRead feeds the answer to the frame assembler until a whole
 * frame is there. responseParser decodes that frame on the global thread pool, and afterParse
 * applies the outcome back on the application thread: it records an error or redirect, stores a
 * new host or port, and writes the acknowledgement. onSocketDidDisconnect then reconnects after a
 * connect timeout or a redirect, up to kMaxRetries, or ends the exchange after kEndDelay through
 * onError or onComplete; release, onError and onComplete clear m_isProcess, which afterParse
 * checks before applying anything.
 */
#include "push/APNSManager.h"

#include "platform/HiddenConfig.h"
#include "platform/Log.h"
#include "push/ExchangeSocket.h"
#include "push/StaticManager.h"

#include <QCoreApplication>
#include <QPointer>
#include <QThreadPool>

namespace hc::push {
namespace {

// Texts of the PushErrors this exchange reports; the error block receives them as they stand.
const QString kConnectFailed = QStringLiteral("APNSManager: 소켓 연결 실패..");
const QString kLengthWrong = QStringLiteral("APNSManager: recieve data length wrong error...");
const QString kRedirectCodeError = QStringLiteral("APNSManager: redirect code error");
const QString kRedirectNotAllowed = QStringLiteral("APNSManager: redirect target not allowed");
const QString kUnknownTag = QStringLiteral("APNSManager: unknow tag");
const QString kRetryLimit = QStringLiteral("APNSManager: 서버접속 실패! IP & PORT 초기화!");

// Wraps a wire decoding failure in this manager's exception text, for header and frame failures in
// responseParser.
QString exceptionText(const wire::WireFailure& failure)
{
    return wireExceptionText(QStringLiteral("APNSManager: exception"), failure);
}

// A received field for a log line: UTF-8 text without its NUL padding, control characters shown
// as ".", so that a field can neither cut nor split the line.
QString fieldForLog(const std::string& bytes)
{
    // Everything from the first NUL on is dropped: "ab\0\0" becomes "ab", and a field with no NUL
    // is kept whole.
    std::string trimmed = bytes.substr(0, bytes.find('\0'));
    // Invalid UTF-8 sequences become replacement characters instead of failing.
    QString text = QString::fromUtf8(trimmed.data(), qsizetype(trimmed.size()));
    // Line and paragraph separators are not in the control category, so they are tested on their
    // own.
    for (QChar& c : text) {
        if (c.category() == QChar::Other_Control || c == QChar::LineSeparator ||
            c == QChar::ParagraphSeparator)
            c = u'.';
    }
    return text;
}

// Gives an empty QString when valueWithUTF8String yields nothing, so a missing address or target
// reads as empty.
QString textOf(const wire::TLVObject& tlv)
{
    const std::optional<std::string> text = tlv.valueWithUTF8String();
    return text ? QString::fromUtf8(text->data(), qsizetype(text->size())) : QString();
}

} // namespace

// Both sides are trimmed and compared without case, so " Push.Example " matches "push.example". An
// all-blank host never matches, even against a blank entry, and an empty list allows no host.
bool APNSManager::RedirectPolicy::allowsHost(const QString& host) const
{
    for (const QString& allowed : allowedHosts) {
        if (allowed.trimmed().compare(host.trimmed(), Qt::CaseInsensitive) == 0 && !host.trimmed().isEmpty())
            return true;
    }
    return false;
}

// The log block goes to the link together with the shared timers; the completion and error blocks
// are each run at most once (see onComplete and onError).
APNSManager::APNSManager(CompleteBlock complete, ReportBlock report, LogBlock log, ErrorBlock error,
                         std::shared_ptr<PushTimers> timers, RedirectPolicy policy, QObject* parent)
    : QObject(parent), m_complete(std::move(complete)), m_report(std::move(report)),
      m_error(std::move(error)), m_link(std::move(timers), std::move(log)), m_policy(std::move(policy))
{
}

APNSManager::~APNSManager()
{
    // Releasing here cancels any pending delayed end and drops the socket before the object goes.
    release();
}

// Ends the exchange without running any block, in this order: the pending delayed end is
// cancelled, the socket is dropped, then the blocks are cleared. A parse outcome still on the pool
// then finds no socket and m_isProcess false, so afterParse ignores it.
void APNSManager::release()
{
    m_isProcess = false;
    m_link.cancelEnd();
    m_link.drop();
    m_complete = nullptr;
    m_report = nullptr;
    m_link.releaseLog();
    m_error = nullptr;
    m_socketBuffer.clear();
    m_networkError.reset();
}

bool APNSManager::createSocket()
{
    // Each connection starts with a fresh assembler and buffer, so bytes left from an earlier
    // attempt never join the new frame.
    m_assembler = wire::ServerFrameAssembler();
    m_socketBuffer.clear();
    PushSocket* socket = m_link.renew(this, this);
    socket->setUserData(kSocketUserData);
    const QString host = StaticManager::getPushServerIP();
    // The configured offset is added to the stored message-list port. No value means the sum is no
    // valid port, and the exchange fails at once through onError without connecting.
    const std::optional<quint16> moved = HiddenConfig::current()->movedPort(StaticManager::getAPRPort());
    if (!moved) {
        qCCritical(lcPush).noquote() << QStringLiteral("configuration error: the push message-list port %1 "
                                                       "(setting \"zor_aprport\") plus the port "
                                                       "offset %2 is no port; not connecting")
                                            .arg(StaticManager::getAPRPort())
                                            .arg(HiddenConfig::current()->portOffset());
        m_networkError = PushError::exchange(kConnectFailed);
        onError();
        return false;
    }
    const quint16 port = *moved;
    m_link.logWhenOn(QStringLiteral("APNSManager: (%1:%2)소켓연결시도..").arg(host).arg(port));
    // A connect that cannot even start fails here at once; a later connect timeout comes through
    // onSocketWillDisconnect instead and is retried in onSocketDidDisconnect.
    if (!socket->connectToHost(host, port, kConnectTimeout)) {
        m_networkError = PushError::exchange(kConnectFailed);
        onError();
        return false;
    }
    return true;
}

void APNSManager::onSocketDidConnect(PushSocket*, const QString&, quint16)
{
    qCDebug(lcPush).noquote() << "writeData before";
    writeData(wire::kTypeListRequest);
    qCDebug(lcPush).noquote() << "writeData after";
    m_link.logWhenOn(QStringLiteral("APNSManager: 소켓연결.."));
}

void APNSManager::writeData(int type)
{
    // Writes only the message-list request; any other type, or no socket, writes nothing.
    if (!m_link.socket() || type != wire::kTypeListRequest)
        return;
    // A missing device token or app id is sent as an empty field rather than stopping the request.
    const QByteArray token = StaticManager::getDeviceToken().value_or(QString()).toUtf8();
    const QByteArray appId = StaticManager::getAppId().value_or(QString()).toUtf8();
    const wire::Parsed<wire::Bytes> request =
        wire::writeMessageListRequest(std::string_view(token.constData(), std::size_t(token.size())),
                                      std::string_view(appId.constData(), std::size_t(appId.size())));
    // When the request cannot be encoded, the error is recorded and then the socket is closed at
    // once.
    if (!request.ok()) {
        m_networkError = PushError::exchange(
            wireExceptionText(QStringLiteral("apnsmanager write data exception"), request.failure));
        m_link.socket()->disconnectNow();
        return;
    }
    // Tagged kRequestTag, so onSocketDidWrite starts reading the answer once this write completes.
    m_link.socket()->write(frameBytes(*request.value), kIoTimeout, kRequestTag);
}

void APNSManager::onSocketDidWrite(PushSocket* socket, long tag)
{
    // Only the request write starts a read; the ack write (kAckTag) is followed by
    // disconnectAfterWriting instead.
    if (tag == kRequestTag)
        socket->readAvailable(kIoTimeout, kRequestTag);
}

void APNSManager::onSocketDidRead(PushSocket* socket, const QByteArray& data, long)
{
    // The assembler keeps its state across reads, so a frame split over several reads gets
    // NeedMore and another read until it is whole.
    const auto state =
        m_assembler.feed(reinterpret_cast<const std::uint8_t*>(data.constData()), std::size_t(data.size()));
    // m_socketBuffer mirrors the assembler's frame so far after every read, partial or whole.
    m_socketBuffer = QByteArray(reinterpret_cast<const char*>(m_assembler.frame().data()),
                                qsizetype(m_assembler.frame().size()));
    if (state == wire::ServerFrameAssembler::State::NeedMore) {
        socket->readAvailable(kIoTimeout, kRequestTag);
        return;
    }
    // A frame whose length the assembler refuses ends the exchange with kLengthWrong; the
    // assembler's own reason goes only to the info log.
    if (state == wire::ServerFrameAssembler::State::Failed) {
        m_link.logWhenOn(QStringLiteral("recieve data length wrong error..."));
        qCInfo(lcPush).noquote() << QStringLiteral("push frame refused: %1")
                                        .arg(QString::fromStdString(m_assembler.failure().what()));
        m_networkError = PushError::exchange(kLengthWrong);
        m_socketBuffer.clear();
        socket->disconnectNow();
        return;
    }
    // Parsed on the global pool; the outcome comes back to this thread unless the exchange has
    // been released by then.
    const QByteArray frame = m_socketBuffer;
    // Copies of everything the parse needs are taken here, so the pool thread reads no member of
    // this manager; the log block goes along only while logging is on.
    m_socketBuffer.clear();
    const ReportBlock report = m_report;
    const LogBlock log = StaticManager::isLog() ? m_link.log() : LogBlock();
    const RedirectPolicy policy = m_policy;
    // Checked back on the application thread: if the manager has been destroyed by then, the
    // outcome is dropped.
    QPointer<APNSManager> self(this);
    QThreadPool::globalInstance()->start([frame, report, log, policy, self] {
        // responseParser is static and uses only these copies; the report block it calls runs on
        // the pool thread.
        const ParseResult result = responseParser(frame, report, log, policy);
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [self, result] {
                if (self)
                    self->afterParse(result);
            },
            Qt::QueuedConnection);
    });
}

void APNSManager::afterParse(const ParseResult& result)
{
    // Ignores an outcome that arrives after release or after the socket was dropped.
    if (!m_link.socket() || !m_isProcess)
        return;
    // A successful parse leaves an earlier error in place; only a new error replaces it.
    if (result.error)
        m_networkError = result.error;
    // onSocketDidDisconnect reads m_redirect to reconnect to the host or port stored just below.
    m_redirect = result.redirect;
    if (result.newHost)
        StaticManager::setPushServerIP(*result.newHost);
    if (result.newPort)
        StaticManager::setAPRPort(*result.newPort);
    // A message list gets its ack written, and the socket closes once the ack has gone; errors and
    // redirects close the socket at once.
    if (result.ack) {
        m_link.socket()->write(*result.ack, kIoTimeout, kAckTag);
        m_link.socket()->disconnectAfterWriting();
    } else {
        m_link.socket()->disconnectNow();
    }
}

APNSManager::ParseResult APNSManager::responseParser(const QByteArray& frame, const ReportBlock& report,
                                                     const LogBlock& log, const RedirectPolicy& policy)
{
    // An empty frame yields an outcome with nothing set (no error, redirect or ack), so afterParse
    // only closes the socket.
    ParseResult out;
    if (frame.isEmpty())
        return out;
    const auto say = [&log](const QString& line) {
        if (log)
            log(line);
    };
    const auto* data = reinterpret_cast<const std::uint8_t*>(frame.constData());
    const std::size_t size = std::size_t(frame.size());
    say(QStringLiteral("recieve data length: %1").arg(size));
    const wire::Parsed<wire::ServerHeader> header = wire::readServerHeader(data, size);
    if (!header.ok()) {
        out.error = PushError::exchange(exceptionText(header.failure));
        return out;
    }
    say(QStringLiteral("response(version): %1").arg(uint(header.value->version), 0, 16));
    say(QStringLiteral("response(length): %1").arg(header.value->totalLength));
    say(QStringLiteral("response(type): %1").arg(uint(header.value->type), 0, 16));
    // The header's total length must equal the bytes received exactly: a header saying 120 for a
    // 118-byte frame is refused with kLengthWrong.
    if (header.value->totalLength != size) {
        say(QStringLiteral("recieve data length wrong error..."));
        out.error = PushError::exchange(kLengthWrong);
        return out;
    }

    const wire::Parsed<wire::ServerFrame> parsed = wire::parseServerFrame(data, size);
    if (!parsed.ok()) {
        // A bad redirect code keeps its number as the error's detail; other unlisted failures get
        // their wire text.
        switch (parsed.failure.error) {
        case wire::WireError::RedirectCode:
            out.error = PushError::exchange(kRedirectCodeError, int(parsed.failure.detail));
            break;
        case wire::WireError::UnknownFrameType:
            out.error = PushError::exchange(kUnknownTag);
            break;
        default:
            out.error = PushError::exchange(exceptionText(parsed.failure));
            break;
        }
        return out;
    }

    // The redirect flag is set first, so refuse turns it back off with kRedirectNotAllowed, and
    // the exchange then ends instead of reconnecting.
    if (const auto* redirect = std::get_if<wire::Redirect>(&parsed.value->body)) {
        out.redirect = true;
        const QString text = textOf(redirect->target);
        const std::optional<wire::RedirectTarget> target = wire::interpretRedirectTarget(text.toStdString());
        const auto refuse = [&] {
            out.redirect = false;
            out.error = PushError::exchange(kRedirectNotAllowed);
            qCInfo(lcPush).noquote()
                << QStringLiteral("push redirect refused: \"%1\"").arg(fieldForLog(redirect->target.value));
        };
        if (!target) {
            refuse();
        } else if (target->kind == wire::RedirectTarget::Kind::Host) {
            // The host is stored trimmed, matching how allowsHost compared it.
            if (policy.allowsHost(text))
                out.newHost = text.trimmed();
            else
                refuse();
        } else if (target->kind == wire::RedirectTarget::Kind::PortStep) {
            // A port step is counted from the base port: step 2 gives kMessageListBasePort + 2 ×
            // kMessageListPortStep. A step above policy.maxStep is refused.
            if (target->step <= policy.maxStep)
                out.newPort = wire::kMessageListBasePort + wire::kMessageListPortStep * int(target->step);
            else
                refuse();
        }
        return out;
    }

    // Any frame that is not a redirect is taken as a message list.
    const auto& list = std::get<wire::MessageList>(parsed.value->body);
    const QString ip = textOf(list.serverAddress);
    say(QStringLiteral("response(msgCount): %1").arg(list.count));
    say(QStringLiteral("response(ip-tag): %1").arg(uint(quint16(list.serverAddress.tag)), 0, 16));
    say(QStringLiteral("response(ip-length): %1").arg(list.serverAddress.length));
    say(QStringLiteral("response(ip-value): %1").arg(fieldForLog(list.serverAddress.value)));
    // Messages and ids are built in the same order, so the ack names exactly the messages
    // reported.
    QList<ReportDataPtr> messages;
    std::vector<std::uint32_t> ids;
    int index = 0;
    for (const wire::MessageEntry& m : list.messages) {
        ++index;
        // Log lines count messages from 1.
        const auto line = [&](const char* field, const QString& value) {
            say(QStringLiteral("message(%1)(%2): %3").arg(index).arg(QLatin1String(field), value));
        };
        line("msgID", QString::number(m.id));
        line("subMissionTime", fieldForLog(m.submissionTime));
        line("replyType", QString::number(m.replyType));
        line("pushID", fieldForLog(m.pushId));
        line("outputIP-tag", QString::number(quint16(m.outputAddress.tag), 16));
        line("outputIP-length", QString::number(m.outputAddress.length));
        line("outputIP-value", fieldForLog(m.outputAddress.value));
        line("outputPort", QString::number(m.outputPort));
        line("message-tag", QString::number(quint16(m.message.tag), 16));
        line("message-length", QString::number(m.message.length));
        line("userData-tag", QString::number(quint16(m.userData.tag), 16));
        line("userData-length", QString::number(m.userData.length));
        // Each message carries the list's server address along with its own entry.
        messages << std::make_shared<ReportData>(ReportData::fromEntry(m, ip));
        ids.push_back(m.id);
    }
    // Runs on the pool thread, before afterParse has applied anything on the application thread.
    if (report)
        report(messages);
    say(QStringLiteral("APNSManager: 메시지 RESPONSE(%1개)").arg(messages.size()));
    // An empty list still gets an ack, one with no ids.
    const wire::Bytes ack = wire::writeMessageAck(ids);
    out.ack = frameBytes(ack);
    return out;
}

void APNSManager::onSocketWillDisconnect(PushSocket*, const PushError& error)
{
    m_link.logWhenOn(QStringLiteral("willDisconnectWithError"));
    // The error given at disconnect replaces any earlier one, and onSocketDidDisconnect decides
    // from it.
    m_networkError = error;
}

void APNSManager::onSocketDidDisconnect(PushSocket*)
{
    // A connect timeout is retried with the error cleared. Once m_retryCount passes kMaxRetries,
    // it falls through and the exchange ends with the timeout error.
    if (m_networkError && m_networkError->isConnectTimeout()) {
        ++m_retryCount;
        if (m_retryCount <= kMaxRetries) {
            m_link.logWhenOn(QStringLiteral("timeout.. 재접속중.. Retry(%1)").arg(m_retryCount));
            m_networkError.reset();
            createSocket();
            return;
        }
    } else if (m_redirect) {
        m_redirect = false;
        ++m_retryCount;
        if (m_retryCount > kMaxRetries) {
            m_networkError = PushError::exchange(kRetryLimit);
            endAfterDelay();
            StaticManager::setPushServerIP(StaticManager::defaultPushServerIP());
            StaticManager::setAPRPort(wire::kMessageListBasePort);
            return;
        }
        m_link.logWhenOn(QStringLiteral("IP 변경.. 재접속중.. Retry(%1)").arg(m_retryCount));
        createSocket();
        return;
    }
    // Any other disconnect hands the recorded error to the link's delayed end, which calls back
    // onError or onComplete.
    endAfterDelay();
    m_link.logWhenOn(QStringLiteral("APNSManager: 소켓종료.."));
}

void APNSManager::endAfterDelay()
{
    m_link.endAfter(
        kEndDelay, m_networkError, [this] { onError(); }, [this] { onComplete(); });
}

void APNSManager::onComplete()
{
    // Ending always clears isProcess, also for an exchange started without a completion block:
    // otherwise every later fetch would be refused as "in process".
    m_isProcess = false;
    if (!m_complete)
        return;
    // The block is moved out and the member cleared before it runs, so it runs at most once even
    // if it re-enters this manager.
    const CompleteBlock block = std::move(m_complete);
    m_complete = nullptr;
    block();
}

void APNSManager::onError()
{
    qCDebug(lcPush).noquote() << "onError";
    // m_isProcess is cleared before the block check, as in onComplete.
    m_isProcess = false;
    if (!m_error)
        return;
    const ErrorBlock block = std::move(m_error);
    m_error = nullptr;
    // A missing error is logged and reported as a default PushError.
    qCInfo(lcPush).noquote()
        << QStringLiteral("push fetch failed: %1").arg(m_networkError.value_or(PushError()).text());
    block(m_networkError.value_or(PushError()));
}

} // namespace hc::push
