/*
 * Runs the main screen. It lays out a native area for the helper, service-manager and student
 * roles, or a server web page for the other roles. It lets the user switch role through the
 * chooser and turns certain web links into pushed screens. Beacon tagging scans for one timer
 * period, asks the server (work code "14") which recipients the beacons belong to, and sends the
 * chosen beacon as a tag (work code "10"); NFC tagging reads one Mifare tag per session and sends
 * the same request with its identifier. tagReply then routes each tag reply to the start, end,
 * signature or open-visit step, and most callbacks hold a QPointer so they skip their screen work
 * once the screen is gone.
 */
#include "visit/QVTMainViewController.h"

#include "model/QVTAppInfo.h"
#include "model/QVTExtensions.h"
#include "model/QVTResponse_Header.h"
#include "model/RecordText.h"
#include "model/Settings.h"
#include "model/VisitRecords.h"
#include "net/QVTHTTPClient.h"
#include "platform/HiddenConfig.h"
#include "platform/Log.h"
#include "platform/Platform.h"
#include "platform/SerialQueue.h"
#include "platform/ui/AppControl.h"
#include "platform/ui/Fonts.h"
#include "platform/ui/Images.h"
#include "platform/ui/MainLoop.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Services.h"
#include "platform/ui/TimerService.h"
#include "platform/ui/View.h"
#include "platform/ui/Window.h"
#include "push/QVTPushInfo.h"
#include "ui/AppDelegateInterface.h"
#include "ui/QVTPopupView.h"
#include "ui/QVTScreenFactory.h"
#include "ui/QVTUserTypeChooser.h"
#include "ui/WebRequestFactory.h"
#include "visit/BeaconConfig.h"
#include "visit/BeaconLookupReply.h"
#include "visit/TraineeAttendance.h"

#include <QLabel>
#include <QPushButton>

namespace hc {

namespace {
// Path prefix that isServerPageURL accepts as a server page and that loadRolePage puts in front of
// each role page path.
const QString kServiceBase = QStringLiteral("/vemona");

// Every role read and write in this file goes through this one shared user object. A type stored
// by the chooser is therefore the one makeViewForUserType lays out.
QVTUserInfo& mainScreenUser()
{
    return QVTBaseViewController::appInfo().userInfo();
}

// Roles shown in the native container (tag buttons or QR attendance). Every other type, including
// recipient, agency manager and none, gets the web content area instead.
bool isNativeRole(int type)
{
    return type == QVTUserType_Helper || type == QVTUserType_ServiceManager || type == QVTUserType_Student;
}

// Creates a parented, named button with the 16-point system font. Callers set the geometry and
// connect the click.
QPushButton* makeMainBarButton(const QString& name, const QString& title, QWidget* parent)
{
    auto* button = new QPushButton(title, parent);
    button->setObjectName(name);
    button->setFont(ui::systemFont(16));
    return button;
}

// The button's title label shrinks its font until the text fits the button's width.
void shrinkToFit(QPushButton* button)
{
    // Leaves 10 pixels of slack: a 200-wide button gives room 190. The font loses one pixel per
    // pass and stops at 8 pixels, so long text is cut rather than shrunk away; the loop only runs
    // when the font has a pixel size above 8.
    QFont font = button->font();
    const int room = button->width() - 10;
    while (font.pixelSize() > 8 && QFontMetrics(font).horizontalAdvance(button->text()) > room)
        font.setPixelSize(font.pixelSize() - 1);
    button->setFont(font);
}

// Keeps the widget's x and sets its y to the anchor's y plus offset. With offset 0 the widget sits
// level with the anchor, even if the anchor is hidden.
void moveBelow(QWidget* widget, const QWidget* anchor, int offset)
{
    widget->move(widget->x(), anchor->y() + offset);
}
} // namespace

// The base gets no initial request and an empty string. The role page is loaded later by
// loadRolePage, once a role needs the web view.
QVTMainViewController::QVTMainViewController(QObject* parent)
    : QVTBaseWebViewController(std::nullopt, QString(), parent)
{
}

QVTMainViewController::~QVTMainViewController()
{
    // The session and the manager report on their own queues: they end before the screen does.
    nfcTagSession.reset();
    centralManager.reset();
}

// None shares the care worker's title. Any other unknown type gives an empty string, which
// makeViewForUserType takes as "leave the button text as it is".
QString QVTMainViewController::userTypeButtonTitle(int userType)
{
    switch (userType) {
    case QVTUserType_Helper:
    case QVTUserType_None:
        return QStringLiteral("사용자선택(요양요원)");
    case QVTUserType_Receiver:
        return QStringLiteral("사용자선택(수급자(보호자))");
    case QVTUserType_AgencyManager:
        return QStringLiteral("사용자선택(기관관리자)");
    case QVTUserType_ServiceManager:
        return QStringLiteral("사용자선택(서비스관리자)");
    case QVTUserType_Student:
        return QStringLiteral("사용자선택(교육생)");
    default:
        return QString();
    }
}

// Splits "a=1&title=X" into {a:1, title:X}. A part with no '=' becomes a key with an empty value,
// and "a=b=c" gives key "c" with value "b", because even pieces overwrite the key. An empty text
// yields one empty key; a repeated key keeps its last value.
QMap<QString, QString> QVTMainViewController::getSendingData(const QString& text)
{
    QMap<QString, QString> entries;
    for (const QString& part : text.split(QLatin1Char('&'))) {
        const QStringList pieces = part.split(QLatin1Char('='));
        QString key;
        QString value;
        for (int i = 0; i < pieces.size(); ++i) {
            if (i % 2 == 0)
                key = pieces.at(i);
            else
                value = pieces.at(i);
        }
        entries.insert(key, value);
    }
    return entries;
}

bool QVTMainViewController::isServerPageURL(const QUrl& url)
{
    // The server address is always read as http, so an https page never counts as a server page.
    const QUrl server(QStringLiteral("http://") + appInfo().serverIP());
    if (!url.isValid() || !server.isValid() || server.host().isEmpty())
        return false;
    if (url.scheme().compare(server.scheme(), Qt::CaseInsensitive) != 0)
        return false;
    if (url.host().compare(server.host(), Qt::CaseInsensitive) != 0 || url.port(80) != server.port(80))
        return false;
    // The normalised path, so that "/vemona/../x" is not taken for a page under the base.
    const QString path = url.adjusted(QUrl::NormalizePathSegments).path();
    // Accepts "/vemona" itself or anything under "/vemona/"; "/vemonax" is rejected.
    return path == kServiceBase || path.startsWith(kServiceBase + QLatin1Char('/'));
}

// --- lifecycle -----------------------------------------------------------------------------------

void QVTMainViewController::viewDidLoad()
{
    // The base builds the title bar, title label and web area first; the lookups below depend on
    // them.
    QVTBaseWebViewController::viewDidLoad();
    QWidget* root = view();
    const QRect screen = ui::mainScreenBounds();
    if (lbTitle())
        lbTitle()->setText(kDefaultTitle);

    // Without a title bar there is no menu button and no title image. Later code checks ivTitle()
    // before using it.
    if (auto* bar = root->findChild<ui::View*>(QStringLiteral("titleBar"))) {
        auto* ivTitle = new QLabel(bar);
        ivTitle->setObjectName(QStringLiteral("ivTitle"));
        ivTitle->setGeometry(8, 7, 30, 30);
        ivTitle->setScaledContents(true);
        setIvTitle(ivTitle);
        m_btnMenu = makeMainBarButton(QStringLiteral("btnMenu"), QStringLiteral("메뉴"), bar);
        // Puts the menu button 4 pixels in from the right edge of the screen.
        m_btnMenu->setGeometry(screen.width() - 54, 4, 50, 36);
        connect(m_btnMenu, &QPushButton::clicked, this, [this] { menuButtonAction(); });
    }

    // At first the scroll view fills everything below the title bar. layoutBottom later shortens
    // it to make room for the bottom bar.
    m_scrollView = new ScrollView(root);
    m_scrollView->setObjectName(QStringLiteral("scrollView"));
    m_scrollView->setFrameShape(QFrame::NoFrame);
    m_scrollView->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scrollView->setGeometry(0, kTitleBarHeight, screen.width(), screen.height() - kTitleBarHeight);
    // The container starts with no parent; setWidget hands it to the scroll area.
    m_containerView = new ui::View;
    m_containerView->setObjectName(QStringLiteral("containerView"));
    m_containerView->resize(m_scrollView->size());
    m_scrollView->setWidget(m_containerView);
    m_ivContainerbg = new QLabel(m_containerView);
    m_ivContainerbg->setObjectName(QStringLiteral("ivContainerbg"));
    m_ivContainerbg->setScaledContents(true);
    ui::setFillsParent(m_ivContainerbg);
    m_ivContainerbg->setGeometry(m_containerView->rect());

    // Both guide views are built without a parent and later moved into the container. At x 20 with
    // width screen-40 they leave 20-pixel margins, until layoutBottom widens the tag guide.
    m_tagGuideView = new ui::View;
    m_tagGuideView->setObjectName(QStringLiteral("tagGuideView"));
    m_tagGuideView->resize(screen.width() - 40, kTagGuideHeight);
    auto* tagGuide = new QLabel(QStringLiteral("태그 버튼을 누른 뒤 수급자의 태그에 휴대폰을 가까이 대세요."),
                                m_tagGuideView);
    tagGuide->setObjectName(QStringLiteral("tagGuideText"));
    tagGuide->setWordWrap(true);
    tagGuide->setAlignment(Qt::AlignCenter);
    ui::setFillsParent(tagGuide);
    m_studentGuideView = new ui::View;
    m_studentGuideView->setObjectName(QStringLiteral("studentGuideView"));
    m_studentGuideView->resize(screen.width() - 40, kStudentGuideHeight);
    auto* studentGuide =
        new QLabel(QStringLiteral("QR 출석 버튼을 눌러 교육장의 QR 코드를 읽으세요."), m_studentGuideView);
    studentGuide->setObjectName(QStringLiteral("studentGuideText"));
    studentGuide->setWordWrap(true);
    studentGuide->setAlignment(Qt::AlignCenter);
    ui::setFillsParent(studentGuide);
    m_tagGuideView->setParent(m_containerView);
    m_studentGuideView->setParent(m_containerView);
    m_tagGuideView->move(20, 0);
    m_studentGuideView->move(20, 0);

    m_bottomView = new ui::View(root);
    m_bottomView->setObjectName(QStringLiteral("bottomView"));
    m_bottomView->setBackgroundColor(QColor(245, 242, 238));
    // Two buttons of width half with a 10-pixel gap. On a 360-wide screen, half is 160, so the
    // buttons span 15–175 and 185–345, leaving a 15-pixel right margin.
    const int half = (screen.width() - 40) / 2;
    m_btnAutoTag = makeMainBarButton(QStringLiteral("btnAutoTag"), QStringLiteral("비콘 태그"), m_bottomView);
    m_btnAutoTag->setGeometry(15, 12, half, 60);
    connect(m_btnAutoTag, &QPushButton::clicked, this, [this] { autoTagButtonAction(); });
    m_btnNFCTag = makeMainBarButton(QStringLiteral("btnNFCTag"), QStringLiteral("NFC 태그"), m_bottomView);
    m_btnNFCTag->setGeometry(25 + half, 12, half, 60);
    connect(m_btnNFCTag, &QPushButton::clicked, this, [this] { nfcTagButtonAction(); });
    m_btnQR = makeMainBarButton(QStringLiteral("btnQR"), QStringLiteral("QR 출석"), m_bottomView);
    // The QR button shares the tag buttons' row. layoutBottom shows either the tag pair or the QR
    // button, never both.
    m_btnQR->setGeometry(15, 12, screen.width() - 30, 40);
    connect(m_btnQR, &QPushButton::clicked, this, [this] { qrButtonAction(); });
    m_btnExit = makeMainBarButton(QStringLiteral("btnExit"), QStringLiteral("종료"), m_bottomView);
    m_btnExit->setGeometry(15, 87, screen.width() - 30, 45);
    connect(m_btnExit, &QPushButton::clicked, this, [this] { exitButtonAction(); });
    // Starts with the care worker's title. makeViewForUserType replaces it for the stored role.
    m_btnSelectUserType = makeMainBarButton(QStringLiteral("btnSelectUserType"),
                                            userTypeButtonTitle(QVTUserType_Helper), m_bottomView);
    m_btnSelectUserType->setGeometry(15, 147, screen.width() - 30, 45);
    connect(m_btnSelectUserType, &QPushButton::clicked, this, [this] { selectUserTypeButtonAction(); });

    // The student guide and the QR button stay hidden until a student layout shows them.
    m_studentGuideView->hide();
    m_btnQR->hide();

    // A chosen row leads to chooseUserTypeButtonAction; a cancel only removes the dimmed layer.
    m_chooser = new QVTUserTypeChooser(this, QString());
    connect(m_chooser, &QVTUserTypeChooser::rowChosen, this,
            [this](int userType) { chooseUserTypeButtonAction(userType); });
    connect(m_chooser, &QVTUserTypeChooser::cancelled, this, [this] { chooseUserTypeCancelButtonAction(); });

    if (AppDelegateInterface* delegate = appDelegate()) {
        // The Bluetooth manager exists only when the delegate supplies a factory. Its state
        // reports arrive on m_bluetoothQueue and reach centralManagerDidUpdateState.
        if (const std::shared_ptr<BleCentralFactory> factory = delegate->bleCentralFactory()) {
            m_bluetoothQueue = std::make_shared<SerialQueue>(QStringLiteral("main screen Bluetooth state"));
            centralManager = factory->create(*this, m_bluetoothQueue);
        }
    }
    // qrButtonAction and checkStudentSendDayInfo forward to this object and do nothing before it
    // exists.
    m_traineeAttendance = new TraineeAttendance(*this);
    redraw();
}

void QVTMainViewController::viewDidAppear(bool animated)
{
    QVTBaseWebViewController::viewDidAppear(animated);
    AppDelegateInterface* delegate = appDelegate();
    // Push routing happens only when the delegate holds both push data and a push message.
    if (!delegate || delegate->sPushData().isEmpty() || delegate->sPushMessage().isEmpty())
        return;
    QVTPushInfo push;
    push.initWithString(delegate->sPushData());
    // For program "006", the notice list opens through the left menu after kPushHandOffDelay. The
    // delegate and menu are looked up again when the delay ends, not now.
    if (push.program_id == QLatin1String("006")) {
        ui::MainLoop::after(
            kPushHandOffDelay,
            [] {
                AppDelegateInterface* d = appDelegate();
                if (auto* menu = dynamic_cast<LeftMenuRole*>(d ? d->leftMenuViewController() : nullptr))
                    menu->moveNoticeList();
            },
            this);
    }
    // All three push fields are cleared whatever the program id, so the next appearance does not
    // route the same push again.
    const QString empty(QLatin1String(""));
    delegate->setSPushMsgID(empty);
    delegate->setSPushData(empty);
    delegate->setSPushMessage(empty);
}

void QVTMainViewController::redraw()
{
    // Does nothing before the view exists, so calling it early does not build the view.
    if (!isViewLoaded())
        return;
    view()->updateGeometry();
    view()->update();
}

bool QVTMainViewController::isWebViewShown() const
{
    return contentArea() && !contentArea()->isHidden();
}

// --- layout --------------------------------------------------------------------------------------

void QVTMainViewController::makeViewForUserType()
{
    // Asking for the view builds it through viewDidLoad on first use, so every member used below
    // exists.
    view(); // built on first use
    const int type = mainScreenUser().selectUserType();
    // The type being laid out is also recorded as the last selected type.
    mainScreenUser().setLastSelectUserType(type);
    // Both areas are hidden first; exactly one of them is shown again below, by role.
    m_containerView->hide();
    if (contentArea())
        contentArea()->hide();

    if (lbTitle())
        lbTitle()->setText(type == QVTUserType_Receiver ? kRecipientTitle : kDefaultTitle);
    if (isNativeRole(type)) {
        m_containerView->show();
    } else if (contentArea()) {
        contentArea()->show();
        contentArea()->raise();
    }

    const QString buttonTitle = userTypeButtonTitle(type);
    // An empty title (unknown type) keeps the old text. The font is reset to 16 first so a shrink
    // done for "none" does not carry over to other roles.
    if (!buttonTitle.isEmpty()) {
        m_btnSelectUserType->setFont(ui::systemFont(16));
        m_btnSelectUserType->setText(buttonTitle);
        if (type == QVTUserType_None)
            shrinkToFit(m_btnSelectUserType);
    }

    // The number of permitted roles decides whether the role-switch button and the taller bottom
    // layouts appear.
    layoutBottom(mainScreenUser().countPermission(), type);

    if (contentArea()) {
        // The web area takes the scroll view's geometry after layoutBottom has shortened it, so
        // web and native content occupy the same space.
        contentArea()->setGeometry(m_scrollView->geometry());
        if (webView())
            webView()->widget()->setGeometry(contentArea()->rect());
    }
    redraw();
    m_containerView->resize(m_scrollView->viewport()->size());

    // Only web roles load a server page. Leaving a native role also has the delegate re-check the
    // user and stop beacon processing.
    if (!isNativeRole(type)) {
        loadRolePage(type);
        if (AppDelegateInterface* delegate = appDelegate()) {
            delegate->testUserCheck();
            delegate->stopProcessBeacon();
        }
    }

    if (ivTitle()) {
        // The care worker gets the "_01" title and background images and every other role "_02".
        // The hcImageName property keeps the name that was set.
        ivTitle()->setPixmap(ui::Images::named(type == QVTUserType_Helper ? QStringLiteral("ios_top_01")
                                                                          : QStringLiteral("ios_top_02")));
        ivTitle()->setProperty("hcImageName", type == QVTUserType_Helper ? "ios_top_01" : "ios_top_02");
        const char* background = type == QVTUserType_Helper ? "ios_signbg_01" : "ios_signbg_02";
        m_ivContainerbg->setPixmap(ui::Images::named(QString::fromLatin1(background)));
        m_ivContainerbg->setProperty("hcImageName", background);
    }

    if (type == QVTUserType_Student)
        checkStudentSendDayInfo();
}

void QVTMainViewController::layoutBottom(int roles, int type)
{
    // Bottom-bar heights: with one role 186 (tagging), 192 (student) or 138 (other); with two or
    // more roles 246, 291 or 192.
    const int viewHeight = view()->height();
    const bool several = roles >= 2;
    const bool tagging = type == QVTUserType_Helper || type == QVTUserType_ServiceManager;
    const bool trainee = type == QVTUserType_Student;

    int bottomHeight = 0;
    if (!several)
        bottomHeight = tagging ? 186 : trainee ? 192 : 138;
    else
        bottomHeight = tagging ? 246 : trainee ? 291 : 192;

    const int scrollTop = m_scrollView->y();
    // The scroll view ends where the bottom bar begins. For example, with view height 800, scroll
    // top 44 and a single tagging role, the height is 800−186−44 = 570, and the bar starts at y
    // 614 and fills up to 800.
    m_scrollView->setGeometry(m_scrollView->x(), scrollTop, m_scrollView->width(),
                              viewHeight - bottomHeight - scrollTop);
    m_bottomView->setGeometry(0, m_scrollView->geometry().bottom() + 1, view()->width(), bottomHeight);
    m_containerView->resize(m_scrollView->width(), m_scrollView->height());

    m_btnSelectUserType->setVisible(several);
    m_btnAutoTag->setVisible(tagging);
    m_btnNFCTag->setVisible(tagging);
    m_btnQR->setVisible(trainee);
    m_studentGuideView->setVisible(trainee);

    // The centred offset comes from the tag guide's height, but the student guide is centred with
    // it as well.
    const int scrollHeight = m_scrollView->height();
    const int centred = (scrollHeight - m_tagGuideView->height()) / 2;
    auto guideAtBottom = [&] {
        m_tagGuideView->setGeometry(0, scrollHeight - m_tagGuideView->height(), m_scrollView->width(),
                                    m_tagGuideView->height());
    };
    auto guideCentred = [&] { m_tagGuideView->move(m_tagGuideView->x(), centred); };
    auto traineeGuideCentred = [&] { m_studentGuideView->move(m_studentGuideView->x(), centred); };

    if (tagging) {
        // In tagging layouts the tag guide spans the full scroll width at its bottom. Exit goes to
        // y 12+75 = 87 and the role button to 147, matching their initial places.
        guideAtBottom();
        m_tagGuideView->show();
        if (several)
            traineeGuideCentred();
        moveBelow(m_btnExit, m_btnAutoTag, 75);
        if (several)
            moveBelow(m_btnSelectUserType, m_btnAutoTag, 135);
    } else if (trainee) {
        // With several roles, exit sits 99 below the QR row (y 111) and the role button 153 below
        // (y 165). With one role, exit is placed from the hidden tag button's y, at 66.
        traineeGuideCentred();
        if (several) {
            guideCentred();
            m_tagGuideView->hide();
            moveBelow(m_btnExit, m_btnQR, 99);
            moveBelow(m_btnSelectUserType, m_btnQR, 153);
        } else {
            m_tagGuideView->hide();
            moveBelow(m_btnExit, m_btnAutoTag, 54);
        }
    } else {
        // For web roles the tag buttons are hidden. Exit takes their row (y 12) and the role
        // button sits 54 below it.
        guideCentred();
        m_tagGuideView->show();
        moveBelow(m_btnExit, m_btnAutoTag, 0);
        if (several) {
            traineeGuideCentred();
            moveBelow(m_btnSelectUserType, m_btnAutoTag, 54);
        }
    }
}

void QVTMainViewController::loadRolePage(int type)
{
    HiddenKey pathKey;
    QString workCode;
    QString data;
    if (type == QVTUserType_AgencyManager) {
        const std::optional<QVTAgency> agency = mainScreenUser().selectAgencyInfo();
        // The one-shot page value is used once and reset to "0" before the agency check. A missing
        // agency therefore also consumes it.
        const QString page =
            m_sAgencyManager_LoadPage.isEmpty() ? QStringLiteral("0") : m_sAgencyManager_LoadPage;
        m_sAgencyManager_LoadPage = QStringLiteral("0");
        if (!agency) {
            qCInfo(lcVisit).noquote() << QStringLiteral("agency manager page: no agency chosen");
            return;
        }
        pathKey = HiddenKey::AgencyManagerPagePath;
        workCode = QStringLiteral("81");
        // Sent as "codeEnc^code^name^page^", with work code "81".
        data = QStringLiteral("%1^%2^%3^%4^").arg(agency->codeEnc(), agency->code(), agency->name(), page);
    } else if (type == QVTUserType_Receiver) {
        const std::optional<QVTReciver> recipient = mainScreenUser().selectReciverInfo();
        if (!recipient) {
            qCInfo(lcVisit).noquote() << QStringLiteral("recipient page: no recipient chosen");
            return;
        }
        pathKey = HiddenKey::RecipientPagePath;
        workCode = QStringLiteral("87");
        // Sent as "allowNumEnc^allowNum^num^", with work code "87". Any other type loads nothing.
        data = QStringLiteral("%1^%2^%3^")
                   .arg(recipient->allowNumEnc(), recipient->allowNum(), recipient->num());
    } else {
        return;
    }
    if (!webView())
        return;
    const int kind = httpClient().reachability();
    // Only reachability 2 loads the page. A value of 1 shows the Wi-Fi text and any other value
    // the mobile-data text; the page is not retried.
    if (kind != 2) {
        showAlertWithTitle(kAlertTitle, kind == 1 ? kWiFiInUseText : kMobileDataText,
                           {QStringLiteral("확인")})
            ->open();
        return;
    }
    // The page address is the server base plus the path kept in the hidden configuration under the
    // role's key.
    const QString url = QStringLiteral("http://%1/vemona").arg(appInfo().serverIP()) +
                        HiddenConfig::current()->value(pathKey);
    webView()->load(makeWebRequestWithURL(url, httpClient().getURLBodyStringWithWorkCode(workCode, data)));
}

// --- chooser -------------------------------------------------------------------------------------

void QVTMainViewController::selectUserTypeButtonAction()
{
    // When the chooser cannot place its rows, nothing is shown.
    if (!m_chooser->placeRows(mainScreenUser()))
        return;
    m_chooser->show();
}

void QVTMainViewController::chooseUserTypeButtonAction(int userType)
{
    // The dimmed layer goes first. The previous type is read before the new one is stored, so the
    // pickers still receive the role the user is leaving.
    removeDimmedViewFromWindow();
    const int previous = mainScreenUser().selectUserType();
    mainScreenUser().setSelectUserType(userType);
    if (AppDelegateInterface* delegate = appDelegate())
        delegate->testUserCheck();
    QPointer<QVTMainViewController> self(this);
    // The pickers call this later; it lays out only if the screen still exists.
    auto layOut = [self] {
        if (self)
            self->makeViewForUserType();
    };
    // Agency managers and recipients must pick an agency or recipient before the layout runs.
    // Other types are laid out at once.
    if (userType == QVTUserType_AgencyManager) {
        m_chooser->pickAgency(previous, layOut);
        return;
    }
    if (userType == QVTUserType_Receiver) {
        m_chooser->pickRecipient(previous, layOut);
        return;
    }
    makeViewForUserType();
}

void QVTMainViewController::chooseUserTypeCancelButtonAction()
{
    removeDimmedViewFromWindow();
}

// --- buttons -------------------------------------------------------------------------------------

void QVTMainViewController::menuButtonAction()
{
    if (AppDelegateInterface* delegate = appDelegate())
        delegate->leftMenuToggle(true);
}

void QVTMainViewController::exitButtonAction()
{
    exitApp(true);
}

void QVTMainViewController::qrButtonAction()
{
    if (m_traineeAttendance)
        m_traineeAttendance->selectQRButtonAction();
}

void QVTMainViewController::checkStudentSendDayInfo()
{
    if (m_traineeAttendance)
        m_traineeAttendance->checkStudentSendDayInfo();
}

// --- web bridge ----------------------------------------------------------------------------------

QString QVTMainViewController::agencyCodes() const
{
    // Returns "codeEnc^code^" for the chosen agency, or "^^" when none is chosen, so the field
    // count stays the same.
    const std::optional<QVTAgency> agency = mainScreenUser().selectAgencyInfo();
    return agency ? QStringLiteral("%1^%2^").arg(agency->codeEnc(), agency->code()) : QStringLiteral("^^");
}

void QVTMainViewController::openLinkNatively(const QUrl& url, const QString& workCode, const QString& data,
                                             const QString& title)
{
    ui::WebRequest request;
    // Server pages get the app's request body built from the work code and data. Links to other
    // hosts are opened as a plain GET, so that body never goes to another host.
    if (isServerPageURL(url)) {
        request = makeWebRequestWithURL(url.toString(QUrl::FullyEncoded),
                                        httpClient().getURLBodyStringWithWorkCode(workCode, data));
        request.url = url;
    } else {
        qCInfo(lcVisit).noquote() << QStringLiteral("link off the server: opened without the app's body");
        request.url = url;
        request.method = "GET";
    }
    ui::NavigationController* nav = navigationController();
    // Nothing opens without a navigation stack, the factory's web screen maker, or a screen from
    // it.
    if (!nav || !QVTScreenFactory::shared().agencySupportWeb)
        return;
    if (ui::ViewController* screen = QVTScreenFactory::shared().agencySupportWeb(request, title))
        nav->pushViewController(screen, true);
}

bool QVTMainViewController::shouldStartLoad(const QUrl& url, ui::NavigationType type)
{
    // A veto from the base wins before any link handling here.
    if (!QVTBaseWebViewController::shouldStartLoad(url, type))
        return false;
    const QString text = urlText(url);
    if (text == QLatin1String("about:blank"))
        return true;
    // Each link's text comes from the hidden configuration; a URL containing it opens natively
    // with that work code and title.
    const auto hidden = HiddenConfig::current();
    const struct
    {
        HiddenKey key;
        const char* workCode;
        bool contract;
        QString title;
    } links[] = {
        {HiddenKey::ContractStatusLinkText, "82", true, kContractStatusTitle},
        {HiddenKey::TagApplicationLinkText, "83", false, kTagApplicationTitle},
        {HiddenKey::EvaluationDateLinkText, "83", false, kEvaluationDateTitle},
    };
    for (const auto& link : links) {
        const QString linkText = hidden->value(link.key);
        // An empty link text is skipped, because every string contains the empty string and would
        // otherwise match.
        if (linkText.isEmpty() || !text.contains(linkText))
            continue;
        // The contract link sends e.g. "E^C^1^1^^" for agency codes E and C; the others send
        // "E^C^^". The first match wins, and the web view does not load it.
        const QString data =
            link.contract ? agencyCodes() + QStringLiteral("1^1^^") : agencyCodes() + QStringLiteral("^");
        openLinkNatively(url, QString::fromLatin1(link.workCode), data, link.title);
        return false;
    }
    // Any URL whose text contains "title" anywhere is stopped in the web view. An undecodable one
    // opens nothing.
    if (text.contains(QLatin1String("title"))) {
        const std::optional<QString> decoded = QVTExtensions::urlDecodedString(text);
        if (!decoded) {
            qCInfo(lcVisit).noquote() << QStringLiteral("title link: not a valid escaped URL");
            return false;
        }
        const QStringList parts = decoded->split(QLatin1Char('?'));
        // The title comes from the query after the first '?', and the whole decoded text is the
        // target. With no '?', nothing opens but the load is still stopped.
        if (parts.size() >= 2) {
            const QMap<QString, QString> query = getSendingData(parts.at(1));
            const QUrl target = QUrl(*decoded, QUrl::TolerantMode);
            openLinkNatively(target, QString(), agencyCodes() + QStringLiteral("^"),
                             query.value(QStringLiteral("title")));
        }
        return false;
    }
    return true;
}

// --- tagging: beacon ---------------------------------------------------------------------------

namespace {
// The header text, the parsed header and the data text of a reply, with all three left empty when
// absent.
struct ReplyParts
{
    QString headerText;
    QVTResponse_Header header;
    QString data;
};

ReplyParts replyParts(const std::optional<QVTOrderedDictionary>& dictionary)
{
    ReplyParts parts;
    // A missing dictionary gives empty parts. The header is parsed only when "H" has text, and
    // otherwise stays default-built.
    if (!dictionary)
        return parts;
    if (const std::optional<QVariant> h = replyValue(*dictionary, QStringLiteral("H")))
        parts.headerText = h->toString();
    if (const std::optional<QVariant> d = replyValue(*dictionary, QStringLiteral("D")))
        parts.data = d->toString();
    if (!parts.headerText.isEmpty())
        parts.header.initWithString(parts.headerText);
    return parts;
}
} // namespace

QString QVTMainViewController::workWord() const
{
    // Service managers see "업무", everyone else "서비스". The word fills the open-visit and
    // closed-visit texts.
    return mainScreenUser().selectUserType() == QVTUserType_ServiceManager ? QStringLiteral("업무")
                                                                           : QStringLiteral("서비스");
}

void QVTMainViewController::showPlainAlert(const QString& message)
{
    showAlertWithTitle(kAlertTitle, message, {QStringLiteral("확인")})->open();
}

void QVTMainViewController::autoTagButtonAction()
{
    AppDelegateInterface* delegate = appDelegate();
    if (!delegate)
        return;
    // Restarts from scratch: location on, spinner on, proximity reset to 0 and a new beacon scan.
    // After kScanSeconds the timer calls handleTimer, which ends this scan.
    delegate->startProcessLocation();
    setShowActivityIndicator(true);
    delegate->setBeaconProximity(0);
    delegate->startPBeacon();
    QPointer<QVTMainViewController> self(this);
    m_scanTimer = ui::Services::timers().startRepeating(kScanSeconds, [self] {
        if (self)
            self->handleTimer();
    });
}

void QVTMainViewController::handleTimer()
{
    AppDelegateInterface* delegate = appDelegate();
    if (!delegate)
        return;
    // The scan stops before the result is read, so the beacon data is fixed for this round.
    delegate->stopPBeacon();
    if (m_scanTimer) {
        m_scanTimer->stop();
        // Not destroyed inside its own tick.
        ui::MainLoop::next([timer = std::shared_ptr<ui::RepeatingTimer>(std::move(m_scanTimer))] {});
    }
    const std::optional<QString> ids = delegate->sBeaconData();
    // Every scan that accepted a beacon goes on to the lookup, whatever the length of its ID.
    if (ids && !ids->isEmpty())
        delegate->setBeaconProximity(2);

    QPointer<QVTMainViewController> self(this);
    // With location denied, neither the lookup nor the retry happens. Either button hides the
    // spinner, and "확인" (index 1) opens the app's settings.
    if (Platform::locationAuthorization()->authorizationStatus() == LocationAuthorizationStatus::Denied) {
        showAlertWithTitle(kAlertTitle, kLocationOffText, {QStringLiteral("취소"), QStringLiteral("확인")})
            ->open([self](int index) {
                if (!self)
                    return;
                self->setShowActivityIndicator(false);
                if (index == 1)
                    ui::Services::appControl().openUrl(QUrl(kAppSettingsURL));
            });
        return;
    }
    if (delegate->beaconProximity() == 2) {
        const BeaconConfig::LoadResult config =
            BeaconConfig::load(*Platform::settings(), *Platform::secureStore());
        // The UUID comes from the stored beacon configuration, or from the defaults when none
        // loads.
        const QString uuid = (config.config ? *config.config : BeaconConfig::defaults()).uuid();
        // Sends "uuid^ids|^" with work code "14"; the reply goes through responseAPI and then
        // lookupReply.
        sendRequest(QStringLiteral("14"), QStringLiteral("%1^%2|^").arg(uuid, ids.value_or(QString())),
                    std::nullopt,
                    [self](const QString& workCode, const std::optional<QVTOrderedDictionary>& dictionary,
                           const std::optional<QString>& error) {
                        if (!self)
                            return;
                        self->responseAPI(workCode, dictionary, error);
                        self->lookupReply(dictionary, error);
                    });
        return;
    }
    // "재시도" (index 1) runs the whole scan again; "취소" only hides the spinner.
    showAlertWithTitle(kAlertTitle, kNoBeaconText, {QStringLiteral("취소"), QStringLiteral("재시도")})
        ->open([self](int index) {
            if (!self)
                return;
            if (index == 1)
                self->autoTagButtonAction();
            else
                self->setShowActivityIndicator(false);
        });
}

void QVTMainViewController::lookupReply(const std::optional<QVTOrderedDictionary>& dictionary,
                                        const std::optional<QString>& error)
{
    // A failed request shows its error, if it has one. A reply without a header, with a code other
    // than "00", or with empty data stops silently.
    if (!dictionary) {
        if (error)
            showReplyError(*error);
        return;
    }
    const ReplyParts parts = replyParts(dictionary);
    if (parts.headerText.isEmpty() || parts.header.responseCode() != QLatin1String("00") ||
        parts.data.isEmpty())
        return;
    const BeaconLookupReply reply = BeaconLookupReply::parse(parts.data);
    // The key from the reply is stored even when no rows follow.
    m_BeaconEncKey = reply.key;
    if (reply.rows.isEmpty()) {
        // Nothing usable came back: the user learns it instead of a silent stop.
        qCInfo(lcVisit).noquote() << QStringLiteral("beacon lookup: no recipient row");
        showPlainAlert(kNothingFoundText);
        return;
    }
    // A single row goes straight to pairing; two or more rows are offered in a choice list.
    if (reply.rows.size() < 2) {
        startBluetoothPairing(reply.rows.first());
        return;
    }
    chooseRecipient(reply.rows);
}

void QVTMainViewController::chooseRecipient(const QList<QVTReciver_Beacon>& rows)
{
    // Each entry keeps its row index, so the choice maps back to the exact row.
    const QList<BeaconChoiceEntry> entries = beaconChoiceEntries(rows);
    QList<QVariantMap> list;
    for (const BeaconChoiceEntry& entry : entries) {
        list.append({{QStringLiteral("code"), entry.code},
                     {QStringLiteral("title"), entry.title},
                     {QStringLiteral("row"), entry.row}});
    }
    QWidget* content = makeSelectContentView(list);
    if (AppDelegateInterface* delegate = appDelegate())
        delegate->textToSpeech(kChoiceSpeech);
    QPointer<QVTMainViewController> self(this);
    // The rows are copied into the callback, so the list still exists when the popup closes. Only
    // "확인" (index 1) acts.
    showAlertWithTitle(kChoiceTitle, kChoiceText, {QStringLiteral("취소"), QStringLiteral("확인")}, content)
        ->open([self, rows](int index) {
            if (!self || index != 1)
                return;
            // The row of the entry chosen (not the first row sharing its allowNum).
            const int row = self->popupContentSelectDic().value(QStringLiteral("row"), -1).toInt();
            if (row < 0 || row >= rows.size())
                return;
            const QVTReciver_Beacon& chosen = rows.at(row);
            // Rows with no schedule or no assignment are refused, and only the battery warning
            // follows. Any other row is paired.
            if (chosen.name() == kBeaconNoSchedule || chosen.name() == kBeaconUnassigned)
                self->refusedBeacon(chosen);
            else
                self->startBluetoothPairing(chosen);
        });
}

void QVTMainViewController::refusedBeacon(const QVTReciver_Beacon& row)
{
    // The title and text follow the refusal kind. Once the popup closes, the battery warning for
    // that beacon may follow.
    const bool noSchedule = row.name() == kBeaconNoSchedule;
    QPointer<QVTMainViewController> self(this);
    const QString beaconId = row.beaconID();
    showAlertWithTitle(noSchedule ? kNoScheduleTitle : kUnassignedTitle,
                       noSchedule ? kNoScheduleText : kUnassignedText, {QStringLiteral("확인")})
        ->open([self, beaconId](int) {
            if (self)
                self->batteryCheckPopup(beaconId);
        });
}

void QVTMainViewController::startBluetoothPairing(const QVTReciver_Beacon& row)
{
    // The battery check reads the delegate's battery levels before they are reset to "0" below;
    // running it after the reset would never warn.
    batteryCheckPopup(row.beaconID());
    m_SelectBeaconID = row.beaconID();
    if (AppDelegateInterface* delegate = appDelegate())
        delegate->setBeaconBatteryValue(QStringLiteral("0"));
    startBeaconTaggingProcess();
}

void QVTMainViewController::startBeaconTaggingProcess()
{
    if (AppDelegateInterface* delegate = appDelegate())
        delegate->startProcessLocation();
    QPointer<QVTMainViewController> self(this);
    // Sends "beaconID^05^" with work code "10", and reads the reply as a beacon tag.
    sendRequest(QStringLiteral("10"), m_SelectBeaconID + QStringLiteral("^05^"), std::nullopt,
                [self](const QString& workCode, const std::optional<QVTOrderedDictionary>& dictionary,
                       const std::optional<QString>& error) {
                    if (!self)
                        return;
                    self->responseAPI(workCode, dictionary, error);
                    self->tagReply(TagVariant::Beacon, dictionary, error);
                });
}

void QVTMainViewController::batteryCheckPopup(const QString& beaconId)
{
    AppDelegateInterface* delegate = appDelegate();
    if (!delegate)
        return;
    // Beacon IDs and battery levels are matched by position in their '|'-separated lists. A level
    // missing at that position reads as 0 and gives no warning.
    const QStringList ids = delegate->sBeaconData().value_or(QString()).split(QLatin1Char('|'));
    const QStringList levels = delegate->beaconBatteryValue().split(QLatin1Char('|'));
    for (int i = 0; i < ids.size(); ++i) {
        if (ids.at(i) != beaconId)
            continue;
        // A leading number of 2 or more warns. For example, ids "A|B", levels "1|3" and beacon "B"
        // give "비콘[B] " plus the low-battery text. Only the first match is checked.
        if (model::leadingIntegerText(levels.value(i)).toInt() >= 2) {
            showPlainAlert(QStringLiteral("비콘[%1] %2").arg(beaconId, kLowBatteryText));
            return;
        }
    }
}

// --- tagging: NFC ------------------------------------------------------------------------------

void QVTMainViewController::nfcTagButtonAction()
{
    const std::shared_ptr<NfcReader> reader = Platform::nfc();
    // Without NFC reading, nothing else happens.
    if (!reader->readingAvailable()) {
        // The platform's own alert: one "확인", nothing follows.
        showAlertWithTitle(kAlertTitle, kNfcUnavailableText, {QStringLiteral("확인")})->open();
        return;
    }
    nfcTagSession.reset(); // a session still polling ends first
    // The flag is cleared before the new session starts, so exactly one tag of this session can
    // get through.
    m_nfcTagTaken = false;
    // Polls ISO 14443 tags and reports to this screen on the session's queue.
    nfcTagSession = reader->makeTagReaderSession(NfcPollingOption::Iso14443, *this);
    nfcTagSession->beginSession();
}

void QVTMainViewController::tagReaderSessionDidBecomeActive(NfcTagReaderSession&)
{
    // Only logs; nothing waits for activation.
    qCInfo(lcVisit).noquote() << QStringLiteral("tagReaderSessionDidBecomeActive");
}

void QVTMainViewController::tagReaderSessionDidInvalidateWithError(NfcTagReaderSession&,
                                                                   const NfcSessionError& error)
{
    // Only logs. The flag stays set, so a new session from the button is needed.
    qCInfo(lcVisit).noquote()
        << QStringLiteral("tagReaderSession didInvalidateWithError: %1").arg(error.message);
}

void QVTMainViewController::tagReaderSessionDidDetectTags(NfcTagReaderSession& session,
                                                          const QList<NfcTag>& tags)
{
    // Session queue.
    if (tags.isEmpty() || tags.first().type != NfcTagType::Mifare)
        return; // keeps polling
    // Identifier bytes 04 A1 become "04A1", which is sent as "04A1^02^".
    const QString hex = QString::fromLatin1(tags.first().identifier.toHex()).toUpper();
    // exchange returns the old value, so only the first detection after the reset passes. A second
    // tag seen before the session ends is dropped.
    if (hex.isEmpty() || m_nfcTagTaken.exchange(true))
        return;
    const QString data = hex + QStringLiteral("^02^");
    // The session ends before the main thread hears of the tag: by the time the success popup
    // shows, no other tag can be taken and the reader has been let go.
    session.invalidateSession();
    QPointer<QVTMainViewController> self(this);
    // Hops to the main thread. The screen may be gone by then, hence the QPointer.
    QMetaObject::invokeMethod(
        this,
        [self, data] {
            if (self)
                self->nfcTagRead(data);
        },
        Qt::QueuedConnection);
}

void QVTMainViewController::nfcTagRead(const QString& data)
{
    QPointer<QVTMainViewController> self(this);
    // The completion does not hold the service (which keeps it until the vibration ends).
    Platform::vibration()->vibrate([self] {
        if (self)
            ui::MainLoop::after(
                kSecondVibrationDelay, [] { Platform::vibration()->vibrate(); }, self.data());
    });
    // The tag request is sent only after the success popup is dismissed.
    showAlertWithTitle(kAlertTitle, kNfcSuccessText, {QStringLiteral("확인")})->open([self, data](int) {
        if (self)
            self->requestTag(data);
    });
}

void QVTMainViewController::requestTag(const QString& data)
{
    QPointer<QVTMainViewController> self(this);
    // Sends the tag data with work code "10" and reads the reply as an NFC tag.
    sendRequest(QStringLiteral("10"), data, std::nullopt,
                [self](const QString& workCode, const std::optional<QVTOrderedDictionary>& dictionary,
                       const std::optional<QString>& error) {
                    if (!self)
                        return;
                    self->responseAPI(workCode, dictionary, error);
                    self->tagReply(TagVariant::Nfc, dictionary, error);
                });
}

// --- tagging: the reply's step -----------------------------------------------------------------

void QVTMainViewController::tagReply(TagVariant variant,
                                     const std::optional<QVTOrderedDictionary>& dictionary,
                                     const std::optional<QString>& error)
{
    // tagReplyStep decides the next step from the reply's presence, header, codes, data and error.
    // The step is logged with the reply's work code.
    const ReplyParts parts = replyParts(dictionary);
    TagReplyInput input;
    input.hasDictionary = dictionary.has_value();
    input.headerText = parts.headerText;
    input.responseCode = parts.header.responseCode();
    input.replyWorkCode = parts.header.workCode();
    input.data = parts.data;
    input.error = error;
    const TagStep step = tagReplyStep(variant, input);
    qCInfo(lcVisit).noquote()
        << QStringLiteral("tag reply %1: step %2").arg(input.replyWorkCode).arg(int(step));
    switch (step) {
    case TagStep::Nothing:
        return;
    case TagStep::ErrorPopup:
        // With no error text, the popup gets an empty message.
        showReplyError(error.value_or(QString()));
        return;
    case TagStep::StartCare:
        // Care and manager starts use the same start screen with access type "H" or "S".
        openServiceStart(parts.data, QStringLiteral("H"));
        return;
    case TagStep::StartManager:
        openServiceStart(parts.data, QStringLiteral("S"));
        return;
    case TagStep::End: {
        QVTBeaconProcess_End record;
        record.initWithString(parts.data);
        // A normal end ("Y") goes straight to the report. Otherwise the user confirms an early end
        // against the normal date and time, and only "확인" (index 1) proceeds.
        if (record.serviceEndNormalYn() == QLatin1String("Y")) {
            helperServiceEndProcess(record);
            return;
        }
        QPointer<QVTMainViewController> self(this);
        showAlertWithTitle(kAlertTitle,
                           kEndEarlyText.arg(record.time_normal_Date(), record.time_normal_Time()),
                           {QStringLiteral("취소"), QStringLiteral("확인")})
            ->open([self, record](int index) {
                if (self && index == 1)
                    self->helperServiceEndProcess(record);
            });
        return;
    }
    case TagStep::Signature:
        openSignature(parts.data);
        return;
    case TagStep::NotEndStart:
        askToCloseOpenVisit(parts.data);
        return;
    case TagStep::Minimum30:
        showPlainAlert(kMinimum30Text);
        return;
    case TagStep::Minimum40:
        showPlainAlert(kMinimum40Text);
        return;
    }
}

void QVTMainViewController::openServiceStart(const QString& data, const QString& accessType)
{
    QVTBeaconProcess_Start record;
    record.initWithString(data);
    ui::NavigationController* nav = navigationController();
    // Nothing opens without a navigation stack, the factory's screen maker, or a screen from it.
    if (!nav || !QVTScreenFactory::shared().paySelect)
        return;
    // The start record goes to the pay-selection screen under its own dictionary key.
    const QVariantMap param{{QVTBeaconProcess_Start::dictionaryKey(), QVariant::fromValue(record)}};
    if (ui::ViewController* screen = QVTScreenFactory::shared().paySelect(param, accessType))
        nav->pushViewController(screen, true);
}

void QVTMainViewController::openSignature(const QString& data)
{
    QVTBeaconProcess_End record;
    record.initWithString(data);
    ui::NavigationController* nav = navigationController();
    if (!nav || !QVTScreenFactory::shared().signature)
        return;
    const QVariantMap param{{QVTBeaconProcess_End::dictionaryKey(), QVariant::fromValue(record)}};
    // Passed as the sign type, with the record's service type and the end record.
    constexpr int kSignTypeWorker = 900001;
    if (ui::ViewController* screen =
            QVTScreenFactory::shared().signature(kSignTypeWorker, record.serviceType(), param))
        nav->pushViewController(screen, true);
}

void QVTMainViewController::askToCloseOpenVisit(const QString& data)
{
    QVTBeaconProcess_NotEndStart record;
    record.initWithString(data);
    // "N" skips the popup and sends the close request at once. Any other value shows the
    // open-visit details first, and the request is sent after "확인" either way.
    if (record.two_hour_restriction() == QLatin1String("N")) {
        notFinishProcessStart(data);
        return;
    }
    const QString word = workWord();
    QPointer<QVTMainViewController> self(this);
    showAlertWithTitle(kAlertTitle,
                       kNotEndedText.arg(word, record.reciverName(), record.serviceTypeDesc(), word,
                                         record.time_start_Date(), record.time_start_Time()),
                       {QStringLiteral("확인")})
        ->open([self, data](int) {
            if (self)
                self->notFinishProcessStart(data);
        });
}

void QVTMainViewController::notFinishProcessStart(const QString& data)
{
    QPointer<QVTMainViewController> self(this);
    // The close request "31" carries the same data as the reply that reported the open visit.
    sendRequest(QStringLiteral("31"), data, std::nullopt,
                [self](const QString& workCode, const std::optional<QVTOrderedDictionary>& dictionary,
                       const std::optional<QString>& error) {
                    if (!self)
                        return;
                    self->responseAPI(workCode, dictionary, error);
                    if (!dictionary) {
                        if (error)
                            self->showReplyError(*error);
                        return;
                    }
                    const ReplyParts parts = replyParts(dictionary);
                    // Only code "00" with reply work code "32" tells the user the visit closed.
                    // Other replies pass silently.
                    if (parts.header.responseCode() == QLatin1String("00") &&
                        parts.header.workCode() == QLatin1String("32"))
                        self->showPlainAlert(kClosedText.arg(self->workWord()));
                });
}

void QVTMainViewController::helperServiceEndProcess(const QVTBeaconProcess_End& record)
{
    QString className;
    // The report screen's class follows the service type: care, bath, nurse or the general report.
    switch (record.serviceType()) {
    case QVTServiceType_Care:
        className = QStringLiteral("QVTReportVistForCaringViewController");
        break;
    case QVTServiceType_Bath:
        className = QStringLiteral("QVTReportVisitForGivingBathViewController");
        break;
    case QVTServiceType_Nurse:
        className = QStringLiteral("QVTReportVistforNursingCareViewController");
        break;
    default:
        className = QStringLiteral("QVTReportVisitViewController");
        break;
    }
    ui::NavigationController* nav = navigationController();
    if (nav && QVTScreenFactory::shared().report) {
        const QVariantMap info{{QVTBeaconProcess_End::dictionaryKey(), QVariant::fromValue(record)}};
        if (ui::ViewController* screen =
                QVTScreenFactory::shared().report(className, record.serviceType(), info)) {
            // The report opens in its own navigation stack, presented over the current one, and
            // that stack is handed to the delegate.
            auto* stack = new ui::NavigationController(screen);
            // The screen kit presents over the whole window; the style is kept for the report screens.
            stack->setProperty(kPresentationStyleProperty, record.serviceType() == QVTServiceType_Care
                                                               ? QStringLiteral("fullScreen")
                                                               : QStringLiteral("overCurrentContext"));
            nav->present(stack, true);
            if (AppDelegateInterface* delegate = appDelegate())
                delegate->setReportNavigationController(stack);
        }
    }
    // Stored beacon logs are uploaded whether or not the report screen opened.
    uploadBeaconLogs();
}

void QVTMainViewController::uploadBeaconLogs()
{
    // Nothing stored means nothing is sent.
    const std::optional<QStringList> entries = Settings::beaconLogList();
    qCInfo(lcVisit).noquote() << QStringLiteral("beacon log entries: %1").arg(entries ? entries->size() : 0);
    if (!entries)
        return;
    QPointer<QVTMainViewController> self(this);
    // Each entry is sent on its own with work code "17", and each reply is handled by itself. An
    // entry that fails stays stored for a later upload.
    for (const QString& entry : *entries) {
        httpClient().sendASyncWithCode(
            QStringLiteral("17"), entry, std::nullopt, nullptr,
            [self, entry](const QString&, const std::optional<QVTOrderedDictionary>& dictionary,
                          const std::optional<QString>& error) {
                if (!dictionary) {
                    // The error popup needs the screen, but the stored list is updated even after
                    // the screen is gone.
                    if (error && self)
                        self->showPlainAlert(*error);
                    return;
                }
                const ReplyParts parts = replyParts(dictionary);
                if (parts.headerText.isEmpty())
                    return;
                qCInfo(lcVisit).noquote()
                    << QStringLiteral("beacon log reply: %1").arg(parts.header.responseCode());
                if (parts.header.responseCode() != QLatin1String("00"))
                    return;
                // Only a delivered entry leaves the stored list.
                std::optional<QStringList> stored = Settings::beaconLogList();
                if (stored && stored->removeOne(entry))
                    Settings::setBeaconLogList(stored->isEmpty() ? std::nullopt : stored);
            });
    }
}

// --- Bluetooth state ----------------------------------------------------------------------------

void QVTMainViewController::centralManagerDidUpdateState(BleCentral&, BleState state)
{
    // The manager's queue.
    QPointer<QVTMainViewController> self(this);
    // Hops from the manager's queue to the main thread, and does nothing if the screen is gone by
    // then.
    QMetaObject::invokeMethod(
        this,
        [self, state] {
            if (self)
                self->bluetoothStateChanged(state);
        },
        Qt::QueuedConnection);
}

void QVTMainViewController::bluetoothStateChanged(BleState state)
{
    qCInfo(lcVisit).noquote() << QStringLiteral("centralManagerDidUpdateState: %1").arg(bleStateName(state));
    // Only a powered-on state passes quietly. Every other report shows the Bluetooth popup, and
    // "확인" opens the app's settings.
    if (state == BleState::PoweredOn)
        return;
    showAlertWithTitle(kAlertTitle, kBluetoothOffText, {QStringLiteral("취소"), QStringLiteral("확인")})
        ->open([](int index) {
            if (index == 1)
                ui::Services::appControl().openUrl(QUrl(kAppSettingsURL));
        });
}

} // namespace hc
