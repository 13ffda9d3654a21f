#pragma once
// The trainee's QR attendance on the main screen (user type 500005): the scan of the training's QR
// code, its check with the server ("63"), the signature that completes it, and the day's
// attendance ("62"). The main screen makes one in viewDidLoad (which makes the QR scanner, kept for
// the screen's life) and calls selectQRButtonAction() from its QR button and
// checkStudentSendDayInfo() at every trainee layout. The screen is the requesting screen of both
// requests and runs its common reply step first on each reply.
//
// QR button: clears the one-shot flag, puts a new scanner screen (the screen factory's
// qrAttendance) as the root of a new stack, presents it from the main stack (animated) and keeps
// it as the delegate's reportNavigationController (never cleared here).
// Detected codes (the scanner's thread): nothing for an empty array; for each code, in order, on
// the main thread: the scanner stack dismissed (again for later codes: no effect), "QR:" logged
// with the text, goQRview(text).
// goQRview: stops the scanner; a sendable text (isSendableQrText: longer than 3 characters, no "^",
// "|" or control character, at most 256 UTF-8 bytes) with the flag clear sets the flag and sends
// "63" with the text as the data, unchanged; anything else sends nothing and shows nothing.
// "63" reply: header "00" (the reply work code is not checked) opens the signature (sign type
// 900004, service type 400004, {"QVTQRcodeReport_Student": text}) pushed on the main stack; another
// code shows the header's message (field 4) in "알림" [확인] after the common alert; a header that
// cannot be read (fewer than 5 fields) adds nothing to the common step; no reply but an error text:
// that text in "알림" [확인].
// "62" reply: "00" with data of at least 4 fields: the message "msg1 msg2" and the marks ("O" for
// "1", else ""); when either mark is "O", speaks "오늘의 출석정보 입니다." and shows the message
// with the attendance grid (makeStudentContentView) and [확인]; otherwise nothing. Shorter data
// shows nothing (logged). "6215" and "6216" get their own texts after the common alert; no reply
// but an error text: that text.
// The one-shot flag is process-wide and read and set on the main thread only. Main thread only,
// except the scanner's handler.
#include "platform/ui/QrScanner.h"
#include "ui/QVTBaseViewController.h"

#include <QObject>
#include <QPointer>

#include <functional>
#include <memory>

namespace hc {

namespace ui {
class NavigationController;
}

class TraineeAttendance : public QObject
{
    Q_OBJECT
public:
    static inline const QString kNotTraineeText = QStringLiteral("출석 가능한 교육생이 아닙니다.");
    static inline const QString kLookupErrorText = QStringLiteral("교육생 조회중 에러가 발생하였습니다.");
    static inline const QString kDaySpeech = QStringLiteral("오늘의 출석정보 입니다.");
    static inline const QString kQRParamKey = QStringLiteral("QVTQRcodeReport_Student");
    static inline const QString kAttendanceWorkCode = QStringLiteral("63");
    static inline const QString kDayWorkCode = QStringLiteral("62");
    static constexpr int kSignTypeTrainee = 900004;
    // The scanner stack's presentation (the stack's dynamic property, as for the report stacks).
    static constexpr const char* kPresentationStyleProperty = "hcModalPresentationStyle";

    // screen: the main screen, which owns this object (its QObject parent).
    explicit TraineeAttendance(QVTBaseViewController& screen);
    ~TraineeAttendance() override;

    void selectQRButtonAction();
    void goQRview(const QString& text);
    void gotoSignatureView(const QString& text);
    void checkStudentSendDayInfo();

    // The one-shot flag: a "63" went out for the current scan.
    static bool qrSent();
    static void setQrSent(bool sent);

    ui::QrScanner* scanner() const { return m_scanner.get(); }
    // The stack of the last scan while it exists.
    ui::NavigationController* scannerStack() const { return m_scannerStack; }

private:
    using ReplyHandler = std::function<void(const std::optional<QVTOrderedDictionary>& dictionary,
                                            const std::optional<QString>& error)>;
    // Sends the request through the screen, which handles the reply first (responseAPI); then
    // handle runs, unless this object is gone.
    void send(const QString& workCode, const std::optional<QString>& data, ReplyHandler handle);
    void codesDetected(const QList<ui::QrCodeObject>& codes);
    void codeDetected(const QString& text);
    void attendanceReply(const QString& text, const std::optional<QVTOrderedDictionary>& dictionary,
                         const std::optional<QString>& error);
    void dayReply(const std::optional<QVTOrderedDictionary>& dictionary, const std::optional<QString>& error);
    void showAlert(const QString& message, QWidget* contentView = nullptr);

    QVTBaseViewController& m_screen;
    std::unique_ptr<ui::QrScanner> m_scanner;
    QPointer<ui::NavigationController> m_scannerStack;
};

} // namespace hc
