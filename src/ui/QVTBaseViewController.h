#pragma once
// The base of every screen of the app. It gives each screen the same frame:
//
// - appearance: viewWillAppear() cuts off spoken guidance, logs the class name, restarts the idle
//   timer (not on the intro screen), removes the shared dimmed view (not on the side menu or the
//   main screen), observes the keyboard when scrollViewForVisible() is set, logs
//   "AppInfo.isLogin = YES|NO" and shows the title image "ios_top_02" only while logged in;
// - the app-wide alert (a QVTPopupView on a backdrop, tag 9997) in five variants, the choice list
//   shown inside an alert, the shared dimmed view (tag 9999), the activity indicator (tag 100000
//   in backdrop 9998; not reference-counted), the date sheet (backdrop 110000);
// - keyboard insets on scrollViewForVisible(), the secure number keypad for PIN fields;
// - leaving the app: exitApp() (work code "05", logout), terminateApp();
// - responseAPI(): the common first step of every reply handler, which turns transport failures
//   and failed response codes into alerts (see its comment). It never stops the caller: the
//   screen goes on with its own checks and acts only on a reply whose header says "00".
//
// Subclasses that override viewDidLoad, viewWillAppear, viewWillDisappear, backButtonAction or
// responseAPI call this class's version first. The app delegate is reached through
// hc::appDelegate(); without one installed those calls are skipped. Main thread only.
#include "model/QVTDictionaryDescription.h"
#include "net/RequestActivity.h"
#include "platform/ui/SecureKeypad.h"
#include "platform/ui/ViewController.h"
#include "ui/ScrollView.h"

#include <QByteArray>
#include <QDate>
#include <QLabel>
#include <QLineEdit>
#include <QList>
#include <QMetaObject>
#include <QPixmap>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <functional>
#include <optional>

class QPushButton;
class QScrollArea;
class QVTResponse_Header;

namespace hc {

namespace ui {
class KeypadToolbar;
class NavigationController;
class SecureKeypad;
class Window;
} // namespace ui

class QVTAppInfo;
class QVTHTTPClient;
class QVTMultiPickerView;
class QVTPopupView;
class ScrollView;

class QVTBaseViewController : public ui::ViewController, public RequestScreen
{
    Q_OBJECT
public:
    using ReplyHandler =
        std::function<void(const QString& workCode, const std::optional<QVTOrderedDictionary>& dictionary,
                           const std::optional<QString>& error)>;

    static inline const QString kAlertTitle = QStringLiteral("알림");
    static inline const QString kConnectionFailureText =
        QStringLiteral("서버 연결이 원활하지 못합니다. 잠시후 다시 이용하십시오.");
    static inline const QString kEncryptionErrorText =
        QStringLiteral("암호화 오류가 발생하였습니다. 앱을 재실행 해 주세요.");
    static inline const QString kExitQuestionText = QStringLiteral("종료할까요?");
    static inline const QString kDefaultNoticeCode = QStringLiteral("A001");
    static constexpr int kSelectRowHeight = 30;
    static constexpr int kSelectMarkTag = 100;
    static constexpr int kContentWidth = 285;
    static constexpr int kContentHeight = 100;
    // Keypad toolbar button types.
    static constexpr int kToolbarConfirm = 0;
    static constexpr int kToolbarNext = 4;
    static constexpr int kToolbarPrev = 5;
    static inline const QString kPinFieldName = QStringLiteral("encdata1");
    static constexpr int kPinLength = 6;

    explicit QVTBaseViewController(QObject* parent = nullptr);
    ~QVTBaseViewController() override;

    // --- services ------------------------------------------------------------------------------
    // The HTTP client and app state the screens use: the shared ones unless replaced (tests).
    static QVTHTTPClient& httpClient();
    static QVTAppInfo& appInfo();
    // Null restores the shared one. The caller keeps ownership and restores before destroying.
    static void setServices(QVTHTTPClient* client, QVTAppInfo* appInfo);
    // Decrypted reply texts in the common reply log: off by default (the log shows lengths).
    // Also switched on by the environment variable HC_LOG_REPLY_TEXT=1.
    static bool logsReplyText();
    static void setLogsReplyText(bool on);

    // Sends a work-code request for this screen (its activity indicator shows while it runs);
    // handler runs on the main thread with the reply, only while this screen still exists.
    void sendRequest(const QString& workCode, const std::optional<QString>& data,
                     const std::optional<QStringList>& files, ReplyHandler handler);

    // --- properties ----------------------------------------------------------------------------
    QLabel* lbTitle() const { return m_lbTitle; }
    void setLbTitle(QLabel* label) { m_lbTitle = label; }
    QLabel* ivTitle() const { return m_ivTitle; }
    void setIvTitle(QLabel* image) { m_ivTitle = image; }
    // Set in a subclass's viewDidLoad (after this class's) to turn keyboard handling on.
    ScrollView* scrollViewForVisible() const { return m_scrollViewForVisible; }
    void setScrollViewForVisible(ScrollView* scrollView) { m_scrollViewForVisible = scrollView; }
    QLineEdit* textFieldForVisible() const { return m_textFieldForVisible; }
    QWidget* textViewForVisible() const { return m_textViewForVisible; }
    QList<QVariantMap> popupContentSelectArray() const { return m_popupContentSelectArray; }
    QVariantMap popupContentSelectDic() const { return m_popupContentSelectDic; }
    QVTMultiPickerView* picker() const;
    ui::SecureKeypad* numPad() const { return m_numPad; }
    ui::NavigationController* mainNavigationController() const;
    ui::ViewController* mainViewController() const;

    // --- navigation ----------------------------------------------------------------------------
    // Pops this screen from its navigation stack, animated.
    virtual void backButtonAction();
    // The name of every screen's back button: the Escape key presses the visible, enabled back
    // button of the front screen (escapePressed()), so it does whatever that button does.
    static inline const QString kBackButtonName = QStringLiteral("btnBack");
    // Adds the back button ("<", named kBackButtonName) at the left end of titleBar, as high as
    // the bar; a click calls backButtonAction(). The button shows only while this screen lies
    // above the root of its navigation stack (checked at each appearance).
    QPushButton* addBackButton(QWidget* titleBar);
    bool escapePressed() override;
    // Logged in: pops the main stack to its root (not animated) and pushes controller; otherwise
    // the same on the login stack.
    void pushViewControllerToMain(ui::ViewController* controller, bool animated);
    void addSubViewToWindow(QWidget* view);

    // --- alerts (each returns the popup; the caller calls its open() with a block) --------------
    QVTPopupView* showAlertWithTitle(const QString& title, const QString& message,
                                     const QStringList& buttonTitles);
    QVTPopupView* showAlertWithTitleAttMessage(const QString& title, const QString& attMessage,
                                               const QStringList& buttonTitles);
    QVTPopupView* showAlertWithTitle(const QString& title, const QString& message,
                                     const QStringList& buttonTitles, QWidget* contentView);
    QVTPopupView* showAlertWithTitleAttMessage(const QString& title, const QString& attMessage,
                                               const QStringList& buttonTitles, QWidget* contentView);
    // Ends editing (and on screens with scrollViewForVisible closes the keypad and zeroes the
    // insets), puts the popup centred on a clear backdrop (tag 9997) on the window, with
    // bgScrollView behind it when given, and announces it to accessibility.
    QVTPopupView* showAlertWithTitle(const QString& title, const QString& message, const QString& attMessage,
                                     const QStringList& buttonTitles, QWidget* contentView,
                                     QWidget* bgScrollView);

    // --- choice list ---------------------------------------------------------------------------
    // A 285 x 100 scroll view with one 30-point row per dictionary ("title" shown; callers also
    // put "code"); row 0 starts chosen. Stores the rows and row 0 (an empty dictionary when there
    // are no rows).
    QScrollArea* makeSelectContentView(const QList<QVariantMap>& rows);
    // Chooses the row of the sender's tag (a row button of the last list).
    void popupSelectArrayButtonAction(QPushButton* sender);
    // The row buttons of the last list, row 0 first.
    QList<QPushButton*> selectRowButtons() const;

    // --- overlays ------------------------------------------------------------------------------
    void showInDimmedView(QWidget* view);
    void addDimmedViewToWindow();
    void removeDimmedViewFromWindow();
    void showView(QWidget* view, bool animated);
    void hideView(QWidget* view, bool animated);
    // Yes: the indicator on the window (made once), started, its backdrop fading in. No: stopped
    // and its backdrop removed at once. Not counted.
    void setShowActivityIndicator(bool show) override;
    static QPixmap imageFromColor(const QColor& color);

    // --- keyboard ------------------------------------------------------------------------------
    // Calls the begin/end editing steps below when the field gains or loses the focus.
    void observeEditing(QLineEdit* field);
    void observeEditing(QWidget* textView);
    void textFieldDidBeginEditing(QLineEdit* field) { m_textFieldForVisible = field; }
    void textFieldDidEndEditing(QLineEdit* field);
    void textViewDidBeginEditing(QWidget* textView) { m_textViewForVisible = textView; }
    void textViewDidEndEditing(QWidget* textView);
    // Insets (0, 0, startHeight, 0), dismiss on drag, the edited field scrolled into view.
    void keyboardWasShown(int startHeight);
    void keyboardWillBeHidden();

    // --- date sheet ----------------------------------------------------------------------------
    // latest: none means today. The delegate receives dismissedDatePicker() when it implements
    // QVTDatePickerDelegate.
    QVTMultiPickerView* openDatePickerWithDate(const QDate& date, const QDate& earliest,
                                               const std::optional<QDate>& latest, QObject* delegate);
    void touchSingleTapToClosePicker();

    // --- leaving -------------------------------------------------------------------------------
    // ask false: logout at once. ask true: "종료할까요?" [아니요, 예]; on 예 over the cellular
    // network the work code "05" is sent and its reply (with a dictionary or an error) clears the
    // session id and logs out; off it the session id is cleared and the app logs out at once.
    void exitApp(bool ask);
    // Suspend, block 1.0 s, end the process with status 0.
    void terminateApp();

    // --- trainee views ---------------------------------------------------------------------------
    QWidget* makeStudentContentView(const QString& first, const QString& second);
    QWidget* makeStudentLicenseView(const QString& text);

    // --- common reply step ---------------------------------------------------------------------
    // W work code, R reply dictionary, E error text, as the HTTP client delivers them:
    // 1. the activity indicator hides;
    // 2. R with a missing, empty or unreadable "H": W "00" nothing; W "06" the encryption-error
    //    alert [확인], whose button clears the session id and ends the process; any other W the
    //    connection alert [닫기, 안내] ("안내" opens the notice "A001");
    // 3. R with a readable "H": logged; "00", "P3", "P4", "P5" pass; any other code C shows
    //    "<message>\n[C]" [닫기, 확인] ("확인" opens the notice C);
    // 4. no R: W "00" nothing; E exactly "WiFi에서는 실행할 수 없습니다." that text [확인];
    //    otherwise the connection alert.
    virtual void responseAPI(const QString& workCode, const std::optional<QVTOrderedDictionary>& dictionary,
                             const std::optional<QString>& error);
    // The error text of a request that ended without a reply dictionary, for a screen's own reply
    // handler right after responseAPI() for that reply: "알림" / the text [확인], unless
    // responseAPI() has just shown an alert for the same failure (step 4: one failure, one alert).
    // Only a request refused before it went out (W "00": off the mobile data network) is left to
    // the screen. Returns the alert shown, or null.
    QVTPopupView* showReplyError(const QString& error);
    // The emergency notice page for a code, on the delegate ("http://<serverIP>/vemona" + the
    // notice page path), closing only.
    void openEmergencyNotice(const QString& code);
    static QString noticePageURL();

    // --- secure keypad -------------------------------------------------------------------------
    // Ends editing, removes an open keypad, makes a fresh one (field "encdata1", 6 digits, the
    // toolbar below, confirm closes, bezel 6) and shows it along the bottom of this screen's view.
    // Both arguments are accepted and not used.
    void showNumKeyForViewMode(QWidget* field, QWidget* scrollView);
    // Closes the keypad (numPad() stays set) and zeroes the scroll view's insets.
    void hideNumKeyForViewMode(ScrollView* scrollView);
    // The 44-point toolbar: "이전" (5) and "다음" (4) docked left, "확인" (0) docked right.
    ui::KeypadToolbar* createKeyveilToolbarForNumRandom();
    ui::SecureKeypad* getFilter() const { return m_numPad; }
    // The digits typed so far from a keypad output: "" when the dummy text is empty, when no
    // keypad was opened, or when the decrypted bytes are not UTF-8.
    QString keypadDigits(const QByteArray& encData, const QString& dummyText) const;
    // Writes keypadDigits() into the PIN field (shown as dots) when a keypad was opened here.
    void writeKeypadDigits(QLineEdit* pinField, const QByteArray& encData, const QString& dummyText);

    // Keypad callbacks, empty here; screens override. Our keypad reports previous and next through
    // its toolbar (KeyveilToolbarButtonClick types 5 and 4); onPrev/onNext/onCancelKeyveil are kept
    // for screens that share code with a keypad that has such keys.
    virtual void onConfirmKeyveil(const QByteArray& encData, const QString& encText, const QString& dummyText,
                                  const QString& tagName);
    virtual void onPrevKeyveil(const QByteArray& encData, const QString& encText, const QString& dummyText,
                               const QString& tagName);
    virtual void onNextKeyveil(const QByteArray& encData, const QString& encText, const QString& dummyText,
                               const QString& tagName);
    virtual void onPressKeyveil(const QByteArray& encData, const QString& encText, const QString& dummyText,
                                const QString& tagName);
    virtual void onCancelKeyveil(const QByteArray& encData, const QString& encText, const QString& dummyText,
                                 const QString& tagName);
    virtual void onReArrangeKeyveil() {}
    virtual void KeyveilToolbarButtonClick(int type, QPushButton* button);
    // Empty keys: background RGB (80, 76, 72).
    virtual void onCustomizeEmptyButton(QPushButton* button);
    // The keypad closed: logged.
    virtual void onCancel();

protected:
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void endEditing();
    void startKeyboardObservers();
    void stopKeyboardObservers();
    void logReply(const QString& workCode, const QString& headerText, const QString& dataText,
                  const ::QVTResponse_Header& header) const;

    QPointer<QLabel> m_lbTitle;
    QPointer<QPushButton> m_addedBackButton;
    QPointer<QLabel> m_ivTitle;
    QPointer<ScrollView> m_scrollViewForVisible;
    QPointer<QLineEdit> m_textFieldForVisible;
    QPointer<QWidget> m_textViewForVisible;
    QList<QVariantMap> m_popupContentSelectArray;
    QVariantMap m_popupContentSelectDic;
    QList<QPointer<QLabel>> m_selectMarks;
    QList<QPointer<QPushButton>> m_selectButtons;
    QPointer<QVTMultiPickerView> m_picker;
    QPointer<ui::SecureKeypad> m_numPad;
    QList<QMetaObject::Connection> m_keyboardConnections;
    // The last responseAPI() showed an alert for a failure without a reply dictionary.
    bool m_replyFailureShown = false;
};

} // namespace hc
