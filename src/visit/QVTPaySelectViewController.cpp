/*
 * Lets the user pick which benefit type (visit care, bath or nursing) to start for the beacon
 * visit record passed in through paramDic, then runs a chain of server requests and popups until
 * the start is approved. The record sits behind a shared pointer, so each asynchronous step
 * captures it, and agency choices written into it show up in paramDic later. The chain runs
 * startServiceWithType, then the agency, helper and care-kind steps, the confirmation, the start
 * request and the battery check. Callbacks reach the controller through QPointers that are checked
 * before use, so a reply that lands after it is destroyed does nothing.
 */
#include "visit/QVTPaySelectViewController.h"

#include "account/AccountForm.h"
#include "model/QVTAppInfo.h"
#include "model/QVTExtensions.h"
#include "model/QVTResponse_Header.h"
#include "model/RecordLists.h"
#include "model/RecordText.h"
#include "model/Settings.h"
#include "net/QVTHTTPClient.h"
#include "platform/Log.h"
#include "platform/ui/FaceButton.h"
#include "platform/ui/Fonts.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/View.h"
#include "platform/ui/Window.h"
#include "ui/AppDelegateInterface.h"
#include "ui/AttributedText.h"
#include "ui/QVTPopupView.h"

#include <QLabel>
#include <QPushButton>

namespace hc {

namespace {
// Popup buttons in this order: index 0 is cancel and index 1 is confirm. Every callback below goes
// on only when it gets index 1.
const QStringList kPaySelectCancelOk{QStringLiteral("취소"), QStringLiteral("확인")};

// Turns the leading digits of a count or value into an int. QString::toInt gives 0 for empty or
// non-numeric text, so a missing count reads as zero.
int leadingInt(const QString& text)
{
    return model::leadingIntegerText(text).toInt();
}

// Picks the record's agency count for the type. Any type other than Care or Bath, an unknown one
// included, falls through to the nurse field.
QString countOf(const QVTBeaconProcess_Start& r, int type)
{
    return type == QVTServiceType_Care   ? r.care_Agency_Cnt()
           : type == QVTServiceType_Bath ? r.bath_Agency_Cnt()
                                         : r.nurse_Agency_Cnt();
}

// Same selection as countOf, but for the agency code; unknown types also read the nurse field.
QString agencyCodeOf(const QVTBeaconProcess_Start& r, int type)
{
    return type == QVTServiceType_Care   ? r.care_Agency_Code()
           : type == QVTServiceType_Bath ? r.bath_Agency_Code()
                                         : r.nurse_Agency_Code();
}

// Writes the chosen agency's code and name into the fields for that type. Any type other than Care
// or Bath writes the nurse fields.
void setAgency(QVTBeaconProcess_Start& r, int type, const QString& code, const QString& name)
{
    if (type == QVTServiceType_Care) {
        r.setCare_Agency_Code(code);
        r.setCare_Agency_Name(name);
    } else if (type == QVTServiceType_Bath) {
        r.setBath_Agency_Code(code);
        r.setBath_Agency_Name(name);
    } else {
        r.setNurse_Agency_Code(code);
        r.setNurse_Agency_Name(name);
    }
}

// "%f" prints six digits after the point, so 37.5 becomes "37.500000". The coordinates are sent in
// that form.
QString sixDecimals(double value)
{
    return QString::asprintf("%f", value);
}
} // namespace

// Takes the record stored under dictionaryKey; if the map has no such entry, QVariant::value
// yields a default-constructed record. make_shared lets the later callbacks share and change this
// one instance.
QVTPaySelectViewController::QVTPaySelectViewController(const QVariantMap& paramDic, const QString& accessType,
                                                       QObject* parent)
    : QVTBaseViewController(parent),
      m_record(std::make_shared<QVTBeaconProcess_Start>(
          paramDic.value(QVTBeaconProcess_Start::dictionaryKey()).value<QVTBeaconProcess_Start>())),
      m_accessType(accessType)
{
}

// Wraps a copy of the current record under the same key the constructor reads. Any agency chosen
// since construction is therefore carried along.
QVariantMap QVTPaySelectViewController::paramDic() const
{
    return {{QVTBeaconProcess_Start::dictionaryKey(), QVariant::fromValue(*m_record)}};
}

// Three-digit service code sent in the "07" lookup and the start request. An unknown type gives an
// empty string, so that request field is left empty.
QString QVTPaySelectViewController::serviceCode(int serviceType)
{
    switch (serviceType) {
    case QVTServiceType_Care:
        return QStringLiteral("001");
    case QVTServiceType_Bath:
        return QStringLiteral("002");
    case QVTServiceType_Nurse:
        return QStringLiteral("003");
    default:
        return QString();
    }
}

// Each word keeps a trailing space so it joins the next word in the spoken and shown text.
// startServiceWithReciverInfo trims it before highlighting.
QString QVTPaySelectViewController::serviceWord(int serviceType)
{
    switch (serviceType) {
    case QVTServiceType_Care:
        return QStringLiteral("방문요양 ");
    case QVTServiceType_Bath:
        return QStringLiteral("방문목욕 ");
    case QVTServiceType_Nurse:
        return QStringLiteral("방문간호 ");
    default:
        return QString();
    }
}

void QVTPaySelectViewController::viewDidLoad()
{
    QVTBaseViewController::viewDidLoad();
    QWidget* root = view();
    const QRect screen = ui::mainScreenBounds();
    root->resize(screen.size());
    // The title bar; its back button goes back to the main screen as the cancel button does.
    const AccountForm::TitleBar bar = AccountForm::makeTitleBar(root, kTitle, 60);
    setLbTitle(bar.title);
    connect(bar.back, &QPushButton::clicked, this, [this] { backButtonAction(); });
    // The scroll area fills the screen below the title bar. Its contents are a fixed 420 tall: the
    // last button spans 340 to 400.
    auto* scroll = new ScrollView(root);
    scroll->setObjectName(QStringLiteral("scrollView"));
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setGeometry(0, AccountForm::kTitleBarHeight, screen.width(),
                        screen.height() - AccountForm::kTitleBarHeight);
    auto* contents = new ui::View;
    contents->setObjectName(QStringLiteral("contentsView"));
    contents->resize(screen.width(), 420);
    scroll->setWidget(contents);

    m_lbInfo = new QLabel(contents);
    m_lbInfo->setObjectName(QStringLiteral("lbInfo"));
    m_lbInfo->setFont(ui::systemFont(17));
    m_lbInfo->setAlignment(Qt::AlignCenter);
    m_lbInfo->setWordWrap(true);
    m_lbInfo->setGeometry(20, 30, screen.width() - 40, 60);
    // Reads as "<recipient name> <start date> (<start time>)", centred and wrapped in a 60-high
    // box.
    m_lbInfo->setText(QStringLiteral("%1 %2 (%3)")
                          .arg(m_record->reciverName(), m_record->startDate(), m_record->startTime()));

    // Each button is inset 20 on both sides and is 60 tall. The service buttons are spaced 70
    // apart, starting at y 110.
    const auto makeButton = [&](const char* name, const QString& title, int y) {
        auto* button = new ui::FaceButton(title, contents);
        button->setObjectName(QString::fromLatin1(name));
        button->setFont(ui::systemFont(18));
        button->setGeometry(20, y, screen.width() - 40, 60);
        return button;
    };
    ui::FaceButton* care = makeButton("btnServiceCare", QStringLiteral("방문요양"), 110);
    ui::FaceButton* bath = makeButton("btnServiceBath", QStringLiteral("방문목욕"), 180);
    ui::FaceButton* nurse = makeButton("btnServiceNurse", QStringLiteral("방문간호"), 250);
    m_btnServiceCare = care;
    m_btnServiceBath = bath;
    m_btnServiceNurse = nurse;
    // The cancel button sits 90 below the nurse button instead of 70, which sets it apart from the
    // three service choices.
    m_btnTagCancel = makeButton("btnTagCancel", QStringLiteral("취소"), 340);
    connect(m_btnServiceCare, &QPushButton::clicked, this, [this] { careButtonAction(); });
    connect(m_btnServiceBath, &QPushButton::clicked, this, [this] { bathButtonAction(); });
    connect(m_btnServiceNurse, &QPushButton::clicked, this, [this] { nurseButtonAction(); });
    connect(m_btnTagCancel, &QPushButton::clicked, this, [this] { tagCancelButtonAction(); });

    // Ties each service button to its type so the loop below can set its enabled state from that
    // type's agency count.
    const struct
    {
        ui::FaceButton* button;
        int type;
    } services[] = {{care, QVTServiceType_Care}, {bath, QVTServiceType_Bath}, {nurse, QVTServiceType_Nurse}};
    for (const auto& s : services) {
        const QString count = countOf(*m_record, s.type);
        // A button is enabled only when its count's leading integer is at least 1. For example,
        // "0" or an empty count disables it, while "2" enables it.
        const bool enabled = !count.isEmpty() && leadingInt(count) >= 1;
        s.button->setEnabled(enabled);
        // White, or grey when there is nothing to start (a face colour, not a style sheet: see
        // FaceButton).
        s.button->setFace(enabled ? QColor(Qt::white) : QColor(QStringLiteral("gray")));
    }
}

void QVTPaySelectViewController::viewWillAppear(bool animated)
{
    QVTBaseViewController::viewWillAppear(animated);
    // Runs on every appearance. The manager flow hears the work wording; any other flow hears the
    // service wording.
    speak(isManagerFlow() ? QStringLiteral("업무를 시작합니다, 급여종류를 선택하세요.")
                          : QStringLiteral("써비스를 시작합니다, 급여종류를 선택하세요."));
}

void QVTPaySelectViewController::speak(const QString& text)
{
    // Silently skips speech when there is no app delegate.
    if (AppDelegateInterface* delegate = appDelegate())
        delegate->textToSpeech(text);
}

void QVTPaySelectViewController::tagCancelButtonAction()
{
    // Pops this screen with animation. Nothing happens when the controller is not in a navigation
    // stack.
    if (ui::NavigationController* nav = navigationController())
        nav->popViewController(true);
}

void QVTPaySelectViewController::requestPassedData(const QString& workCode, const QString& data,
                                                   std::function<void(const QString& data)> passed)
{
    // Each reply first goes to responseAPI. passed runs only with the D text that passedData
    // accepts, so any failure ends the chain at this step.
    QPointer<QVTPaySelectViewController> self(this);
    sendRequest(workCode, data, std::nullopt,
                [self, passed = std::move(passed)](const QString& replyWorkCode,
                                                   const std::optional<QVTOrderedDictionary>& dictionary,
                                                   const std::optional<QString>& error) {
                    if (!self)
                        return;
                    self->responseAPI(replyWorkCode, dictionary, error);
                    if (const std::optional<QString> replyData = self->passedData(dictionary, error))
                        passed(*replyData);
                });
}

// Returns the reply's D text only when H parses as a header that reports success and D is
// non-empty. Only a missing dictionary with an error shows a message; a bad or failed header, or
// an empty D, just returns nothing.
std::optional<QString>
QVTPaySelectViewController::passedData(const std::optional<QVTOrderedDictionary>& dictionary,
                                       const std::optional<QString>& error)
{
    if (!dictionary) {
        if (error)
            showReplyError(*error);
        return std::nullopt;
    }
    const std::optional<QVariant> h = replyValue(*dictionary, QStringLiteral("H"));
    const std::optional<QVariant> d = replyValue(*dictionary, QStringLiteral("D"));
    QVTResponse_Header header;
    if (!h || h->toString().isEmpty() || !header.initWithString(h->toString()) || !header.isSuccess())
        return std::nullopt;
    if (!d || d->toString().isEmpty())
        return std::nullopt;
    return d->toString();
}

// Each row needs a "code" and a "title". The list is built and spoken before the popup opens. On
// confirm, chosen gets the "code" that popupContentSelectDic holds at that moment.
void QVTPaySelectViewController::choose(const QString& speech, const QString& title, const QString& message,
                                        const QList<QVariantMap>& rows,
                                        std::function<void(const QString&)> chosen)
{
    QWidget* list = makeSelectContentView(rows);
    speak(speech);
    QPointer<QVTPaySelectViewController> self(this);
    showAlertWithTitle(title, message, kPaySelectCancelOk, list)->open([self, chosen](int index) {
        if (!self || index != 1)
            return;
        chosen(self->popupContentSelectDic().value(QStringLiteral("code")).toString());
    });
}

// A count below 2 skips the server lookup and keeps the agency already in the record. For 2 or
// more, "07" is sent with data such as "B1^001^" for beacon ID B1 and care.
void QVTPaySelectViewController::startServiceWithType(int serviceType)
{
    Record record = m_record;
    if (leadingInt(countOf(*record, serviceType)) < 2) {
        startServiceWithHelperInfoPre(record, serviceType);
        return;
    }
    QPointer<QVTPaySelectViewController> self(this);
    requestPassedData(
        QStringLiteral("07"), QStringLiteral("%1^%2^").arg(record->beaconID(), serviceCode(serviceType)),
        [self, record, serviceType](const QString& data) {
            // No agencies ends the chain here. One agency is stored without asking, and several
            // are offered for a choice.
            const QList<QVTAgency> agencies = QVTAgency_List::initWithString(data);
            if (agencies.isEmpty())
                return;
            if (agencies.size() == 1) {
                setAgency(*record, serviceType, agencies.first().code(), agencies.first().name());
                // Using self without a check is sound here: requestPassedData's reply handler
                // checked the same controller just before calling this lambda.
                self->startServiceWithHelperInfoPre(record, serviceType);
                return;
            }
            QList<QVariantMap> rows;
            for (const QVTAgency& a : agencies)
                rows.append({{QStringLiteral("code"), a.code()}, {QStringLiteral("title"), a.name()}});
            // A separate guard is needed because the choice callback runs later, after the popup
            // closes, when the controller may be gone.
            QPointer<QVTPaySelectViewController> guard(self);
            self->choose(QStringLiteral("재가기관을 선택하세요."), kAgencyTitle,
                         self->isManagerFlow() ? kAgencyTextS : kAgencyTextH, rows,
                         [guard, record, serviceType, agencies](const QString& code) {
                             for (const QVTAgency& a : agencies) {
                                 if (a.code() == code) {
                                     setAgency(*record, serviceType, a.code(), a.name());
                                     break;
                                 }
                             }
                             if (guard)
                                 guard->startServiceWithHelperInfoPre(record, serviceType);
                         });
        });
}

void QVTPaySelectViewController::startServiceWithHelperInfoPre(Record record, int serviceType)
{
    // Outside the manager flow no helper is chosen, and an empty helper code is passed on.
    if (!isManagerFlow()) {
        startServiceWithReciverInfoPre(record, serviceType, QString());
        return;
    }
    QPointer<QVTPaySelectViewController> self(this);
    // Asks for the helpers of the record's agency for this type, for example "B1^05^A100^". Zero
    // helpers stops the chain, one is used directly and several go to a choice.
    requestPassedData(
        QStringLiteral("18"),
        QStringLiteral("%1^05^%2^").arg(record->beaconID(), agencyCodeOf(*record, serviceType)),
        [self, record, serviceType](const QString& data) {
            const QList<QVTHelper> helpers = QVTHelper_List::initWithString(data);
            if (helpers.isEmpty())
                return;
            if (helpers.size() == 1) {
                self->startServiceWithReciverInfoPre(record, serviceType, helpers.first().code());
                return;
            }
            QList<QVariantMap> rows;
            for (const QVTHelper& h : helpers)
                rows.append({{QStringLiteral("code"), h.code()}, {QStringLiteral("title"), h.name()}});
            QPointer<QVTPaySelectViewController> guard(self);
            self->choose(QStringLiteral("요양요원을 선택하세요."), kHelperTitle, kHelperText, rows,
                         [guard, record, serviceType](const QString& code) {
                             if (guard)
                                 guard->startServiceWithReciverInfoPre(record, serviceType, code);
                         });
        });
}

void QVTPaySelectViewController::startServiceWithReciverInfoPre(Record record, int serviceType,
                                                                const QString& helperCode)
{
    // Only care, with a service24Yn of exactly "Y", asks for the care kind. Every other case goes
    // on with "N".
    if (serviceType != QVTServiceType_Care || record->service24Yn() != QLatin1String("Y")) {
        startServiceWithReciverInfo(record, serviceType, helperCode, QStringLiteral("N"));
        return;
    }
    const QList<QVariantMap> rows{{{QStringLiteral("code"), QStringLiteral("1111")},
                                   {QStringLiteral("title"), QStringLiteral("일반 방문요양")}},
                                  {{QStringLiteral("code"), QStringLiteral("2222")},
                                   {QStringLiteral("title"), QStringLiteral("종일방문요양")}}};
    QPointer<QVTPaySelectViewController> self(this);
    choose(QStringLiteral("방문요양 종류를 선택하세요."), kCareKindTitle, QString(), rows,
           [self, record, serviceType, helperCode](const QString& code) {
               // Code "1111" (regular visit care) maps to "N". Any other code, "2222" for all-day
               // care included, maps to "Y".
               if (self)
                   self->startServiceWithReciverInfo(record, serviceType, helperCode,
                                                     code == QLatin1String("1111") ? QStringLiteral("N")
                                                                                   : QStringLiteral("Y"));
           });
}

void QVTPaySelectViewController::startServiceWithReciverInfo(Record record, int serviceType,
                                                             const QString& helperCode,
                                                             const QString& service24Yn)
{
    const QString word = serviceWord(serviceType);
    const QString when = QStringLiteral("%1 %2").arg(record->startDate(), record->startTime());
    // Builds "<name>님의 방문요양 서비스를 시작합니다." plus a newline and the date and time. The trimmed service
    // word and the date-time part are shown in red.
    const QString text =
        QStringLiteral("%1님의 ").arg(record->reciverName()) + word +
        (isManagerFlow() ? QStringLiteral("업무를 시작합니다.") : QStringLiteral("서비스를 시작합니다.")) +
        QStringLiteral("\n") + when;
    QPointer<QVTPaySelectViewController> self(this);
    showAlertWithTitleAttMessage(
        kAlertTitle, attributedHtml(QVTExtensions::makeAttStringWithRed(text, word.trimmed(), when)),
        kPaySelectCancelOk)
        ->open([self, record, serviceType, helperCode, service24Yn](int index) {
            if (!self || index != 1)
                return;
            const auto start = [self, record, serviceType, helperCode, service24Yn](int answer) {
                if (self && answer == 1)
                    self->startServiceProcess(record, serviceType, helperCode, service24Yn);
            };
            // At most one duplicate warning is shown, and the general duplicate flag is checked
            // before the bath one. Confirming the warning starts the service. With neither flag
            // set, start(1) proceeds as if confirmed.
            if (record->serviceDupliteYn() == QLatin1String("Y"))
                self->showAlertWithTitle(kAlertTitle, kTwoHourText.arg(record->reciverName()),
                                         kPaySelectCancelOk)
                    ->open(start);
            else if (record->bathserviceDupliteYn() == QLatin1String("Y"))
                self->showAlertWithTitle(kAlertTitle, kBathOnceText, kPaySelectCancelOk)->open(start);
            else
                start(1);
        });
}

void QVTPaySelectViewController::startServiceProcess(Record record, int serviceType,
                                                     const QString& helperCode, const QString& service24Yn)
{
    const QString approval = QStringLiteral("%1님의 ").arg(record->reciverName()) + serviceWord(serviceType) +
                             (isManagerFlow() ? QStringLiteral("업무 시작이 승인되었습니다.")
                                              : QStringLiteral("서비스 시작이 승인되었습니다."));
    const QVTCoordinate where = appInfo().coordinate();
    // Eleven fields, joined by '^' with a trailing '^'. The ninth field is the helper code in the
    // manager flow and service24Yn otherwise. The manager flow sends "15"; any other flow sends
    // "11".
    const QStringList fields{record->beaconID(),
                             record->tagType(),
                             serviceCode(serviceType),
                             record->startStr(),
                             agencyCodeOf(*record, serviceType),
                             sixDecimals(where.latitude),
                             sixDecimals(where.longitude),
                             sixDecimals(appInfo().altitude()),
                             isManagerFlow() ? helperCode : service24Yn,
                             record->reciveNumber(),
                             QStringLiteral("20190612")};
    const QString data = fields.join(QLatin1Char('^')) + QLatin1Char('^');
    QPointer<QVTPaySelectViewController> self(this);
    sendRequest(
        isManagerFlow() ? QStringLiteral("15") : QStringLiteral("11"), data, std::nullopt,
        [self, record, approval](const QString& workCode,
                                 const std::optional<QVTOrderedDictionary>& dictionary,
                                 const std::optional<QString>& error) {
            if (!self)
                return;
            self->responseAPI(workCode, dictionary, error);
            if (!dictionary) {
                if (error)
                    self->showReplyError(*error);
                return;
            }
            // The header is parsed here instead of through passedData, so a "16" approval goes on
            // even when D is empty.
            const std::optional<QVariant> h = replyValue(*dictionary, QStringLiteral("H"));
            QVTResponse_Header header;
            if (!h || h->toString().isEmpty() || !header.initWithString(h->toString()) || !header.isSuccess())
                return;
            // Only reply work codes "12" and "16" count as approval; any other code ends the flow
            // without a message.
            const bool care = header.workCode() == QLatin1String("12");
            if (!care && header.workCode() != QLatin1String("16"))
                return;
            if (care) {
                const std::optional<QVariant> d = replyValue(*dictionary, QStringLiteral("D"));
                // For "12", the second '^' part of D is stored with the beacon ID. For example, D
                // "X^R9^" with beacon B1 stores "B1^R9". With fewer than two parts, only a warning
                // is logged.
                const QStringList parts = (d ? d->toString() : QString()).split(QLatin1Char('^'));
                if (parts.size() >= 2)
                    Settings::setServiceStart(record->beaconID() + QLatin1Char('^') + parts.at(1));
                else
                    qCWarning(lcVisit).noquote()
                        << QStringLiteral("service start approved without the recipient number: not stored");
            }
            // Starts beacon region monitoring through the app delegate when one exists, before the
            // approval is spoken and shown.
            if (AppDelegateInterface* delegate = appDelegate())
                delegate->startBeaconRegionForMonitoring();
            self->speak(QStringLiteral("승인 되었습니다."));
            QPointer<QVTPaySelectViewController> guard(self);
            self->showAlertWithTitleAttMessage(
                    kAlertTitle,
                    attributedHtml(QVTExtensions::makeAttStringWithRed(approval, QStringLiteral("승인"))),
                    {QStringLiteral("확인")})
                ->open([guard](int) {
                    // Closing the approval popup with either button goes on to the battery check.
                    if (guard)
                        guard->batteryCheckPopup();
                });
        });
}

void QVTPaySelectViewController::batteryCheckPopup()
{
    AppDelegateInterface* delegate = appDelegate();
    // With no delegate the value is empty, and leadingInt turns that into 0.
    const QString battery = delegate ? delegate->beaconBatteryValue() : QString();
    qCInfo(lcVisit).noquote()
        << QStringLiteral("[QVTPaySelectViewControoller]batteryCheckPopup ==> %1").arg(battery);
    // A leading integer below 2, an empty value included, calls exitApp at once with no popup. A
    // value of 2 or more first shows kLowBatteryText and calls exitApp once the popup is closed.
    if (leadingInt(battery) < 2) {
        exitApp(false);
        return;
    }
    QPointer<QVTPaySelectViewController> self(this);
    showAlertWithTitle(kAlertTitle, kLowBatteryText, {QStringLiteral("확인")})->open([self](int) {
        if (self)
            self->exitApp(false);
    });
}

} // namespace hc
