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
// Web bridge (shouldStartLoad), after the base rule: "about:blank" loads; a URL text holding the
// contract-status link text opens natively (sub web screen) with web code "82" and data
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
// The tag buttons (tagging) and the trainee's day check come later: they only log for now; the QR
// button pushes the QR attendance screen of the screen factory. Main thread only.
#include "ui/QVTBaseWebViewController.h"
#include "ui/ScreenRoles.h"

#include <QMap>
#include <QPointer>

class QLabel;
class QPushButton;

namespace hc {

class QVTUserTypeChooser;

namespace ui {
class View;
}

class QVTMainViewController : public QVTBaseWebViewController, public MainScreenRole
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

    bool shouldStartLoad(const QUrl& url, ui::NavigationType type) override;

protected:
    void viewDidLoad() override;
    void viewDidAppear(bool animated) override;

private:
    void layoutBottom(int roles, int type);
    void loadRolePage(int type);
    // Pushes the sub web screen for a link: with the app's body when the URL is the server's.
    void openLinkNatively(const QUrl& url, const QString& workCode, const QString& data,
                          const QString& title);
    QString agencyCodes() const;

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
    QString m_sAgencyManager_LoadPage;
};

} // namespace hc
