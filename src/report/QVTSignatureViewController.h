#pragma once
// The screen on which a person signs with a finger, and the sending that follows.
//
// Sign types: 900000 terms (completes the first set-up, work code "02"), 900001 the care worker's
// or service manager's signature at the end of a visit, 900002 the recipient's after it, 900003 a
// second recipient screen for users who are not care workers, 900004 the trainee's (work code
// "64"). The caller sets paramDic() ("agree"; "QVTBeaconProcess_End" with the report model under
// its class name; "QVTQRcodeReport_Student") and, for 900002/900003, the worker's drawing
// (setFirstSign), then pushes the screen.
//
// The visit end (confirmProcessWithSignature): VisitEndRecord and the signature files, the
// confirmation "취소"/"확인", on "확인" stopReportTimer then "91" (care worker) or "23"; the reply
// "00" with "92"/"24" is announced, then the all-day question and "43" (for "92" with D field 2
// "Y"), the battery check and the logout. Beyond the written behaviour:
// - a "00" reply with any other work code shows the header's message (or "전송에 실패했습니다.") and
//   the user can send again;
// - once the visit end was accepted, confirm (or skip) never sends it again: it repeats the
//   all-day step that did not finish; while a request awaits its reply, confirm and skip do nothing;
// - a declined all-day question also clears the service in progress, like a visit end without
//   all-day care;
// - a drawing whose image text cannot be made (JPEG writer failure, still too large at the
//   smallest side) is an error alert, never an empty signature.
// Signature data never reaches a log. Main thread only; the reply handlers run only while the
// screen exists.
#include "report/SignatureImage.h"
#include "report/SignaturePadView.h"
#include "ui/QVTBaseViewController.h"
#include "ui/ScreenRoles.h"

#include <QImage>
#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QVariantMap>

#include <functional>

namespace hc {

// What the screen reaches beyond the delegate interface; the app installs them, a missing one is
// skipped ("" for the battery list).
struct SignatureScreenHooks
{
    std::function<QString()> beaconBatteryValue;
    std::function<void()> startUpdatingLocation;
    std::function<void()> moveToLoginAfterProcess;

    static SignatureScreenHooks& installed();
};

class QVTSignatureViewController : public QVTBaseViewController, public UnsentInputRole
{
    Q_OBJECT
public:
    enum SignType {
        QVTSignType_Terms = 900000,
        QVTSignType_Worker = 900001,
        QVTSignType_Recipient = 900002,
        QVTSignType_RecipientSecond = 900003,
        QVTSignType_Trainee = 900004,
    };
    static constexpr int kReportSeconds = 600;
    static inline const QString kNeedSignatureText = QStringLiteral("서명해 주세요.");
    static inline const QString kImageErrorText =
        QStringLiteral("서명 이미지를 만들 수 없습니다. 다시 서명해 주세요.");
    static inline const QString kTimeOutText = QStringLiteral("입력시간이 초과되었습니다.");
    static inline const QString kAllDayQuestion =
        QStringLiteral("종일방문요양 서비스가 진행중입니다.\n계속할까요?");
    static inline const QString kAllDayApproved = QStringLiteral("종일방문요양 서비스시작이 승인되었습니다.");
    static inline const QString kBatteryText = QStringLiteral("비콘 배터리가 10% 미만입니다.");
    static inline const QString kSetUpDoneText =
        QStringLiteral("초기 설정을 완료했습니다.\n로그인 화면으로 이동합니다.");
    static inline const QString kSentSpoken = QStringLiteral("전송 되었습니다.");
    static inline const QString kFirstLaunchDone = QStringLiteral("PWSetting Once");
    static inline const QString kWorkerHintText = QStringLiteral("요양요원 서명란");
    static inline const QString kNeutralHintText = QStringLiteral("서명란");

    QVTSignatureViewController(int signType, int serviceType, QObject* parent = nullptr);

    int signType() const { return m_signType; }
    int serviceType() const { return m_serviceType; }
    QVariantMap paramDic() const { return m_paramDic; }
    void setParamDic(const QVariantMap& dic) { m_paramDic = dic; }
    // The worker's drawing on 900002/900003 (the 900001 screen's image).
    QImage firstSign() const { return m_firstSign; }
    void setFirstSign(const QImage& image) { m_firstSign = image; }
    QImage secondSign() const { return m_secondSign; }
    void setSecondSign(const QImage& image) { m_secondSign = image; }

    SignaturePadView* contentsView() const { return m_contentsView; }
    QProgressBar* progressView() const { return m_progressView; }
    QLabel* ivContentsbg() const { return m_ivContentsbg; }
    // The text of the hint picture on this pad: "요양요원 서명란" only on the care worker's own pad
    // (900001 while the user is a care worker), "서명란" (naming nobody) on every other pad.
    QString hintText() const;
    QPushButton* btnConfirm() const { return m_btnConfirm; }
    QPushButton* btnCancel() const { return m_btnCancel; }
    QPushButton* btnRetry() const { return m_btnRetry; }
    // The visit end was accepted by the server ("92"/"24" with "00").
    bool visitEndAccepted() const { return m_visitEndAccepted; }
    // A visit end's pad (900001, 900002, 900003) before the server accepted the visit end.
    bool holdsUnsentInput() const override;

    void confirmButtonAction();
    void cancelButtonAction();
    void reTryButtonAction();

    void confirmProcessWithSignature(bool recipientSigned);
    void service24YnProcess(const QString& beaconID, const QString& allowNum);
    void batteryCheckPopup();

protected:
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;

private:
    int userType() const;
    void showHint();
    void reportTimeTic();
    // The image text of an image; an alert and none when it cannot be made (empty for no image).
    std::optional<QString> imageText(const QImage& image);
    void pushNext(int signType, const QImage& secondSign);
    void handleVisitEndReply(const std::optional<QVTOrderedDictionary>& dictionary,
                             const std::optional<QString>& error, const QString& beaconID,
                             const QString& allowNum, const QString& successText);
    // Sends a work-code request marked in flight; the reply clears the mark and goes to the
    // common reply log (responseAPI) before handler.
    void sendInFlight(const QString& workCode, const std::optional<QString>& data,
                      const std::optional<QStringList>& files, ReplyHandler handler);
    // Sends data with the signature; a reply without a dictionary alerts its error, and a
    // successful one goes to onSuccess.
    void sendSigned(const QString& workCode, const QString& data, const QString& signatureText,
                    std::function<void(const QVTOrderedDictionary& dictionary)> onSuccess);
    void sendTerms(const QString& signatureText);
    void sendTrainee(const QString& signatureText);
    void errorAlert(const std::optional<QVTOrderedDictionary>& dictionary,
                    const std::optional<QString>& error);

    const int m_signType;
    const int m_serviceType;
    QVariantMap m_paramDic;
    QImage m_firstSign;
    QImage m_secondSign;
    QPointer<SignaturePadView> m_contentsView;
    QPointer<QProgressBar> m_progressView;
    QPointer<QLabel> m_ivContentsbg;
    QPointer<QPushButton> m_btnConfirm;
    QPointer<QPushButton> m_btnCancel;
    QPointer<QPushButton> m_btnRetry;
    bool m_requestInFlight = false; // a "91"/"23", "43", "02" or "64" awaits its reply
    bool m_visitEndAccepted = false;
    bool m_allDayPending = false;
    QString m_allDayBeaconID;
    QString m_allDayAllowNum;
};

} // namespace hc
