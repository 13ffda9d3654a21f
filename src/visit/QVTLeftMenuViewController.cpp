/*
 * Side menu screen: makeMenuList picks entries by login state and user type, and rebuildRows shows
 * them as buttons above a footer with the version and license button. A black cancel area beside
 * the list closes the menu. selectRow records the type, checks the mobile data network for some
 * types, calls act() and closes the menu through the app delegate. act() pushes screens made by
 * QVTScreenFactory hooks, opens server pages with a POST body for a work code, dials the customer
 * centre or opens the rest page in a browser. For type 105 it sends work code "81" and lets the
 * user choose an agency when more than one is returned.
 */
#include "visit/QVTLeftMenuViewController.h"

#include "model/QVTAppInfo.h"
#include "model/QVTExtensions.h"
#include "model/QVTResponse_Header.h"
#include "model/QVTUserInfo.h"
#include "model/RecordLists.h"
#include "model/Settings.h"
#include "net/QVTHTTPClient.h"
#include "net/ReplyHandling.h"
#include "platform/HiddenConfig.h"
#include "platform/Log.h"
#include "platform/ui/AppControl.h"
#include "platform/ui/Services.h"
#include "ui/AppDelegateInterface.h"
#include "ui/QVTPopupView.h"
#include "ui/QVTScreenFactory.h"
#include "ui/WebRequestFactory.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRegularExpression>
#include <QUrl>
#include <QVBoxLayout>

namespace hc {

namespace {
// Popups report the tapped button's index; in the two-button list "확인" is index 1, which is what
// the callbacks test for.
const QStringList kSideMenuOk = {QStringLiteral("확인")};
const QStringList kSideMenuCancelOk = {QStringLiteral("취소"), QStringLiteral("확인")};

bool needsMobileData(int type)
{
    // These types act only on the mobile data network; any other type acts without a reachability
    // check.
    switch (type) {
    case 100:
    case 101:
    case 103:
    case 104:
    case 105:
    case 109:
    case 113:
        return true;
    default:
        return false;
    }
}

void speakSideMenuGuide(const QString& text)
{
    // With no app delegate, nothing is spoken.
    if (AppDelegateInterface* delegate = appDelegate())
        delegate->textToSpeech(text);
}

std::optional<QString> sideMenuReplyText(const QVTOrderedDictionary& dictionary, const QString& key)
{
    const std::optional<QVariant> value = replyValue(dictionary, key);
    // A missing key gives nullopt; a present value is converted with QVariant::toString.
    if (!value)
        return std::nullopt;
    return value->toString();
}

// The selected recipient's "allowNumEnc^allowNum^num^".
QString recipientData(const QVTUserInfo& user)
{
    const std::optional<QVTReciver> recipient = user.selectReciverInfo();
    // Without a selected recipient, the three fields stay empty so the caret layout still matches,
    // for example "E^A^7^" against "^^^".
    if (!recipient)
        return QStringLiteral("^^^");
    return recipient->allowNumEnc() + u'^' + recipient->allowNum() + u'^' + recipient->num() + u'^';
}
} // namespace

const QString& QVTLeftMenuViewController::licenseText()
{
    // The notices of the libraries the app is built on.
    static const QString text =
        QStringLiteral("Qt 6 (Qt Core, Gui, Widgets, Network, DBus, WebEngine, TextToSpeech, Bluetooth, "
                       "Multimedia)\n"
                       "Copyright (C) The Qt Company Ltd. and other contributors.\n"
                       "Used under the GNU Lesser General Public License version 3.\n\n"
                       "OpenSSL 3\n"
                       "Copyright (c) 1998-2024 The OpenSSL Project Authors.\n"
                       "Licensed under the Apache License 2.0.\n\n"
                       "ZXing-C++\n"
                       "Copyright (c) ZXing authors and contributors.\n"
                       "Licensed under the Apache License 2.0.\n\n"
                       "QtKeychain\n"
                       "Copyright (c) Frank Osterfeld and contributors.\n"
                       "Licensed under the Modified BSD License.\n\n"
                       "PCSC-lite\n"
                       "Copyright (c) Ludovic Rousseau and contributors.\n"
                       "Licensed under the BSD License.");
    return text;
}

QVTLeftMenuViewController::QVTLeftMenuViewController(QObject* parent) : QVTBaseViewController(parent) {}

void QVTLeftMenuViewController::viewDidLoad()
{
    QVTBaseViewController::viewDidLoad();
    QWidget* root = view();
    // Clears the root's own style sheet so that only the sheets set on its widgets below apply.
    root->setStyleSheet(QString());
    m_btnCancel = new QPushButton(root);
    m_btnCancel->setObjectName(QStringLiteral("btnCancel"));
    m_btnCancel->setStyleSheet(QStringLiteral("background: black; border: none;"));
    // Everything beside the list is the cancel button: a tap anywhere outside the menu closes it.
    m_btnCancel->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    m_btnCancel->setFocusPolicy(Qt::NoFocus);
    m_btnCancel->setAccessibleName(QStringLiteral("메뉴 닫기"));
    connect(m_btnCancel, &QPushButton::clicked, this, [this] { cancelButtonAction(); });
    m_table = new QWidget(root);
    m_table->setObjectName(QStringLiteral("menuTableView"));
    m_table->setAutoFillBackground(true);
    auto* layout = new QVBoxLayout(m_table);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    auto* footer = new QWidget(root);
    footer->setObjectName(QStringLiteral("footerView"));
    auto* footerLayout = new QVBoxLayout(footer);
    // The version text is read once, when the view loads.
    m_lbVersion = new QLabel(appInfo().deviceInfo().appVersion, footer);
    m_lbVersion->setObjectName(QStringLiteral("lbVersion"));
    footerLayout->addWidget(m_lbVersion);
    m_btnLicense = new QPushButton(kLicenseTitle, footer);
    m_btnLicense->setObjectName(QStringLiteral("btnLicense"));
    connect(m_btnLicense, &QPushButton::clicked, this, [this] { licenseButtonAction(); });
    footerLayout->addWidget(m_btnLicense);
    layout->addStretch(1);
    // The footer goes after the stretch in the list's layout; rows inserted at their own index end
    // above the stretch, so the footer stays at the bottom.
    layout->addWidget(footer);
    auto* split = new QHBoxLayout(root);
    split->setContentsMargins(0, 0, 0, 0);
    split->setSpacing(0);
    // With stretch factors 4 and 1, the list takes about four fifths of the width and the cancel
    // area the rest.
    split->addWidget(m_table, 4);
    split->addWidget(m_btnCancel, 1);
}

bool QVTLeftMenuViewController::escapePressed()
{
    // Whether the view is loaded is checked first, so view() is used only once it exists; false
    // tells the caller the key was not used.
    if (!isViewLoaded() || !view()->isVisible())
        return false;
    cancelButtonAction();
    return true;
}

QWidget* QVTLeftMenuViewController::btnCancel() const
{
    return m_btnCancel;
}

QVTLeftMenu QVTLeftMenuViewController::getLeftMenuInfo(int type, const QString& title, const QString& desc)
{
    QVTLeftMenu menu;
    menu.setType(type);
    menu.setTitle(title);
    menu.setDesc(desc);
    return menu;
}

QVTLeftMenu QVTLeftMenuViewController::getLeftMenuInfo(int type) const
{
    for (const QVTLeftMenu& menu : m_menus) {
        if (menu.type() == type)
            return menu;
    }
    return QVTLeftMenu();
}

// Several types share an icon; types without a case, such as 106, get an empty name.
QString QVTLeftMenuViewController::iconName(int type)
{
    switch (type) {
    case 100:
    case 104:
        return QStringLiteral("m_icon_01");
    case 101:
    case 103:
    case 105:
        return QStringLiteral("m_icon_02");
    case 102:
        return QStringLiteral("m_icon_22");
    case 107:
        return QStringLiteral("m_icon_EDS");
    case 108:
        return QStringLiteral("m_icon_03");
    case 109:
        return QStringLiteral("m_icon_04");
    case 110:
        return QStringLiteral("m_icon_05");
    case 111:
        return QStringLiteral("m_icon_06");
    case 112:
        return QStringLiteral("m_icon_07");
    case 113:
        return QStringLiteral("m_icon_08");
    default:
        return QString();
    }
}

void QVTLeftMenuViewController::makeMenuList()
{
    const QString plan = QStringLiteral("서비스 계획보기");
    const QString provided = QStringLiteral("서비스 제공 내용보기");
    m_menus.clear();
    const QVTAppInfo& info = appInfo();
    // Logged in, the entries are the user type's own, then optionally the forms entry, then
    // notices and password change; logged out, only notices. The settings, terms and customer
    // centre entries always close the list. For example, a helper on network status "1" gets 100,
    // 101, 102, 107, 108, 109, 110, 111 and 112. An unknown user type gets only the common
    // entries.
    if (info.isLogin()) {
        switch (info.userInfo().selectUserType()) {
        case QVTUserType_Helper:
            m_menus << getLeftMenuInfo(100, plan, QString()) << getLeftMenuInfo(101, provided, QString())
                    << getLeftMenuInfo(102, QStringLiteral("쉼터"), QString());
            break;
        case QVTUserType_Receiver:
            m_menus << getLeftMenuInfo(100, plan, QString())
                    << getLeftMenuInfo(103, QStringLiteral("서비스 받은 내용보기"), QString())
                    << getLeftMenuInfo(113, QStringLiteral("급여제공기록지 보기"), QString());
            break;
        case QVTUserType_ServiceManager:
            m_menus << getLeftMenuInfo(104, plan, QString()) << getLeftMenuInfo(105, provided, QString());
            break;
        default:
            break;
        }
        // The forms entry appears only when the network status is exactly "1".
        if (Settings::networkStatus() == QStringLiteral("1"))
            m_menus << getLeftMenuInfo(107, QStringLiteral("전자문서"), QString());
        m_menus << getLeftMenuInfo(108, QStringLiteral("공지사항"), QString())
                << getLeftMenuInfo(109, QStringLiteral("비밀번호 변경"), QString());
    } else {
        m_menus << getLeftMenuInfo(108, QStringLiteral("공지사항"), QString());
    }
    m_menus << getLeftMenuInfo(110, QStringLiteral("환경설정"), QString())
            << getLeftMenuInfo(111, QStringLiteral("이용약관"), QString())
            << getLeftMenuInfo(112, QStringLiteral("고객센터"), kCustomerCentreNumber);
    m_currentLeftMenuTag = -1;
}

void QVTLeftMenuViewController::refreshMenu()
{
    makeMenuList();
    rebuildRows();
}

QList<QPushButton*> QVTLeftMenuViewController::rowButtons() const
{
    QList<QPushButton*> rows;
    if (!m_table)
        return rows;
    for (int i = 0; i < m_menus.size(); ++i) {
        if (auto* row = m_table->findChild<QPushButton*>(QStringLiteral("menuRow_%1").arg(i)))
            rows << row;
    }
    return rows;
}

void QVTLeftMenuViewController::rebuildRows()
{
    if (!m_table)
        return;
    auto* layout = static_cast<QVBoxLayout*>(m_table->layout());
    // The search is recursive but matches only "menuRow_" names, so the footer's license button
    // survives each rebuild.
    for (QPushButton* old :
         m_table->findChildren<QPushButton*>(QRegularExpression(QStringLiteral("^menuRow_"))))
        delete old;
    for (int i = 0; i < m_menus.size(); ++i) {
        const QVTLeftMenu& menu = m_menus.at(i);
        QString text = menu.title();
        // Only entries with a desc get a second line; in this list that is the customer centre.
        if (!menu.desc().isEmpty())
            text += QStringLiteral("\n") + menu.desc();
        auto* row = new QPushButton(text, m_table);
        row->setObjectName(QStringLiteral("menuRow_%1").arg(i));
        // The icon name is stored as the dynamic property "icon"; an empty name means no icon.
        row->setProperty("icon", iconName(menu.type()));
        row->setFixedHeight(kRowHeight);
        connect(row, &QPushButton::clicked, this, [this, i] { selectRow(i); });
        layout->insertWidget(i, row);
    }
}

void QVTLeftMenuViewController::selectRow(int row)
{
    if (row < 0 || row >= m_menus.size())
        return;
    const int type = m_menus.at(row).type();
    // The tag is recorded before the network check, so a refused choice still becomes the current
    // tag.
    m_currentLeftMenuTag = type;
    if (needsMobileData(type)) {
        const int reachability = httpClient().reachability();
        // Only reachability 2 lets the action run; 1 gets the Wi-Fi text and any other value the
        // mobile data text. The menu closes in both cases.
        if (reachability != 2) {
            showAlertWithTitle(kAlertTitle, reachability == 1 ? kWiFiInUseText : kMobileDataText, kSideMenuOk)
                ->open();
            closeMenu();
            return;
        }
    }
    act(type);
    closeMenu();
}

void QVTLeftMenuViewController::closeMenu()
{
    // Asks the delegate to toggle the side menu with true; without a delegate nothing happens.
    if (AppDelegateInterface* delegate = appDelegate())
        delegate->leftMenuToggle(true);
}

void QVTLeftMenuViewController::cancelButtonAction()
{
    closeMenu();
}

void QVTLeftMenuViewController::openWebPage(int type, const QString& path, const QString& workCode,
                                            const QString& data, const QString& title)
{
    const QString url = QStringLiteral("http://%1/vemona").arg(appInfo().serverIP()) + path;
    const ui::WebRequest request =
        makeWebRequestWithURL(url, httpClient().getURLBodyStringWithWorkCode(workCode, data));
    QVTScreenFactory& factory = QVTScreenFactory::shared();
    ui::ViewController* screen = nullptr;
    // Only the terms entry uses the terms screen, which takes no title; a missing factory hook or
    // a null screen pushes nothing.
    if (type == 111)
        screen = factory.termsWeb ? factory.termsWeb(request) : nullptr;
    else
        screen = factory.commonWeb ? factory.commonWeb(request, title) : nullptr;
    if (screen)
        pushViewControllerToMain(screen, false);
}

void QVTLeftMenuViewController::pushNoticeList(const QString& loginID)
{
    // The configured path gets the percent-encoded login ID as %1 and "1" as %2, and is requested
    // with work code "93" and no data.
    const QString path = HiddenConfig::current()
                             ->value(HiddenKey::NoticeListPagePath)
                             .arg(QString::fromLatin1(QUrl::toPercentEncoding(loginID)), QStringLiteral("1"));
    const QString url = QStringLiteral("http://%1/vemona").arg(appInfo().serverIP()) + path;
    const ui::WebRequest request = makeWebRequestWithURL(
        url, httpClient().getURLBodyStringWithWorkCode(QStringLiteral("93"), QString()));
    QVTScreenFactory& factory = QVTScreenFactory::shared();
    if (factory.noticeListWeb)
        if (ui::ViewController* screen = factory.noticeListWeb(request, QStringLiteral("공지사항")))
            pushViewControllerToMain(screen, false);
}

void QVTLeftMenuViewController::moveNoticeList()
{
    // Uses the current user's login ID, unlike act(108), which first loads the last saved one.
    pushNoticeList(appInfo().userInfo().loginID());
}

void QVTLeftMenuViewController::act(int type)
{
    QVTScreenFactory& factory = QVTScreenFactory::shared();
    const auto push = [this](ui::ViewController* screen) {
        if (screen)
            pushViewControllerToMain(screen, false);
    };
    const QVTUserInfo& user = appInfo().userInfo();
    const std::shared_ptr<const HiddenConfig> hidden = HiddenConfig::current();
    switch (type) {
    case 100:
        // Helpers get service history 200 and recipients the plan page, with their data plus today
        // and a closing caret, such as "E^A^7^" + today + "^". A helper without the history hook,
        // or any other user type, gets nothing.
        if (user.selectUserType() == QVTUserType_Helper && factory.serviceHistory)
            push(factory.serviceHistory(200));
        else if (user.selectUserType() == QVTUserType_Receiver)
            openWebPage(type, hidden->value(HiddenKey::PlanPagePath), QStringLiteral("88"),
                        recipientData(user) + QVTExtensions::todayString() + u'^',
                        QStringLiteral("서비스 계획보기"));
        break;
    case 101:
        if (factory.serviceHistory)
            push(factory.serviceHistory(201));
        break;
    case 102:
        qCInfo(lcVisit) << "쉼터";
        loadRest();
        break;
    case 103:
        openWebPage(type, hidden->value(HiddenKey::ReceivedServicesPagePath), QStringLiteral("89"),
                    recipientData(user), QStringLiteral("서비스 받은 내용보기"));
        break;
    case 104:
        if (factory.receiverScheduleWeb)
            push(factory.receiverScheduleWeb(QStringLiteral("서비스 계획보기")));
        break;
    case 105:
        requestAgencies();
        break;
    case 107:
        if (factory.formsList)
            push(factory.formsList());
        break;
    case 108: {
        const QString lastId = Settings::lastLoginID().value_or(QString());
        // The user info's login ID is overwritten with the last saved ID (empty when none is
        // saved) before the notice list uses it; the log shows it only masked.
        appInfo().userInfo().setLoginID(lastId);
        qCInfo(lcVisit).noquote() << QStringLiteral("lastId : %1").arg(maskLoginID(lastId));
        pushNoticeList(lastId);
        break;
    }
    case 109:
        if (factory.pinChange)
            push(factory.pinChange());
        break;
    case 110:
        if (factory.settings)
            push(factory.settings());
        break;
    case 111:
        openWebPage(type, hidden->value(HiddenKey::TermsPagePath), QStringLiteral("Z1"), QString(),
                    QString());
        break;
    case 112: {
        // Hyphens are dropped before dialling, so "12-34" becomes "1234".
        const QString number = QString(getLeftMenuInfo(112).desc()).remove(u'-');
        showAlertWithTitle(kAlertTitle, kCallQuestion, kSideMenuCancelOk)->open([number](int index) {
            // Only "확인" (index 1) dials; cancel ends here.
            if (index != 1)
                return;
            // "telprompt://" and the number, handed on as text (see AppControl::openAddress).
            const QString address = ui::dialAddress(number);
            ui::AppControl& control = ui::Services::appControl();
            // The address is opened only when the platform reports it can open it.
            if (control.canOpenAddress(address))
                control.openAddress(address);
        });
        break;
    }
    case 113:
        openWebPage(type, hidden->value(HiddenKey::CareRecordPagePath), QStringLiteral("90"),
                    recipientData(user), QStringLiteral("급여제공기록지 보기"));
        break;
    default:
        break;
    }
}

void QVTLeftMenuViewController::loadRest()
{
    // A page that opens ends the action; when no browser opens it, a warning is logged and an
    // alert is shown.
    if (ui::Services::appControl().openUrl(QUrl(kRestPageHost + kRestPagePath)))
        return;
    qCWarning(lcVisit).noquote() << QStringLiteral("쉼터: no browser opened the page");
    showAlertWithTitle(kAlertTitle, kRestFailureText, kSideMenuOk)->open();
}

void QVTLeftMenuViewController::requestAgencies()
{
    // The reply may arrive after the menu is gone; the guarded pointer makes every callback stop
    // then.
    QPointer<QVTLeftMenuViewController> self(this);
    sendRequest(
        QStringLiteral("81"), std::nullopt, std::nullopt,
        [self](const QString& workCode, const std::optional<QVTOrderedDictionary>& dictionary,
               const std::optional<QString>& error) {
            if (!self)
                return;
            // The common reply handling runs first; without a dictionary, only an error text is
            // shown.
            self->responseAPI(workCode, dictionary, error);
            if (!dictionary) {
                if (error)
                    self->showReplyError(*error);
                return;
            }
            const QString headerText =
                sideMenuReplyText(*dictionary, QStringLiteral("H")).value_or(QString());
            const QString data = sideMenuReplyText(*dictionary, QStringLiteral("D")).value_or(QString());
            ::QVTResponse_Header header;
            // An empty or unparsable header, a response code other than "00", or empty data ends
            // the reply silently.
            if (headerText.isEmpty() || !header.initWithString(headerText) ||
                header.responseCode() != QLatin1String("00") || data.isEmpty())
                return;
            const QList<QVTAgency> agencies = QVTAgency_List::initWithString(data);
            const auto pushHistory = [self] {
                QVTScreenFactory& factory = QVTScreenFactory::shared();
                // self is checked again when the history is pushed, since this also runs from the
                // popup's callback.
                if (self && factory.managerServiceHistory)
                    if (ui::ViewController* screen = factory.managerServiceHistory(201))
                        self->pushViewControllerToMain(screen, false);
            };
            // Zero agencies push the history with no selection change, one agency is selected
            // directly, and two or more open a choice popup.
            if (agencies.size() < 2) {
                if (!agencies.isEmpty())
                    self->appInfo().userInfo().setSelectAgencyInfo(agencies.first());
                pushHistory();
                return;
            }
            QList<QVariantMap> rows;
            // Each row carries the agency's code and name, and the popup's selection hands the
            // code back.
            for (const QVTAgency& agency : agencies)
                rows.append(
                    {{QStringLiteral("code"), agency.code()}, {QStringLiteral("title"), agency.name()}});
            QWidget* content = self->makeSelectContentView(rows);
            speakSideMenuGuide(kAgencySpeech);
            self->showAlertWithTitle(kAgencyTitle, kAgencyMessage, kSideMenuCancelOk, content)
                ->open([self, agencies, pushHistory](int index) {
                    if (!self || index != 1)
                        return;
                    const QString code =
                        self->popupContentSelectDic().value(QStringLiteral("code")).toString();
                    // A code that matches no agency leaves the selection unchanged, but the
                    // history is still pushed.
                    for (const QVTAgency& agency : agencies) {
                        if (agency.code() == code)
                            self->appInfo().userInfo().setSelectAgencyInfo(agency); // the last one wins
                    }
                    pushHistory();
                });
        });
}

void QVTLeftMenuViewController::licenseButtonAction()
{
    // The guide is spoken as the license popup opens; the popup has no message, only the license
    // text view and one button.
    QWidget* text = makeStudentLicenseView(licenseText());
    speakSideMenuGuide(kLicenseSpeech);
    showAlertWithTitle(kLicenseTitle, QString(), kSideMenuOk, text)->open();
}

} // namespace hc
