#pragma once
// The side menu: the entries the logged-in (or logged-out) user may open, rebuilt each time the
// app delegate opens it (refreshMenu), and the notice list on behalf of push routing and the main
// screen (moveNoticeList).
//
// Entries (makeMenuList; currentLeftMenuTag becomes -1): logged in, by the chosen role, care
// worker 100, 101, 102; recipient 100, 103, 113; service manager 104, 105; other roles none; then
// 107 (only while the stored server set is exactly "1"), 108, 109. Logged out: 108. Then always
// 110, 111, 112.
//
// Choosing an entry (selectMenu): currentLeftMenuTag := its type; 100, 101, 103, 104, 105, 109 and
// 113 first need the mobile data network (else the Wi-Fi or mobile-data text in "알림" [확인] and
// nothing opens); then the entry acts, and the menu closes in every case. The screens are the
// screen factory's (history, plan, record and notice pages, the forms list, the terms page, the PIN
// change and the settings screen), each pushed on the main stack, not animated. 108 copies the
// stored last login ID into the user's login ID; moveNoticeList uses the current one and neither
// opens nor closes the menu. 105 first reads the agencies ("81"): two or more are offered in a
// choice list. 112 asks, then dials the customer-centre number without its hyphens when it can.
// 102 opens the "쉼터" page in the browser; when no browser opens it, kRestFailureText in "알림"
// [확인]. Escape while the menu is open, or a tap anywhere beside the list, closes the menu.
// Login IDs put into page addresses are percent-encoded. Main thread only.
#include "model/QVTLeftMenu.h"
#include "ui/QVTBaseViewController.h"
#include "ui/ScreenRoles.h"

#include <QList>
#include <QPointer>

class QLabel;
class QPushButton;
class QWidget;

namespace hc {

class QVTLeftMenuViewController : public QVTBaseViewController, public LeftMenuRole
{
    Q_OBJECT
public:
    static constexpr int kRowHeight = 51;
    static inline const QString kCustomerCentreNumber = QStringLiteral("1600-0000");
    static inline const QString kRestPagePath = QStringLiteral("/npbs/download/contents/np/f/c/npfc001.html");
    static inline const QString kRestPageHost = QStringLiteral("https://rest.example.org");
    // When no browser opens the "쉼터" page.
    static inline const QString kRestFailureText =
        QStringLiteral("쉼터 페이지를 열 수 없습니다.\n웹 브라우저를 확인해 주세요.");
    static inline const QString kCallQuestion = QStringLiteral(
        "고객센터에 전화 연결할까요?\n\n청구전문상담(RFID)은 통화연결 후 0번, 4번, 2번을 누르시기 바랍니다.");
    static inline const QString kAgencyTitle = QStringLiteral("기관 선택 알림");
    static inline const QString kAgencyMessage =
        QStringLiteral("등록된 기관이 2개 이상입니다.\n재가기관을 선택하세요.");
    static inline const QString kAgencySpeech = QStringLiteral("재가기관을 선택하세요.");
    static inline const QString kLicenseTitle = QStringLiteral("오픈소스 라이선스");
    static inline const QString kLicenseSpeech = QStringLiteral("오픈소스 라이선스 입니다.");
    static const QString& licenseText();

    explicit QVTLeftMenuViewController(QObject* parent = nullptr);

    // LeftMenuRole
    void refreshMenu() override;
    QWidget* btnCancel() const override;
    int currentLeftMenuTag() const override { return m_currentLeftMenuTag; }
    void moveNoticeList() override;

    // Escape while the menu is open closes it, as a tap outside the menu does.
    bool escapePressed() override;

    void makeMenuList();
    QList<QVTLeftMenu> menus() const { return m_menus; }
    // The first entry of that type, or an empty one (type 0).
    QVTLeftMenu getLeftMenuInfo(int type) const;
    static QVTLeftMenu getLeftMenuInfo(int type, const QString& title, const QString& desc);
    // The icon name of a type ("" outside 100-113 and for 106).
    static QString iconName(int type);
    // The row's entry acts (out of range: nothing).
    void selectRow(int row);
    void cancelButtonAction();
    void licenseButtonAction();
    void loadRest();

    QList<QPushButton*> rowButtons() const;
    QLabel* lbVersion() const { return m_lbVersion; }

protected:
    void viewDidLoad() override;

private:
    void act(int type);
    void openWebPage(int type, const QString& path, const QString& workCode, const QString& data,
                     const QString& title);
    void pushNoticeList(const QString& loginID);
    void requestAgencies();
    void closeMenu();
    void rebuildRows();

    QList<QVTLeftMenu> m_menus;
    int m_currentLeftMenuTag = -1;
    QPointer<QWidget> m_table;
    QPointer<QLabel> m_lbVersion;
    QPointer<QPushButton> m_btnCancel;
    QPointer<QPushButton> m_btnLicense;
};

} // namespace hc
