/*
 * Runs the trainee's QR flow through its owning screen. The scanner's handler queues each code
 * onto the main thread, and goQRview gates sending behind the text check and a file-wide one-shot
 * flag. send wraps every request so the screen's common reply step runs before this object's own
 * handler. checkedReply turns a raw reply into a parsed header plus data, leaving attendanceReply
 * and dayReply to branch on success and the response code only.
 */
#include "visit/TraineeAttendance.h"

#include "model/QVTResponse_Header.h"
#include "model/ServiceType.h"
#include "net/QVTHTTPClient.h"
#include "platform/Log.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Services.h"
#include "ui/AppDelegateInterface.h"
#include "ui/QVTPopupView.h"
#include "ui/QVTScreenFactory.h"
#include "visit/TraineeAttendanceText.h"

#include <QMetaObject>

#include <functional>

namespace hc {
namespace {

// Namespace-scope storage, not a member: it is shared by every TraineeAttendance and outlives any
// one of them.
bool g_qrSent = false;

struct Reply
{
    QString headerText;
    QString data;
};

// A key that replyValue does not find leaves its text empty, which checkedReply then treats as no
// header.
Reply replyTexts(const QVTOrderedDictionary& dictionary)
{
    Reply reply;
    if (const std::optional<QVariant> h = replyValue(dictionary, QStringLiteral("H")))
        reply.headerText = h->toString();
    if (const std::optional<QVariant> d = replyValue(dictionary, QStringLiteral("D")))
        reply.data = d->toString();
    return reply;
}

struct CheckedReply
{
    QVTResponse_Header header;
    QString data;
};

// The header and data of a reply to act on. None when the exchange failed (its error, if any, is
// passed to showError), when the reply has no header text, or when the header has fewer than 5
// fields (logged as "<name> reply: ...").
std::optional<CheckedReply> checkedReply(const QString& name,
                                         const std::optional<QVTOrderedDictionary>& dictionary,
                                         const std::optional<QString>& error,
                                         const std::function<void(const QString&)>& showError)
{
    // With no dictionary and no error text, the reply is dropped without any message.
    if (!dictionary) {
        if (error)
            showError(*error);
        return std::nullopt;
    }
    const Reply reply = replyTexts(*dictionary);
    // A reply without header text is dropped silently; only a header too short to read is logged.
    if (reply.headerText.isEmpty())
        return std::nullopt;
    CheckedReply checked;
    if (!checked.header.initWithString(reply.headerText)) {
        qCInfo(lcVisit).noquote() << QStringLiteral("%1 reply: the header has fewer than 5 fields").arg(name);
        return std::nullopt;
    }
    checked.data = reply.data;
    return checked;
}

} // namespace

TraineeAttendance::TraineeAttendance(QVTBaseViewController& screen)
    : QObject(&screen), m_screen(screen), m_scanner(ui::Services::qrScanners().create())
{
    // The scanner calls on its own thread; it is destroyed (and stops calling) before this object.
    m_scanner->setHandler([this](const QList<ui::QrCodeObject>& codes) { codesDetected(codes); });
}

TraineeAttendance::~TraineeAttendance()
{
    // Members are destroyed in reverse order, so without this reset m_scannerStack would go first;
    // resetting here ends the scanner, and its handler calls, before any member is torn down.
    m_scanner.reset();
}

bool TraineeAttendance::qrSent()
{
    return g_qrSent;
}

void TraineeAttendance::setQrSent(bool sent)
{
    g_qrSent = sent;
}

void TraineeAttendance::selectQRButtonAction()
{
    // The flag is cleared before the early returns, so a press that cannot present a scanner still
    // allows the next scan to send.
    setQrSent(false);
    ui::NavigationController* main = m_screen.navigationController();
    QVTScreenFactory& factory = QVTScreenFactory::shared();
    if (!main || !factory.qrAttendance)
        return;
    ui::ViewController* screen = factory.qrAttendance(*m_scanner);
    if (!screen)
        return;
    // Each press makes a new stack; m_scannerStack tracks only the latest one.
    auto* stack = new ui::NavigationController(screen);
    // The screen kit presents over the whole window; the style is kept as asked.
    stack->setProperty(kPresentationStyleProperty, QStringLiteral("overCurrentContext"));
    m_scannerStack = stack;
    main->present(stack, true);
    if (AppDelegateInterface* delegate = appDelegate())
        delegate->setReportNavigationController(stack);
}

void TraineeAttendance::codesDetected(const QList<ui::QrCodeObject>& codes)
{
    if (codes.isEmpty())
        return;
    // Each text is copied into its own queued call, so the scanner's list need not outlive this
    // loop. With two sendable codes in one batch, the first sets the flag and sends, while the
    // second only stops the scanner again.
    for (const ui::QrCodeObject& code : codes) {
        const QString text = code.stringValue;
        QMetaObject::invokeMethod(
            this, [this, text] { codeDetected(text); }, Qt::QueuedConnection);
    }
}

void TraineeAttendance::codeDetected(const QString& text)
{
    if (m_scannerStack)
        m_scannerStack->dismiss(true);
    qCInfo(lcVisit) << "QR:" << text;
    goQRview(text);
}

void TraineeAttendance::goQRview(const QString& text)
{
    // Stopped before the text check, so even an unsendable scan ends scanning.
    m_scanner->stopRunning();
    if (!isSendableQrText(text)) {
        qCInfo(lcVisit).noquote() << QStringLiteral("QR text not sent (%1 characters)").arg(text.size());
        return;
    }
    if (qrSent())
        return;
    // Set before sending, so codes queued behind this one find the flag already set and send
    // nothing.
    setQrSent(true);
    send(kAttendanceWorkCode, text,
         [this, text](const std::optional<QVTOrderedDictionary>& dictionary,
                      const std::optional<QString>& error) { attendanceReply(text, dictionary, error); });
}

void TraineeAttendance::attendanceReply(const QString& text,
                                        const std::optional<QVTOrderedDictionary>& dictionary,
                                        const std::optional<QString>& error)
{
    const std::optional<CheckedReply> reply =
        checkedReply(QStringLiteral("attendance"), dictionary, error,
                     [this](const QString& e) { m_screen.showReplyError(e); });
    if (!reply)
        return;
    // On success the same scanned text, captured at send time, goes on to the signature screen.
    if (reply->header.isSuccess())
        gotoSignatureView(text);
    else
        showAlert(reply->header.responseMessage());
}

void TraineeAttendance::gotoSignatureView(const QString& text)
{
    ui::NavigationController* main = m_screen.navigationController();
    QVTScreenFactory& factory = QVTScreenFactory::shared();
    if (!main || !factory.signature)
        return;
    const QVariantMap param{{kQRParamKey, text}};
    if (ui::ViewController* screen = factory.signature(kSignTypeTrainee, QVTServiceType_Student, param))
        main->pushViewController(screen, true);
}

void TraineeAttendance::checkStudentSendDayInfo()
{
    send(kDayWorkCode, std::nullopt,
         [this](const std::optional<QVTOrderedDictionary>& dictionary, const std::optional<QString>& error) {
             dayReply(dictionary, error);
         });
}

void TraineeAttendance::send(const QString& workCode, const std::optional<QString>& data, ReplyHandler handle)
{
    QPointer<TraineeAttendance> self(this);
    // The data is passed through unchanged: the scanned text for "63", nothing for "62".
    m_screen.sendRequest(
        workCode, data, std::nullopt,
        [self, handle = std::move(handle)](const QString& replyWorkCode,
                                           const std::optional<QVTOrderedDictionary>& dictionary,
                                           const std::optional<QString>& error) {
            // Once this object is gone, neither the screen's common reply step nor the handler
            // runs.
            if (!self)
                return;
            self->m_screen.responseAPI(replyWorkCode, dictionary, error);
            handle(dictionary, error);
        });
}

void TraineeAttendance::dayReply(const std::optional<QVTOrderedDictionary>& dictionary,
                                 const std::optional<QString>& error)
{
    const std::optional<CheckedReply> reply = checkedReply(
        QStringLiteral("day"), dictionary, error, [this](const QString& e) { m_screen.showReplyError(e); });
    if (!reply)
        return;
    const QVTResponse_Header& header = reply->header;
    if (header.isSuccess()) {
        // A success with empty data shows nothing and logs nothing.
        if (reply->data.isEmpty())
            return;
        const std::optional<TraineeDay> day = readTraineeDay(reply->data);
        if (!day) {
            qCInfo(lcVisit).noquote() << QStringLiteral("day reply: the data has fewer than 4 fields");
            return;
        }
        // For data "a^b^0^1" the second mark is "O", so the day is shown with message "a b"; with
        // "a^b^0^0" nothing is shown.
        if (!day->hasAttendance())
            return;
        QWidget* grid = m_screen.makeStudentContentView(day->first, day->second);
        if (AppDelegateInterface* delegate = appDelegate())
            delegate->textToSpeech(kDaySpeech);
        showAlert(day->message, grid);
    } else if (header.responseCode() == QLatin1String("6215")) {
        showAlert(kNotTraineeText);
    } else if (header.responseCode() == QLatin1String("6216")) {
        showAlert(kLookupErrorText);
    }
}

void TraineeAttendance::showAlert(const QString& message, QWidget* contentView)
{
    const QStringList buttons{QStringLiteral("확인")};
    // The overload is chosen by whether a content view was given, so a plain alert carries no
    // empty grid.
    QVTPopupView* popup =
        contentView
            ? m_screen.showAlertWithTitle(QVTBaseViewController::kAlertTitle, message, buttons, contentView)
            : m_screen.showAlertWithTitle(QVTBaseViewController::kAlertTitle, message, buttons);
    // When the screen gives no popup, nothing is opened.
    if (popup)
        popup->open();
}

} // namespace hc
