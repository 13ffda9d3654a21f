/*
 * Shared base for the app's screens: it supplies the HTTP client and app info, runs the lifecycle
 * steps common to every screen, and offers helpers for alerts, choice lists, overlays, the date
 * picker, the secure keypad and leaving the app. Requests go out through sendRequest(); replies
 * are meant to pass through responseAPI(), which hides the activity indicator, checks the reply
 * header and raises the matching alert. responseAPI() and showReplyError() share
 * m_replyFailureShown so that a failure alerted once is not alerted again. Keyboard observers are
 * started and stopped around appearance only while m_scrollViewForVisible is set, and they are
 * disconnected in the destructor. Every alert variant funnels into the six-argument
 * showAlertWithTitle().
 */
#include "ui/QVTBaseViewController.h"

#include "model/QVTAppInfo.h"
#include "model/QVTResponse_Header.h"
#include "model/Settings.h"
#include "net/QVTHTTPClient.h"
#include "net/ReplyHandling.h"
#include "net/RequestFraming.h"
#include "platform/HiddenConfig.h"
#include "platform/Log.h"
#include "platform/ui/AccessibilityService.h"
#include "platform/ui/Animator.h"
#include "platform/ui/AppControl.h"
#include "platform/ui/Fonts.h"
#include "platform/ui/Images.h"
#include "platform/ui/KeyboardService.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/SecureKeypad.h"
#include "platform/ui/Services.h"
#include "platform/ui/View.h"
#include "platform/ui/Window.h"
#include "ui/AppDelegateInterface.h"
#include "ui/DimmedView.h"
#include "ui/QVTActivityIndicator.h"
#include "ui/QVTMultiPickerView.h"
#include "ui/QVTPopupView.h"
#include "ui/ScrollView.h"
#include "ui/ViewExtensions.h"

#include <QApplication>
#include <QEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollArea>
#include <QTextBrowser>

#include <utility>

namespace hc {

namespace {
// Client and app info set through setServices(); while null, the shared instances are used.
QVTHTTPClient* g_client = nullptr;
QVTAppInfo* g_appInfo = nullptr;
// Unset until logsReplyText() first reads the environment or setLogsReplyText() sets it.
std::optional<bool> g_logsReplyText;

// Forty '@' characters that open and close each reply dump in logReply().
const QString kReplyLogFrame = QString(40, QLatin1Char('@'));

// The reply dictionary's value for a key as text; nullopt when absent.
std::optional<QString> screenReplyText(const QVTOrderedDictionary& dictionary, const QString& key)
{
    // A present value that is not text still converts through QVariant::toString(), so only a
    // missing key gives nullopt.
    const std::optional<QVariant> value = replyValue(dictionary, key);
    if (!value)
        return std::nullopt;
    return value->toString();
}

QString yesNo(bool value)
{
    return value ? QStringLiteral("YES") : QStringLiteral("NO");
}

const char* const kEditingRole = "hcEditingRole"; // 1 text field, 2 text view
} // namespace

QVTBaseViewController::QVTBaseViewController(QObject* parent) : ui::ViewController(parent) {}

QVTBaseViewController::~QVTBaseViewController()
{
    // Drops the keyboard connections so no keyboard signal reaches a controller that is being
    // destroyed.
    stopKeyboardObservers();
}

// --- services ------------------------------------------------------------------------------------

QVTHTTPClient& QVTBaseViewController::httpClient()
{
    // setServices(nullptr, nullptr) brings back the shared client.
    return g_client ? *g_client : QVTHTTPClient::sharedQVTHTTPClient();
}

QVTAppInfo& QVTBaseViewController::appInfo()
{
    return g_appInfo ? *g_appInfo : QVTAppInfo::sharedQVTAppInfo();
}

void QVTBaseViewController::setServices(QVTHTTPClient* client, QVTAppInfo* appInfo)
{
    g_client = client;
    g_appInfo = appInfo;
}

bool QVTBaseViewController::logsReplyText()
{
    // The environment is read at most once: only the exact value "1" turns the reply texts on, and
    // later changes to the variable are not seen.
    if (!g_logsReplyText)
        g_logsReplyText = qEnvironmentVariable("HC_LOG_REPLY_TEXT") == QStringLiteral("1");
    return *g_logsReplyText;
}

void QVTBaseViewController::setLogsReplyText(bool on)
{
    // Takes priority over the environment, which is never read once a value is stored here.
    g_logsReplyText = on;
}

void QVTBaseViewController::sendRequest(const QString& workCode, const std::optional<QString>& data,
                                        const std::optional<QStringList>& files, ReplyHandler handler)
{
    // The QPointer drops the reply if this screen is destroyed before it arrives, so the handler
    // never runs on a deleted controller; an empty handler is skipped as well.
    QPointer<QVTBaseViewController> self = this;
    httpClient().sendASyncWithCode(workCode, data, files, this,
                                   [self, handler](const QString& code,
                                                   const std::optional<QVTOrderedDictionary>& dictionary,
                                                   const std::optional<QString>& error) {
                                       if (self && handler)
                                           handler(code, dictionary, error);
                                   });
}

// --- properties ----------------------------------------------------------------------------------

QVTMultiPickerView* QVTBaseViewController::picker() const
{
    return m_picker;
}

ui::NavigationController* QVTBaseViewController::mainNavigationController() const
{
    AppDelegateInterface* delegate = appDelegate();
    return delegate ? delegate->mainNavigationController() : nullptr;
}

ui::ViewController* QVTBaseViewController::mainViewController() const
{
    AppDelegateInterface* delegate = appDelegate();
    return delegate ? delegate->mainViewController() : nullptr;
}

// --- lifecycle -----------------------------------------------------------------------------------

void QVTBaseViewController::viewDidLoad()
{
    ui::ViewController::viewDidLoad();
    if (ui::NavigationController* nav = navigationController())
        nav->setNavigationBarHidden(true);
    // Starts as null; the keyboard observers in viewWillAppear() and viewWillDisappear() only come
    // into play once a scroll view is assigned after this point.
    m_scrollViewForVisible = nullptr;
    // Stops scroll views in this screen from also reacting to a scroll-to-top gesture.
    ViewExtensions::disableScrollsToTopPropertyOnMeAndAllSubviews(view());
}

void QVTBaseViewController::viewWillAppear(bool animated)
{
    ui::ViewController::viewWillAppear(animated);
    AppDelegateInterface* delegate = appDelegate();
    // An empty string is passed to the delegate's text-to-speech each time a screen appears.
    if (delegate)
        delegate->textToSpeech(QString());
    const QString name = className();
    qCInfo(lcUi).noquote() << name;
    // Each screen except the intro restarts the app-enable check timer on appearing.
    if (delegate && name != QStringLiteral("QVTIntroViewController"))
        delegate->reStartCheckAppEnableTimer();
    // A dimmed view left by an earlier screen is removed, except when the left menu or the main
    // screen appears.
    if (name != QStringLiteral("QVTLeftMenuViewController") &&
        name != QStringLiteral("QVTMainViewController"))
        removeDimmedViewFromWindow();
    if (m_scrollViewForVisible)
        startKeyboardObservers();
    // The back button shows only when this screen is above the root of its stack: index 0 (root)
    // or -1 (not in the stack) hides it.
    if (m_addedBackButton) {
        ui::NavigationController* nav = navigationController();
        m_addedBackButton->setVisible(nav && nav->viewControllers().indexOf(this) > 0);
    }
    const bool loggedIn = appInfo().isLogin();
    qCInfo(lcUi).noquote() << QStringLiteral("AppInfo.isLogin = %1").arg(yesNo(loggedIn));
    // The title image shows only while logged in; when logged out it is hidden rather than
    // cleared.
    if (m_ivTitle) {
        if (loggedIn) {
            m_ivTitle->setPixmap(ui::Images::named(QStringLiteral("ios_top_02")));
            m_ivTitle->show();
        } else {
            m_ivTitle->hide();
        }
    }
}

void QVTBaseViewController::viewWillDisappear(bool animated)
{
    ui::ViewController::viewWillDisappear(animated);
    if (m_scrollViewForVisible)
        stopKeyboardObservers();
}

void QVTBaseViewController::startKeyboardObservers()
{
    // Calling stop first means repeated appearances never connect the same signal twice.
    stopKeyboardObservers(); // never twice
    ui::KeyboardService& keyboard = ui::Services::keyboard();
    m_keyboardConnections.append(connect(&keyboard, &ui::KeyboardService::didShow, this,
                                         [this](int height) { keyboardWasShown(height); }));
    m_keyboardConnections.append(
        connect(&keyboard, &ui::KeyboardService::willHide, this, [this] { keyboardWillBeHidden(); }));
}

void QVTBaseViewController::stopKeyboardObservers()
{
    // Disconnecting an already broken connection is harmless, so this is also safe when nothing
    // was connected.
    for (const QMetaObject::Connection& c : std::as_const(m_keyboardConnections))
        disconnect(c);
    m_keyboardConnections.clear();
}

// --- navigation ----------------------------------------------------------------------------------

void QVTBaseViewController::backButtonAction()
{
    if (ui::NavigationController* nav = navigationController())
        nav->popViewController(true);
}

QPushButton* QVTBaseViewController::addBackButton(QWidget* titleBar)
{
    // Without a title bar no button is made and m_addedBackButton keeps its previous value.
    if (!titleBar)
        return nullptr;
    auto* button = new QPushButton(QStringLiteral("<"), titleBar);
    // escapePressed() finds the button through this object name.
    button->setObjectName(kBackButtonName);
    button->setAccessibleName(QStringLiteral("뒤로"));
    button->setFocusPolicy(Qt::NoFocus);
    button->setStyleSheet(QStringLiteral(
        "QPushButton { color: white; background: transparent; border: none; font-size: 20px }"));
    // 44 pixels wide and as tall as the title bar, at its left edge.
    button->setGeometry(0, 0, 44, titleBar->height());
    connect(button, &QPushButton::clicked, this, [this] { backButtonAction(); });
    // Kept so viewWillAppear() can show or hide the button by stack position.
    m_addedBackButton = button;
    return button;
}

bool QVTBaseViewController::escapePressed()
{
    // findChild searches the whole view tree and returns the first button with the back-button
    // name.
    auto* back = isViewLoaded() ? view()->findChild<QPushButton*>(kBackButtonName) : nullptr;
    // Returning false leaves Escape to the caller when there is no usable back button.
    if (!back || !back->isVisible() || !back->isEnabled())
        return false;
    back->click();
    return true;
}

void QVTBaseViewController::pushViewControllerToMain(ui::ViewController* controller, bool animated)
{
    AppDelegateInterface* delegate = appDelegate();
    if (!delegate || !controller)
        return;
    // The login state picks the stack: the main stack when logged in, the login stack when not.
    ui::NavigationController* nav =
        appInfo().isLogin() ? delegate->mainNavigationController() : delegate->loginNavigationController();
    if (!nav)
        return;
    // Popping to the root without animation first leaves the stack as root plus the new
    // controller.
    nav->popToRootViewController(false);
    nav->pushViewController(controller, animated);
}

void QVTBaseViewController::addSubViewToWindow(QWidget* view)
{
    if (ui::Window* w = window(); w && view)
        w->addSubview(view);
}

// --- alerts --------------------------------------------------------------------------------------

QVTPopupView* QVTBaseViewController::showAlertWithTitle(const QString& title, const QString& message,
                                                        const QStringList& buttonTitles)
{
    return showAlertWithTitle(title, message, QString(), buttonTitles, nullptr, nullptr);
}

QVTPopupView* QVTBaseViewController::showAlertWithTitleAttMessage(const QString& title,
                                                                  const QString& attMessage,
                                                                  const QStringList& buttonTitles)
{
    return showAlertWithTitle(title, QString(), attMessage, buttonTitles, nullptr, nullptr);
}

QVTPopupView* QVTBaseViewController::showAlertWithTitle(const QString& title, const QString& message,
                                                        const QStringList& buttonTitles, QWidget* contentView)
{
    return showAlertWithTitle(title, message, QString(), buttonTitles, contentView, nullptr);
}

QVTPopupView* QVTBaseViewController::showAlertWithTitleAttMessage(const QString& title,
                                                                  const QString& attMessage,
                                                                  const QStringList& buttonTitles,
                                                                  QWidget* contentView)
{
    return showAlertWithTitle(title, QString(), attMessage, buttonTitles, contentView, nullptr);
}

QVTPopupView* QVTBaseViewController::showAlertWithTitle(const QString& title, const QString& message,
                                                        const QString& attMessage,
                                                        const QStringList& buttonTitles, QWidget* contentView,
                                                        QWidget* bgScrollView)
{
    // Focus is cleared and the secure keypad closed first, so no keyboard or keypad stays up under
    // the popup.
    endEditing();
    if (m_scrollViewForVisible)
        hideNumKeyForViewMode(m_scrollViewForVisible);
    auto* popup = new QVTPopupView(title, message, attMessage, buttonTitles, contentView);
    if (ui::Window* w = window())
        QVTPopupView::presentOnWindow(w, popup, bgScrollView);
    else
        popup->deleteLater(); // nowhere to show it (no window yet): the caller may still open() it
    return popup;
}

void QVTBaseViewController::endEditing()
{
    if (!isViewLoaded())
        return;
    QWidget* focus = QApplication::focusWidget();
    // Only focus inside this screen's view is cleared; focus in other windows or overlays is left
    // alone.
    if (focus && (focus == view() || view()->isAncestorOf(focus)))
        focus->clearFocus();
}

// --- choice list ---------------------------------------------------------------------------------

QScrollArea* QVTBaseViewController::makeSelectContentView(const QList<QVariantMap>& rows)
{
    auto* scroll = new QScrollArea;
    scroll->setObjectName(QStringLiteral("selectContentView"));
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setStyleSheet(
        QStringLiteral("QScrollArea, QScrollArea > QWidget > QWidget { background: transparent; }"));
    // The scroll area has a fixed size, while the content below is as tall as all its rows, so
    // lists longer than the area scroll; for example 5 rows give 5 × kSelectRowHeight of content.
    scroll->resize(kContentWidth, kContentHeight);
    auto* content = new QWidget;
    content->setObjectName(QStringLiteral("selectContent"));
    content->resize(kContentWidth, kSelectRowHeight * int(rows.size()));

    m_popupContentSelectArray = rows;
    // The default choice is the first row, matching the first mark being drawn on; an empty list
    // gives an empty map and zero-height content.
    m_popupContentSelectDic = rows.isEmpty() ? QVariantMap() : rows.first();
    // Marks and buttons from an earlier list are dropped so the selection handler only touches
    // this list's rows.
    m_selectMarks.clear();
    m_selectButtons.clear();

    static const QRegularExpression parentheses(QStringLiteral("[()]"));
    for (int i = 0; i < rows.size(); ++i) {
        const QString title = rows.at(i).value(QStringLiteral("title")).toString();
        auto* row = new ui::View(content);
        row->setObjectName(QStringLiteral("selectRow_%1").arg(i));
        row->setGeometry(0, kSelectRowHeight * i, kContentWidth, kSelectRowHeight);

        auto* mark = new QLabel(row);
        mark->setObjectName(QStringLiteral("selectMark_%1").arg(i));
        ui::setTag(mark, kSelectMarkTag);
        mark->setGeometry(22, 6, 17, 17);
        mark->setScaledContents(true);
        // Only row 0 starts highlighted.
        mark->setPixmap(ui::Images::named(i == 0 ? QStringLiteral("btn_01_on") : QStringLiteral("btn_01")));
        mark->setProperty("hcHighlighted", i == 0);

        auto* label = new QLabel(title, row);
        label->setObjectName(QStringLiteral("selectTitle_%1").arg(i));
        label->setGeometry(50, 0, kContentWidth - 50, kSelectRowHeight);
        label->setFont(ui::systemFont(16));
        label->setStyleSheet(QStringLiteral("QLabel { color: black; background: transparent; }"));

        auto* button = new QPushButton(row);
        button->setObjectName(QStringLiteral("selectButton_%1").arg(i));
        // The row index is kept as the button's tag; popupSelectArrayButtonAction() reads it back
        // to pick the row.
        ui::setTag(button, i);
        button->setGeometry(0, 0, kContentWidth, kSelectRowHeight);
        button->setFlat(true);
        button->setStyleSheet(QStringLiteral("QPushButton { background: transparent; border: none; }"));
        QString spoken = title;
        // Parentheses are removed from the spoken label only, so a title such as "A(B)" is read as
        // "AB" while the visible label keeps them.
        spoken.remove(parentheses);
        ui::Services::accessibility().setLabel(button,
                                               QStringLiteral("%1 을 선택하려면 두번클릭하세요").arg(spoken));
        connect(button, &QPushButton::clicked, this,
                [this, button] { popupSelectArrayButtonAction(button); });

        m_selectMarks.append(mark);
        m_selectButtons.append(button);
    }
    scroll->setWidget(content);
    return scroll;
}

void QVTBaseViewController::popupSelectArrayButtonAction(QPushButton* sender)
{
    if (!sender)
        return;
    const int index = ui::tag(sender);
    // Tags outside the current list are ignored, leaving the selection unchanged.
    if (index < 0 || index >= m_popupContentSelectArray.size())
        return;
    for (int i = 0; i < m_selectMarks.size(); ++i) {
        QLabel* mark = m_selectMarks.at(i);
        // Marks that have already been destroyed are skipped.
        if (!mark)
            continue;
        const bool on = i == index;
        mark->setPixmap(ui::Images::named(on ? QStringLiteral("btn_01_on") : QStringLiteral("btn_01")));
        mark->setProperty("hcHighlighted", on);
    }
    // The chosen row's map becomes the current selection that callers read after the popup closes.
    m_popupContentSelectDic = m_popupContentSelectArray.at(index);
}

QList<QPushButton*> QVTBaseViewController::selectRowButtons() const
{
    QList<QPushButton*> list;
    // Destroyed buttons come back as null entries, so positions still match row indexes.
    for (const QPointer<QPushButton>& b : m_selectButtons)
        list.append(b.data());
    return list;
}

// --- overlays ------------------------------------------------------------------------------------

void QVTBaseViewController::showInDimmedView(QWidget* view)
{
    DimmedView::showIn(window(), view);
}

void QVTBaseViewController::addDimmedViewToWindow()
{
    DimmedView::addToWindow(window());
}

void QVTBaseViewController::removeDimmedViewFromWindow()
{
    DimmedView::removeFromWindow(window());
}

void QVTBaseViewController::showView(QWidget* view, bool animated)
{
    if (!view)
        return;
    // The view is shown before it fades in, so the fade starts from whatever alpha it had.
    view->show();
    if (animated)
        ui::Animation(0.3).alpha(view, 1.0).start();
    else
        ui::setAlpha(view, 1.0);
}

void QVTBaseViewController::hideView(QWidget* view, bool animated)
{
    if (!view)
        return;
    if (!animated) {
        ui::setAlpha(view, 0.0);
        view->hide();
        return;
    }
    // The guard keeps the end-of-animation step from hiding a widget that was deleted during the
    // 0.3 s fade; the alpha stays at 0 either way.
    QPointer<QWidget> guard = view;
    ui::Animation(0.3).alpha(view, 0.0).start([guard] {
        if (guard)
            guard->hide();
    });
}

void QVTBaseViewController::setShowActivityIndicator(bool show)
{
    // Forwards this screen's window to the free function, which is not reference-counted: one hide
    // removes an indicator shown twice.
    hc::setShowActivityIndicator(window(), show);
}

QPixmap QVTBaseViewController::imageFromColor(const QColor& color)
{
    // A 1 × 1 pixmap filled with the colour, for use as a stretched solid image.
    QPixmap pixmap(1, 1);
    pixmap.fill(color);
    return pixmap;
}

// --- keyboard ------------------------------------------------------------------------------------

void QVTBaseViewController::observeEditing(QLineEdit* field)
{
    if (!field)
        return;
    // The role tells eventFilter() to report focus changes as text-field editing.
    field->setProperty(kEditingRole, 1);
    field->installEventFilter(this);
}

void QVTBaseViewController::observeEditing(QWidget* textView)
{
    // Line edits take the field overload so they get role 1 instead of role 2.
    if (auto* field = qobject_cast<QLineEdit*>(textView)) {
        observeEditing(field);
        return;
    }
    if (!textView)
        return;
    textView->setProperty(kEditingRole, 2);
    textView->installEventFilter(this);
}

bool QVTBaseViewController::eventFilter(QObject* watched, QEvent* event)
{
    // Only focus changes are looked at: FocusIn counts as beginning an edit, FocusOut as ending
    // one.
    if (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut) {
        const bool begin = event->type() == QEvent::FocusIn;
        const int role = watched->property(kEditingRole).toInt();
        // qobject_cast: a field being destroyed loses the focus as a plain QWidget.
        if (auto* field = qobject_cast<QLineEdit*>(watched); field && role == 1) {
            begin ? textFieldDidBeginEditing(field) : textFieldDidEndEditing(field);
        } else if (auto* textView = qobject_cast<QWidget*>(watched); textView && role == 2) {
            begin ? textViewDidBeginEditing(textView) : textViewDidEndEditing(textView);
        }
    }
    // The event is always passed on, so watching focus never swallows it.
    return ui::ViewController::eventFilter(watched, event);
}

void QVTBaseViewController::textFieldDidEndEditing(QLineEdit* field)
{
    Q_UNUSED(field);
    // Clearing this stops keyboardWasShown() from scrolling to a field that is no longer being
    // edited.
    m_textFieldForVisible = nullptr;
}

void QVTBaseViewController::textViewDidEndEditing(QWidget* textView)
{
    Q_UNUSED(textView);
    m_textViewForVisible = nullptr;
}

void QVTBaseViewController::keyboardWasShown(int startHeight)
{
    ScrollView* scroll = m_scrollViewForVisible;
    if (!scroll)
        return;
    // Only the bottom inset grows, by the keyboard height, so content can scroll clear of the
    // keyboard; a height of 260 leaves 260 pixels of extra room at the bottom.
    const QMargins insets(0, 0, 0, startHeight);
    scroll->setContentInset(insets);
    scroll->setScrollIndicatorInsets(insets);
    scroll->setKeyboardDismissMode(ScrollView::KeyboardDismissMode::OnDrag);
    // A text field being edited takes priority over a text view.
    QWidget* edited =
        m_textFieldForVisible ? static_cast<QWidget*>(m_textFieldForVisible) : m_textViewForVisible.data();
    QRect rect;
    QWidget* content = scroll->widget();
    // The rect is computed in the content widget's coordinates, and only for a widget inside that
    // content; otherwise an empty rect is passed.
    if (edited && content && content->isAncestorOf(edited))
        rect = QRect(edited->mapTo(content, QPoint(0, 0)), edited->size());
    scroll->scrollRectToVisible(rect, true);
}

void QVTBaseViewController::keyboardWillBeHidden()
{
    if (ScrollView* scroll = m_scrollViewForVisible) {
        // Undoes the insets set in keyboardWasShown().
        scroll->setContentInset(QMargins());
        scroll->setScrollIndicatorInsets(QMargins());
    }
}

// --- date sheet ----------------------------------------------------------------------------------

QVTMultiPickerView* QVTBaseViewController::openDatePickerWithDate(const QDate& date, const QDate& earliest,
                                                                  const std::optional<QDate>& latest,
                                                                  QObject* delegate)
{
    // Kept so touchSingleTapToClosePicker() can close the picker later.
    m_picker = QVTMultiPickerView::openDatePicker(window(), date, earliest, latest, delegate);
    return m_picker;
}

void QVTBaseViewController::touchSingleTapToClosePicker()
{
    if (m_picker)
        m_picker->closeView();
}

// --- leaving -------------------------------------------------------------------------------------

void QVTBaseViewController::exitApp(bool ask)
{
    // Without asking, the app logs out at once, without the session clearing done in leave().
    if (!ask) {
        if (AppDelegateInterface* delegate = appDelegate())
            delegate->logout();
        return;
    }
    QPointer<QVTBaseViewController> self = this;
    showAlertWithTitle(kAlertTitle, kExitQuestionText, {QStringLiteral("아니요"), QStringLiteral("예")})
        ->open([self](int index) {
            // Index 1 is the second button, "예"; any other choice, or a screen already destroyed,
            // does nothing.
            if (index != 1 || !self)
                return;
            auto leave = [] {
                Settings::setE2ESessionID(QString());
                if (AppDelegateInterface* delegate = appDelegate())
                    delegate->logout();
            };
            // The work code "05" request goes out only when reachability() returns 2; otherwise
            // the app leaves straight away.
            if (httpClient().reachability() == 2) {
                httpClient().sendASyncWithCode(
                    QStringLiteral("05"), std::nullopt, std::nullopt, self.data(),
                    [self, leave](const QString&, const std::optional<QVTOrderedDictionary>& dictionary,
                                  const std::optional<QString>& error) {
                        // The request showed this screen's indicator; it must not stay over the
                        // login screen.
                        if (self)
                            self->setShowActivityIndicator(false);
                        // The app leaves once the reply arrives with either a dictionary or an
                        // error; the work code returned is not looked at.
                        if (dictionary || error)
                            leave();
                    });
                return;
            }
            leave();
        });
}

void QVTBaseViewController::terminateApp()
{
    ui::AppControl& control = ui::Services::appControl();
    // Suspend, then block for 1.0, then exit with status 0, in that order.
    control.suspend();
    control.block(1.0);
    control.exit(0);
}

// --- trainee views -------------------------------------------------------------------------------

QWidget* QVTBaseViewController::makeStudentContentView(const QString& first, const QString& second)
{
    auto* view = new ui::View;
    view->setObjectName(QStringLiteral("studentContentView"));
    view->resize(kContentWidth, kContentHeight);
    // The two columns share a one-pixel edge so their borders touch: with a content width of 280,
    // each column is 130 wide, the left one spans 10 to 140 and the right one 139 to 269.
    const int columnWidth = kContentWidth / 2 - 10;
    const int left = 10;
    const int right = kContentWidth / 2 - 1;
    auto make = [view, columnWidth](const QString& name, const QString& text, int x, int y, int height,
                                    int fontSize) {
        auto* label = new QLabel(text, view);
        label->setObjectName(name);
        label->setGeometry(x, y, columnWidth, height);
        label->setAlignment(Qt::AlignCenter);
        label->setWordWrap(false);
        label->setFont(ui::systemFont(fontSize));
        label->setStyleSheet(QStringLiteral("QLabel { color: black; border: 1px solid grey; }"));
        return label;
    };
    make(QStringLiteral("studentHeading1"), QStringLiteral("1차출석"), left, 0, 40, 16);
    make(QStringLiteral("studentHeading2"), QStringLiteral("2차출석"), right, 0, 40, 16);
    // The value row starts at y 39, one pixel inside the 40-pixel heading, so heading and value
    // share a border line.
    make(QStringLiteral("studentValue1"), first, left, 39, 50, 22);
    make(QStringLiteral("studentValue2"), second, right, 39, 50, 22);
    return view;
}

QWidget* QVTBaseViewController::makeStudentLicenseView(const QString& text)
{
    auto* view = new ui::View;
    view->setObjectName(QStringLiteral("studentLicenseView"));
    view->resize(kContentWidth, kContentHeight);
    auto* browser = new QTextBrowser(view);
    browser->setObjectName(QStringLiteral("licenseText"));
    browser->setGeometry(0, 0, kContentWidth, kContentHeight);
    browser->setFrameShape(QFrame::NoFrame);
    browser->setStyleSheet(QStringLiteral("QTextBrowser { background: transparent; color: black; }"));
    browser->setFont(ui::systemFont(14));
    browser->setOpenExternalLinks(true);
    browser->setTextInteractionFlags(Qt::LinksAccessibleByMouse); // read-only, not selectable
    // Links detected: addresses become anchors; everything else stays plain text.
    static const QRegularExpression url(QStringLiteral(R"((https?://[^\s<>"]+))"));
    // The text is escaped first, so markup in it shows as plain text; after that the addresses are
    // wrapped as anchors and newlines become <br>.
    QString html = text.toHtmlEscaped();
    html.replace(url, QStringLiteral(R"(<a href="\1">\1</a>)"));
    html.replace(QLatin1Char('\n'), QStringLiteral("<br>"));
    browser->setHtml(html);
    return view;
}

// --- common reply step ---------------------------------------------------------------------------

void QVTBaseViewController::logReply(const QString& workCode, const QString& headerText,
                                     const QString& dataText, const ::QVTResponse_Header& header) const
{
    // The data of the work codes that carry a PIN, a certification number or a birth date never
    // shows, not even with the reply texts switched on.
    const bool full = logsReplyText() && !isSecretDataWorkCode(workCode);
    // Texts held back are logged only by length, so a 120-character data text appears as "(120
    // characters)"; the header fields below are always logged.
    auto shown = [full](const QString& text) {
        return full ? text : QStringLiteral("(%1 characters)").arg(text.size());
    };
    qCInfo(lcUi).noquote() << kReplyLogFrame;
    qCInfo(lcUi).noquote() << QStringLiteral("workCode = %1").arg(workCode);
    qCInfo(lcUi).noquote() << QStringLiteral("H = %1").arg(shown(headerText));
    qCInfo(lcUi).noquote() << QStringLiteral("업무구분 = %1").arg(header.workCode());
    qCInfo(lcUi).noquote() << QStringLiteral("응답코드 = %1").arg(header.responseCode());
    qCInfo(lcUi).noquote() << QStringLiteral("전송일자 = %1").arg(header.sendDateString());
    qCInfo(lcUi).noquote() << QStringLiteral("업데이트 = %1").arg(header.appUpgradeDescription());
    qCInfo(lcUi).noquote() << QStringLiteral("D = %1").arg(shown(dataText));
    qCInfo(lcUi).noquote() << kReplyLogFrame;
}

void QVTBaseViewController::responseAPI(const QString& workCode,
                                        const std::optional<QVTOrderedDictionary>& dictionary,
                                        const std::optional<QString>& error)
{
    // The indicator goes away for every reply, and the failure flag is reset before this reply can
    // set it again.
    setShowActivityIndicator(false);
    m_replyFailureShown = false;
    QPointer<QVTBaseViewController> self = this;

    // The second button, "안내", opens the emergency notice with the default code; the QPointer
    // keeps that from running on a destroyed screen.
    auto connectionAlert = [this, self] {
        showAlertWithTitle(kAlertTitle, kConnectionFailureText,
                           {QStringLiteral("닫기"), QStringLiteral("안내")})
            ->open([self](int index) {
                if (index == 1 && self)
                    self->openEmergencyNotice(kDefaultNoticeCode);
            });
    };
    // A reply whose header is missing, empty or unreadable.
    auto headerFailure = [&] {
        qCInfo(lcUi).noquote() << QStringLiteral("workCode = %1").arg(workCode);
        // For work code "00", header failures are only logged, with no alert.
        if (workCode == QStringLiteral("00"))
            return;
        if (workCode == QStringLiteral("06")) {
            // For work code "06", confirming the alert clears the E2E session ID and exits the app
            // with status 0.
            showAlertWithTitle(kAlertTitle, kEncryptionErrorText, {QStringLiteral("확인")})->open([](int) {
                Settings::setE2ESessionID(QString());
                ui::Services::appControl().exit(0);
            });
            return;
        }
        connectionAlert();
    };

    if (dictionary) {
        const QString headerText = screenReplyText(*dictionary, QStringLiteral("H")).value_or(QString());
        // A missing or empty H entry takes the header-failure path before any parsing.
        if (headerText.isEmpty()) {
            headerFailure();
            return;
        }
        ::QVTResponse_Header header;
        if (!header.initWithString(headerText)) {
            // Too few fields to be a reply header: the failure path, never a field read past it.
            headerFailure();
            return;
        }
        // The reply is logged only when its header parses.
        logReply(workCode, headerText, screenReplyText(*dictionary, QStringLiteral("D")).value_or(QString()),
                 header);
        const QString code = header.responseCode();
        static const QStringList passing = {QStringLiteral("00"), QStringLiteral("P3"), QStringLiteral("P4"),
                                            QStringLiteral("P5")};
        // Response codes 00, P3, P4 and P5 pass with no alert; any other code is shown with the
        // server's message and the code in brackets.
        if (passing.contains(code))
            return;
        showAlertWithTitle(kAlertTitle, QStringLiteral("%1\n[%2]").arg(header.responseMessage(), code),
                           {QStringLiteral("닫기"), QStringLiteral("확인")})
            ->open([self, code](int index) {
                // "확인" (index 1) opens the emergency notice for that response code.
                if (index == 1 && self)
                    self->openEmergencyNotice(code);
            });
        return;
    }

    // With no dictionary, work code "00" is dropped silently and the failure flag stays false.
    if (workCode == QStringLiteral("00"))
        return;
    // Setting the flag makes the next showReplyError() skip its alert, since this reply is already
    // alerted.
    m_replyFailureShown = true;
    // The no-WiFi error shows its own text with one button; every other failure gets the
    // connection alert.
    if (error && *error == kNoWiFiText) {
        showAlertWithTitle(kAlertTitle, *error, {QStringLiteral("확인")})->open();
        return;
    }
    connectionAlert();
}

QVTPopupView* QVTBaseViewController::showReplyError(const QString& error)
{
    // The flag is read and reset in one step, so it suppresses exactly one showReplyError(): after
    // a failed responseAPI() the first call returns null and the next one with a non-empty error
    // shows it.
    const bool shown = std::exchange(m_replyFailureShown, false);
    if (shown || error.isEmpty())
        return nullptr;
    QVTPopupView* popup = showAlertWithTitle(kAlertTitle, error, {QStringLiteral("확인")});
    popup->open();
    return popup;
}

QString QVTBaseViewController::noticePageURL()
{
    // The server IP from app info, then "/vemona", then the notice path from the hidden config.
    return QStringLiteral("http://%1/vemona").arg(appInfo().serverIP()) +
           HiddenConfig::current()->value(HiddenKey::NoticePagePath);
}

void QVTBaseViewController::openEmergencyNotice(const QString& code)
{
    if (AppDelegateInterface* delegate = appDelegate())
        delegate->showEmergencyNoticeView(code, noticePageURL(), false);
}

// --- secure keypad -------------------------------------------------------------------------------

void QVTBaseViewController::showNumKeyForViewMode(QWidget* field, QWidget* scrollView)
{
    Q_UNUSED(field);
    Q_UNUSED(scrollView);
    endEditing();
    // Any earlier keypad is removed first, so at most one secure keypad belongs to the screen at a
    // time.
    if (m_numPad) {
        ui::removeFromSuperview(m_numPad);
        m_numPad = nullptr;
    }
    auto* keypad = new ui::SecureKeypad;
    m_numPad = keypad;
    keypad->setFieldName(kPinFieldName, kPinLength);
    keypad->setConfirmCloses(true);
    keypad->setBezel(6);
    keypad->setEmptyKeyImage(ui::Images::named(QStringLiteral("ios_btn_num_empty.png")));
    // Each keypad signal is routed to its hook on this controller, so these handlers define what a
    // key press, confirm, re-arrange, close or toolbar click does.
    connect(keypad, &ui::SecureKeypad::customizeEmptyKey, this,
            [this](QPushButton* key) { onCustomizeEmptyButton(key); });
    connect(keypad, &ui::SecureKeypad::pressed, this,
            [this](const QByteArray& enc, const QString& encText, const QString& dummy, const QString& name) {
                onPressKeyveil(enc, encText, dummy, name);
            });
    connect(keypad, &ui::SecureKeypad::confirmed, this,
            [this](const QByteArray& enc, const QString& encText, const QString& dummy, const QString& name) {
                onConfirmKeyveil(enc, encText, dummy, name);
            });
    connect(keypad, &ui::SecureKeypad::reArranged, this, [this] { onReArrangeKeyveil(); });
    connect(keypad, &ui::SecureKeypad::closed, this, [this] { onCancel(); });
    connect(keypad, &ui::SecureKeypad::toolbarButtonClicked, this,
            [this](int type, QPushButton* button) { KeyveilToolbarButtonClick(type, button); });
    keypad->setToolbar(createKeyveilToolbarForNumRandom());
    keypad->showIn(view());
}

void QVTBaseViewController::hideNumKeyForViewMode(ScrollView* scrollView)
{
    if (m_numPad)
        m_numPad->close();
    if (scrollView) {
        scrollView->setContentInset(QMargins());
        scrollView->setScrollIndicatorInsets(QMargins());
    }
}

ui::KeypadToolbar* QVTBaseViewController::createKeyveilToolbarForNumRandom()
{
    auto* toolbar = new ui::KeypadToolbar;
    toolbar->setObjectName(QStringLiteral("keypadToolbar"));
    // The toolbar takes the width of the view when it is loaded and the screen width otherwise; it
    // sits at y 100 and is 44 high.
    toolbar->setGeometry(0, 100, isViewLoaded() ? view()->width() : ui::mainScreenBounds().width(), 44);
    // Previous and next sit on the left and confirm on the right.
    toolbar->addButton(kToolbarPrev, QStringLiteral("이전"), QColor(126, 116, 107), Qt::AlignLeft);
    toolbar->addButton(kToolbarNext, QStringLiteral("다음"), QColor(126, 116, 107), Qt::AlignLeft);
    toolbar->addButton(kToolbarConfirm, QStringLiteral("확인"), QColor(110, 46, 46), Qt::AlignRight);
    return toolbar;
}

QString QVTBaseViewController::keypadDigits(const QByteArray& encData, const QString& dummyText) const
{
    // Returns empty when there is no dummy text, no keypad, a failed decryption or text that is
    // not strict UTF-8.
    if (dummyText.isEmpty() || !m_numPad)
        return QString();
    std::optional<QByteArray> plain = m_numPad->decrypt(encData);
    if (!plain)
        return QString();
    const std::optional<QString> digits = decodeUtf8Strict(*plain);
    // The decrypted bytes are zeroed once decoded, so the plaintext does not stay in that buffer.
    plain->fill('\0');
    return digits.value_or(QString());
}

void QVTBaseViewController::writeKeypadDigits(QLineEdit* pinField, const QByteArray& encData,
                                              const QString& dummyText)
{
    // Does nothing without a PIN field or unless getFilter() returns true.
    if (!pinField || !getFilter())
        return;
    // Password echo is set before the digits are written, so they are never shown in the clear.
    pinField->setEchoMode(QLineEdit::Password);
    pinField->setText(keypadDigits(encData, dummyText));
}

// Empty here; the keypad's confirmed signal lands on this hook.
void QVTBaseViewController::onConfirmKeyveil(const QByteArray&, const QString&, const QString&,
                                             const QString&)
{
}
void QVTBaseViewController::onPrevKeyveil(const QByteArray&, const QString&, const QString&, const QString&)
{
}
void QVTBaseViewController::onNextKeyveil(const QByteArray&, const QString&, const QString&, const QString&)
{
}
void QVTBaseViewController::onPressKeyveil(const QByteArray&, const QString&, const QString&, const QString&)
{
}
void QVTBaseViewController::onCancelKeyveil(const QByteArray&, const QString&, const QString&, const QString&)
{
}
// Empty here; the keypad's toolbar clicks arrive with the button type and the button.
void QVTBaseViewController::KeyveilToolbarButtonClick(int, QPushButton*) {}

void QVTBaseViewController::onCustomizeEmptyButton(QPushButton* button)
{
    if (!button)
        return;
    // Gives the keypad's empty keys a flat dark fill with no border.
    button->setStyleSheet(QStringLiteral("QPushButton { background-color: rgb(80, 76, 72); border: none; }"));
}

void QVTBaseViewController::onCancel()
{
    // Only logs; the keypad's closed signal lands here.
    qCInfo(lcUi) << "secure keypad closed";
}

} // namespace hc
