#pragma once
// The service start screen, pushed by the main screen on a tag reply "11" (access type "H", care
// worker, request "11") or "15" ("S", service manager, request "15"). The user picks home care,
// home bath or home nursing; then, in order:
//   agency step     count < 2: the record's agency; else "07" (beaconID^svc^): one agency is taken
//                   at once, several are offered in a choice ("확인" takes the first agency with
//                   the chosen code, "취소" ends the attempt), none ends the attempt silently. The
//                   choice changes the record in place (it outlives a cancelled attempt).
//   care worker     "H": none; "S": "18" (beaconID^05^agency^), one taken, several offered.
//   care kind       home care with service24Yn "Y": "일반 방문요양" (1111, flag "N") or
//                   "종일방문요양" (2222, flag "Y"); otherwise flag "N".
//   confirmation    "<name>님의 <service> 서비스를 시작합니다.\n<date> <time>" (업무 in "S"), the
//                   service word and the date and time in red; then the two-hour warning
//                   (serviceDupliteYn "Y") or else the bath warning (bathserviceDupliteYn "Y").
//   start           "11"/"15" with the eleven ServiceStartRecord fields; a "00" reply with work
//                   code "12" or "16": on "12" the ServiceInProgressRecord (beaconID^field 1 of D)
//                   is stored (a D without field 1 stores nothing; logged), beacon-region
//                   monitoring starts, "승인 되었습니다." is spoken, the approval is shown and its
//                   button runs batteryCheckPopup, which logs out (after the battery warning when
//                   the battery value's leading integer is 2 or more).
// Counts are read as C-style leading integers. Coordinates are QVTAppInfo's (six decimals, "."
// whatever the locale). A request without a reply shows its error text; a refusal only the common
// reply handling. Main thread only.
#include "model/VisitRecords.h"
#include "ui/QVTBaseViewController.h"

#include <QPointer>
#include <QVariantMap>

#include <memory>

class QPushButton;

namespace hc {

namespace ui {
class View;
}

class QVTPaySelectViewController : public QVTBaseViewController
{
    Q_OBJECT
public:
    // The title bar's title.
    static inline const QString kTitle = QStringLiteral("급여종류 선택");
    static inline const QString kCareKindTitle = QStringLiteral("방문요양 선택 알림");
    static inline const QString kAgencyTitle = QStringLiteral("기관 선택 알림");
    static inline const QString kAgencyTextS = QStringLiteral(
        "서비스관리자와 수급자가 2개이상의 동일한 기관에 속해 있습니다.\n재가 기관을 선택하세요.");
    static inline const QString kAgencyTextH =
        QStringLiteral("요양요원과 수급자가 2개 이상의 동일한 기관에 속해 있습니다.\n재가기관을 선택하세요.");
    static inline const QString kHelperTitle = QStringLiteral("요양요원 선택 알림");
    static inline const QString kHelperText =
        QStringLiteral("요양요원이 2명 이상 검색됩니다.\n요양요원을 선택하세요.");
    static inline const QString kTwoHourText =
        QStringLiteral("%1님의 이전서비스 종료시간부터 2시간이 경과되지 않았습니다.\n시작할까요?");
    static inline const QString kBathOnceText =
        QStringLiteral("방문목욕은 동일 수급자에게 1일 1회만 서비스가 가능합니다.\n시작할까요?");
    static inline const QString kLowBatteryText = QStringLiteral("비콘 배터리가 10% 미만입니다.");

    QVTPaySelectViewController(const QVariantMap& paramDic, const QString& accessType,
                               QObject* parent = nullptr);

    QString accessType() const { return m_accessType; }
    QVariantMap paramDic() const;
    // The record as the steps changed it.
    const QVTBeaconProcess_Start& record() const { return *m_record; }

    QPushButton* btnServiceCare() const { return m_btnServiceCare; }
    QPushButton* btnServiceBath() const { return m_btnServiceBath; }
    QPushButton* btnServiceNurse() const { return m_btnServiceNurse; }
    QPushButton* btnTagCancel() const { return m_btnTagCancel; }
    QLabel* lbInfo() const { return m_lbInfo; }

    void careButtonAction() { startServiceWithType(QVTServiceType_Care); }
    void bathButtonAction() { startServiceWithType(QVTServiceType_Bath); }
    void nurseButtonAction() { startServiceWithType(QVTServiceType_Nurse); }
    void tagCancelButtonAction();
    void startServiceWithType(int serviceType);
    void batteryCheckPopup();

    // "001", "002", "003" for the service types; "" for another.
    static QString serviceCode(int serviceType);
    // "방문요양 ", "방문목욕 ", "방문간호 " (with the trailing blank).
    static QString serviceWord(int serviceType);

protected:
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;

private:
    using Record = std::shared_ptr<QVTBeaconProcess_Start>;
    bool isManagerFlow() const { return m_accessType == QLatin1String("S"); }
    void startServiceWithHelperInfoPre(Record record, int serviceType);
    void startServiceWithReciverInfoPre(Record record, int serviceType, const QString& helperCode);
    void startServiceWithReciverInfo(Record record, int serviceType, const QString& helperCode,
                                     const QString& service24Yn);
    void startServiceProcess(Record record, int serviceType, const QString& helperCode,
                             const QString& service24Yn);
    // Speaks, then the choice popup; "확인" gives the chosen row's code.
    void choose(const QString& speech, const QString& title, const QString& message,
                const QList<QVariantMap>& rows, std::function<void(const QString& code)> chosen);
    // The reply's data when it passed (a dictionary, header "00", data not empty); else none, after
    // the error popup for a request without reply.
    std::optional<QString> passedData(const std::optional<QVTOrderedDictionary>& dictionary,
                                      const std::optional<QString>& error);
    // Sends the request; on a reply, the common reply step, then passed(data) when the reply passed
    // (passedData()). Nothing runs once this screen is gone.
    void requestPassedData(const QString& workCode, const QString& data,
                           std::function<void(const QString& data)> passed);
    void speak(const QString& text);

    Record m_record;
    QString m_accessType;
    QPointer<QLabel> m_lbInfo;
    QPointer<QPushButton> m_btnServiceCare;
    QPointer<QPushButton> m_btnServiceBath;
    QPointer<QPushButton> m_btnServiceNurse;
    QPointer<QPushButton> m_btnTagCancel;
};

} // namespace hc
