#pragma once
// The main screen, root of the main stack, made once at launch. It lays itself out for the role
// (user type) chosen at login (makeViewForUserType): care workers and service managers get the
// tagging area, trainees the QR attendance area, recipients and agency managers a server page in
// the web view. With several roles a button opens the role chooser (QVTUserTypeChooser).
//
// Layout, T the user type (lastSelectUserType := T):
//   title "최근 서비스 내용" for 500001, else "로미안"; 500000, 500003, 500005 show the container
//   (guides), every other type the web view; the user-type button reads "사용자선택(<role>)";
//   the bottom area by the number of allowed roles and T:
//     roles  T                 button  bottom  tag/NFC  trainee  other
//     < 2    500000, 500003    hidden  186     shown    hidden   guide at bottom; exit at tag+75
//     < 2    500005            hidden  192     hidden   shown    trainee guide centred; exit tag+54
//     < 2    other             hidden  138     hidden   hidden   guide centred; exit at tag top
//     >= 2   500000, 500003    shown   246     shown    hidden   guide at bottom; trainee guide
//                                                                centred; exit tag+75; button tag+135
//     >= 2   500005            shown   291     hidden   shown    guide centred, hidden; trainee guide
//                                                                centred; exit QR+99; button QR+153
//     >= 2   other             shown   192     hidden   hidden   guide centred; trainee guide
//                                                                centred; exit at tag top; button tag+54
//   the scroll view reaches down to the bottom area; the web view takes its frame.
//   Pages: 500002 the agency manager's page (web code "81", data codeEnc^code^name^<page>^ with
//   the page selector, "0" when none or empty, reset to "0" afterwards); 500001 the recipient's
//   page ("87", allowNumEnc^allowNum^num^). No page is loaded while no agency or recipient is
//   chosen, nor off the cellular network (then the base screen's Wi-Fi or mobile-data alert).
//   For every type but 500000, 500003, 500005: testUserCheck and stopProcessBeacon.
//
// Chooser: a row removes the dimmed view, sets the role, testUserCheck, then the agency manager
// picks an agency ("81"), the recipient a recipient ("86"), and the screen is laid out again;
// "취소" in a pick sets the role back to the one before and leaves the layout. The chooser's own
// "취소" only removes the dimmed view.
//
// Web bridge (shouldStartLoad: the main frame's navigations only; a sub-frame's follow the web
// base's sub-frame rule and open nothing), after the base rule: "about:blank" loads; a URL text holding the
// contract-status link text opens natively (the agency support web screen) with web code "82" and data
// codeEnc^code^1^1^^ titled "계약 및 서비스현황"; the tag-application link text with "83"
// (codeEnc^code^^) "태그 신청현황"; the evaluation-date link text with "83" "평가 예정일 조회"; a URL
// text holding "title" is decoded, split at "?", and with a query opens the decoded URL with an
// empty web code, data codeEnc^code^^ and the query's "title" as the title. These are refused as
// navigations (a "title" link without "?" opens nothing). The app's body (encrypted header,
// session id, agency codes) goes only to a URL whose scheme, host and port are the server's and
// whose path is under "/vemona"; any other URL opens without a body (GET). Everything else loads.
//
// Appearing: a pending push (data and alert text both non-empty) of program "006" opens the side
// menu's notice list 0.3 s later; the pending push is then cleared whatever its program.
//
// Tagging (care workers and service managers):
//   beacon  autoTagButtonAction: location updates asked, indicator, proximity 0, the scan; a
//           5-second timer (the screen kit's timers) ends it in handleTimer: stop, proximity 2 when
//           the IDs are longer than 9 characters or at least one beacon was accepted, the location
//           check (denied: the settings question, nothing sent), then the lookup "14" or the
//           no-beacon question ("재시도" scans again). The lookup reply (BeaconLookupReply) goes
//           to startBluetoothPairing for one row or to the recipient choice for several; the row
//           chosen is the row taken. startBluetoothPairing: battery warning, m_SelectBeaconID,
//           battery value "0", then the tag "10" (ID^05^).
//   NFC     nfcTagButtonAction: with reading available a session polling ISO 14443 (else the
//           platform alert); the first detected tag of the MIFARE family is taken (hexadecimal,
//           upper case), the session invalidated, then on the main thread: vibration, a second one
//           1 s after it ends, the success popup, whose closing sends the tag "10" (UID^02^).
//   reply   BeaconTagReply.h names the step: the service start screen pushed (access type "H"
//           for "11", "S" for "15"), the end of the visit (report screen presented, after the
//           scheduled-end question when serviceEndNormalYn is not "Y"), the signature screen
//           pushed ("23"), the closing of a visit left open ("31", then "32" approves), the
//           minimum-time messages ("41", "61").
//   end     helperServiceEndProcess: the report screen by service type presented on a new stack
//           kept as the delegate's reportNavigationController; every stored beacon log entry is
//           sent ("17") and removed from the stored list once its reply says "00".
//   BLE     the screen's own manager (from the delegate's BLE central, made in viewDidLoad) reports
//           the Bluetooth state: any state but powered on asks to open the settings.
// Trainees: the QR button, the scan and the day's attendance are TraineeAttendance's (made in
// viewDidLoad with the QR scanner). The screens opened come from the screen factory. Main thread
// only, except the NFC session's callbacks, which hop to the main thread.
#include "platform/BleCentral.h"
#include "platform/NfcReader.h"
#include "ui/QVTBaseWebViewController.h"
#include "ui/ScreenRoles.h"
#include "visit/BeaconTagReply.h"

#include <QMap>
#include <QPointer>

#include <atomic>
#include <memory>

class QLabel;
class QPushButton;
class QVTBeaconProcess_End;
class QVTReciver_Beacon;

namespace hc {

class QVTUserTypeChooser;
class TraineeAttendance;

namespace ui {
class RepeatingTimer;
class View;
} // namespace ui

class QVTMainViewController : public QVTBaseWebViewController,
                              public MainScreenRole,
                              private NfcTagReaderSessionDelegate,
                              private BleCentralDelegate
{
    Q_OBJECT
public:
    static inline const QString kRecipientTitle = QStringLiteral("최근 서비스 내용");
    static inline const QString kDefaultTitle = QStringLiteral("로미안");
    static inline const QString kContractStatusTitle = QStringLiteral("계약 및 서비스현황");
    static inline const QString kTagApplicationTitle = QStringLiteral("태그 신청현황");
    static inline const QString kEvaluationDateTitle = QStringLiteral("평가 예정일 조회");
    static constexpr double kPushHandOffDelay = 0.3;
    static constexpr int kTagGuideHeight = 200;
    static constexpr int kStudentGuideHeight = 200;

    explicit QVTMainViewController(QObject* parent = nullptr);
    ~QVTMainViewController() override;

    // The user-type button's title of a type; for 500004 the care worker's; "" for another value.
    static QString userTypeButtonTitle(int userType);
    // A query text as a table: parts split at "&"; each part split at every "=", the pieces taken
    // alternately as key and value, the entry being the last key with the last value ("" when
    // none); later parts replace earlier ones.
    static QMap<QString, QString> getSendingData(const QString& text);
    // The URL is on the server (scheme, host and port of the server base) under "/vemona".
    static bool isServerPageURL(const QUrl& url);

    // --- widgets ---------------------------------------------------------------------------------
    ScrollView* scrollView() const { return m_scrollView; }
    ui::View* containerView() const { return m_containerView; }
    QLabel* ivContainerbg() const { return m_ivContainerbg; }
    ui::View* tagGuideView() const { return m_tagGuideView; }
    ui::View* studentGuideView() const { return m_studentGuideView; }
    ui::View* bottomView() const { return m_bottomView; }
    QPushButton* btnAutoTag() const { return m_btnAutoTag; }
    QPushButton* btnNFCTag() const { return m_btnNFCTag; }
    QPushButton* btnQR() const { return m_btnQR; }
    QPushButton* btnExit() const { return m_btnExit; }
    QPushButton* btnSelectUserType() const { return m_btnSelectUserType; }
    QPushButton* btnMenu() const { return m_btnMenu; }
    QVTUserTypeChooser* chooser() const { return m_chooser; }
    // The web view's area is shown (the web roles).
    bool isWebViewShown() const;

    QString sAgencyManager_LoadPage() const { return m_sAgencyManager_LoadPage; }
    void setSAgencyManager_LoadPage(const QString& page) override { m_sAgencyManager_LoadPage = page; }

    // --- actions ---------------------------------------------------------------------------------
    void makeViewForUserType() override;
    void redraw();
    void selectUserTypeButtonAction();
    void chooseUserTypeButtonAction(int userType);
    void chooseUserTypeCancelButtonAction();
    void menuButtonAction();
    void exitButtonAction();
    void autoTagButtonAction();
    void nfcTagButtonAction();
    void qrButtonAction();
    void checkStudentSendDayInfo();
    // The trainee's QR attendance (after viewDidLoad).
    TraineeAttendance* traineeAttendance() const { return m_traineeAttendance; }

    // --- tagging ---------------------------------------------------------------------------------
    static inline const QString kLocationOffText =
        QStringLiteral("휴대폰의 위치정보 설정이 Off입니다.\n설정화면으로 이동하시겠습니까?");
    static inline const QString kNoBeaconText =
        QStringLiteral("비콘 신호가 검색되지 않습니다.\n비콘 위치로 이동해서 재시도 해 주세요.");
    static inline const QString kNothingFoundText =
        QStringLiteral("검색된 비콘의 수급자 정보가 없습니다.\n비콘 위치로 이동해서 재시도 해 주세요.");
    static inline const QString kChoiceTitle = QStringLiteral("수급자 선택 알림");
    static inline const QString kChoiceText =
        QStringLiteral("수급자가 2명 이상 검색됩니다.\n수급자를 선택하세요.");
    static inline const QString kChoiceSpeech = QStringLiteral("수급자를 선택하세요.");
    static inline const QString kNoScheduleTitle = QStringLiteral("비콘 미계약 알림");
    static inline const QString kNoScheduleText = QStringLiteral(
        "당일 일정이 없는 수급자 비콘입니다.\n\n계약 및 일정 수급자 갱신여부를 기관에 확인하세요.");
    static inline const QString kUnassignedTitle = QStringLiteral("비콘 미등록 알림");
    static inline const QString kUnassignedText =
        QStringLiteral("수급자가 지정되지 않은 비콘입니다.\n\n부착 처리여부를 기관으로 문의하세요.");
    static inline const QString kLowBatteryText = QStringLiteral("배터리가 10% 미만입니다.");
    static inline const QString kNfcUnavailableText = QStringLiteral("NFC스캔 읽기가 불가능합니다.");
    static inline const QString kNfcSuccessText = QStringLiteral("NFC 인식을 성공했습니다.");
    static inline const QString kEndEarlyText = QStringLiteral(
        "계약된 서비스 시간이 경과되지 않았습니다.\n그래도 종료할까요?\n[종료예정시간]\n%1 %2");
    static inline const QString kNotEndedText =
        QStringLiteral("종료되지 않은 %1가 있습니다. %2님의 %3 %4를 종료 처리할까요?\n[%5 %6]");
    static inline const QString kMinimum30Text = QStringLiteral("서비스는 30분 이상 하셔야 합니다.");
    static inline const QString kMinimum40Text = QStringLiteral("서비스는 40분 이상 하셔야 합니다.");
    static inline const QString kClosedText = QStringLiteral("미종료 %1의 종료 처리가 승인되었습니다.");
    static inline const QString kBluetoothOffText =
        QStringLiteral("휴대폰의 블루투스 설정이 Off입니다.\n설정화면으로 이동하시겠습니까?");
    // The app's page of the system settings.
    static inline const QString kAppSettingsURL = QStringLiteral("app-settings:");
    // The report stack's dynamic property naming its presentation: "fullScreen" (home care) or
    // "overCurrentContext".
    static constexpr const char* kPresentationStyleProperty = "hcModalPresentationStyle";
    static constexpr double kScanSeconds = 5.0;
    static constexpr double kSecondVibrationDelay = 1.0;

    void handleTimer();
    void startBluetoothPairing(const QVTReciver_Beacon& row);
    void startBeaconTaggingProcess();
    void batteryCheckPopup(const QString& beaconId);
    void requestTag(const QString& data);
    void notFinishProcessStart(const QString& data);
    void helperServiceEndProcess(const QVTBeaconProcess_End& record);
    // m_BeaconEncKey (the last lookup's key) and m_SelectBeaconID.
    QString beaconEncKey() const { return m_BeaconEncKey; }
    QString selectBeaconID() const { return m_SelectBeaconID; }
    // The scan timer runs (between the beacon tag button and handleTimer).
    bool isScanning() const { return m_scanTimer != nullptr; }

    bool shouldStartLoad(const QUrl& url, ui::NavigationType type) override;

protected:
    void viewDidLoad() override;
    void viewDidAppear(bool animated) override;

private:
    void layoutBottom(int roles, int type);
    void loadRolePage(int type);
    // Pushes the agency support web screen for a link: with the app's body when the URL is the
    // server's.
    void openLinkNatively(const QUrl& url, const QString& workCode, const QString& data,
                          const QString& title);
    QString agencyCodes() const;

    void lookupReply(const std::optional<QVTOrderedDictionary>& dictionary,
                     const std::optional<QString>& error);
    void tagReply(TagVariant variant, const std::optional<QVTOrderedDictionary>& dictionary,
                  const std::optional<QString>& error);
    void chooseRecipient(const QList<QVTReciver_Beacon>& rows);
    void refusedBeacon(const QVTReciver_Beacon& row);
    void openServiceStart(const QString& data, const QString& accessType);
    void openSignature(const QString& data);
    void askToCloseOpenVisit(const QString& data);
    void uploadBeaconLogs();
    void showPlainAlert(const QString& message);
    QString workWord() const;

    void tagReaderSessionDidBecomeActive(NfcTagReaderSession& session) override;
    void tagReaderSessionDidDetectTags(NfcTagReaderSession& session, const QList<NfcTag>& tags) override;
    void tagReaderSessionDidInvalidateWithError(NfcTagReaderSession& session,
                                                const NfcSessionError& error) override;
    void nfcTagRead(const QString& data);

    // The screen's own BLE manager (never scans): a state other than powered on asks to open the
    // settings.
    void centralManagerDidUpdateState(BleCentral& central, BleState state) override;
    void centralManagerDidDiscover(BleCentral&, const BleAdvertisement&) override {}
    void bluetoothStateChanged(BleState state);

    QPointer<ScrollView> m_scrollView;
    QPointer<ui::View> m_containerView;
    QPointer<QLabel> m_ivContainerbg;
    QPointer<ui::View> m_tagGuideView;
    QPointer<ui::View> m_studentGuideView;
    QPointer<ui::View> m_bottomView;
    QPointer<QPushButton> m_btnAutoTag;
    QPointer<QPushButton> m_btnNFCTag;
    QPointer<QPushButton> m_btnQR;
    QPointer<QPushButton> m_btnExit;
    QPointer<QPushButton> m_btnSelectUserType;
    QPointer<QPushButton> m_btnMenu;
    QVTUserTypeChooser* m_chooser = nullptr;
    TraineeAttendance* m_traineeAttendance = nullptr; // a child
    QString m_sAgencyManager_LoadPage;
    QString m_BeaconEncKey;
    QString m_SelectBeaconID;
    std::unique_ptr<ui::RepeatingTimer> m_scanTimer;
    std::unique_ptr<NfcTagReaderSession> nfcTagSession;
    std::shared_ptr<SerialQueue> m_bluetoothQueue;
    std::unique_ptr<BleCentral> centralManager;
    std::atomic<bool> m_nfcTagTaken{false}; // the current session has handed a tag over
};

} // namespace hc
