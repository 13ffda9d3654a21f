/*
 * Runs the signature screen for terms consent, the worker's visit-end signature, the recipient's
 * signature with its second step, and a trainee's signature. viewDidLoad builds a title bar, a
 * report-time progress bar, a drawing pad over a hint picture and three buttons, and picks the
 * title and cancel label from the sign type and user type. Confirm turns the drawing into text; by
 * sign type it then sends terms or trainee data, pushes the next signature screen, or starts the
 * visit end. Visit end is a chain of alert, send, reply, optional all-day question, battery check
 * and exit. m_requestInFlight and m_visitEndAccepted keep that chain from sending twice.
 */
#include "report/QVTSignatureViewController.h"

#include "model/QVTAppInfo.h"
#include "model/QVTExtensions.h"
#include "model/QVTResponse_Header.h"
#include "model/QVTUserInfo.h"
#include "model/Settings.h"
#include "model/VisitRecords.h"
#include "model/VisitReportModels.h"
#include "net/QVTHTTPClient.h"
#include "platform/Log.h"
#include "platform/ui/Fonts.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/NotificationCenter.h"
#include "platform/ui/Services.h"
#include "platform/ui/View.h"
#include "platform/ui/Window.h"
#include "report/SignaturePadView.h"
#include "report/VisitEndRecord.h"
#include "ui/AppDelegateInterface.h"
#include "ui/AppTimers.h"
#include "ui/AttributedText.h"
#include "ui/QVTPopupView.h"

#include <QHash>
#include <QLabel>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>

namespace hc {

namespace {

const QStringList kSignatureOk = {QStringLiteral("확인")};
const QStringList kSignatureCancelOk = {QStringLiteral("취소"), QStringLiteral("확인")};
constexpr int kTitleBarHeight = 60;
constexpr int kProgressHeight = 6;
constexpr int kButtonBarHeight = 70;

// The first entry with the key wins; a missing key reads as an empty text.
QString replyField(const QVTOrderedDictionary& dictionary, const QString& key)
{
    for (const auto& [name, value] : dictionary) {
        if (name == key)
            return value.toString();
    }
    return QString();
}

// Success means a dictionary whose non-empty "H" parses and carries "00". Anything else, a
// transport failure included, is not success.
bool successHeader(const std::optional<QVTOrderedDictionary>& dictionary)
{
    if (!dictionary)
        return false;
    const QString text = replyField(*dictionary, QStringLiteral("H"));
    if (text.isEmpty())
        return false;
    QVTResponse_Header header;
    return header.initWithString(text) && header.responseCode() == QLatin1String("00");
}

// The hint behind the drawing. Its layout name is "ios_signbg_01" (care worker) or "ios_signbg_02"
// (the view's "imageName"), but the picture is this screen's own: it names the care worker
// ("요양요원 서명란") only on the care worker's own pad and nobody ("서명란") on every other pad. The
// pictures are drawn once and kept here, not among the app's named images: the main screen shows
// its own background under the same layout names.
QPixmap hintImage(const QString& text, const QSize& size)
{
    // Cached by text alone: the first size drawn for a text is returned again for later calls,
    // whatever size they pass.
    static QHash<QString, QPixmap> drawn;
    if (const auto found = drawn.constFind(text); found != drawn.cend())
        return *found;
    // expandedTo keeps the pixmap at least 1x1, so a label not yet laid out still gets a picture
    // that can be drawn on.
    QPixmap pixmap(size.expandedTo(QSize(1, 1)));
    pixmap.fill(QColor(248, 248, 248));
    QPainter painter(&pixmap);
    painter.setPen(QColor(200, 200, 200));
    painter.setFont(ui::boldSystemFont(22));
    painter.drawText(pixmap.rect(), Qt::AlignCenter, text);
    painter.end();
    drawn.insert(text, pixmap);
    return pixmap;
}

// Gives no value when the key is absent or the stored variant cannot convert to T, so callers can
// tell a missing record from a default one.
template <class T> std::optional<T> paramValue(const QVariantMap& dic, const QString& key)
{
    const QVariant value = dic.value(key);
    if (!value.isValid() || !value.canConvert<T>())
        return std::nullopt;
    return value.value<T>();
}

} // namespace

// One hooks object per process, created on first use. Its functions may be empty, and each caller
// here checks one before calling it.
SignatureScreenHooks& SignatureScreenHooks::installed()
{
    static SignatureScreenHooks hooks;
    return hooks;
}

QVTSignatureViewController::QVTSignatureViewController(int signType, int serviceType, QObject* parent)
    : QVTBaseViewController(parent), m_signType(signType), m_serviceType(serviceType)
{
}

// Read from the app info on every call rather than kept, so each check sees the currently selected
// user type.
int QVTSignatureViewController::userType() const
{
    return appInfo().userInfo().selectUserType();
}

void QVTSignatureViewController::viewDidLoad()
{
    QVTBaseViewController::viewDidLoad();
    QWidget* root = view();
    const QRect screen = ui::mainScreenBounds();
    root->resize(screen.size());
    const int width = screen.width();

    auto* titleBar = new ui::View(root);
    titleBar->setObjectName(QStringLiteral("topTitleView"));
    titleBar->setBackgroundColor(QColor(142, 18, 14));
    titleBar->setGeometry(0, 0, width, kTitleBarHeight);
    auto* title = new QLabel(QStringLiteral("서명"), titleBar);
    title->setObjectName(QStringLiteral("lbTitle"));
    title->setAlignment(Qt::AlignCenter);
    title->setFont(ui::boldSystemFont(18));
    title->setStyleSheet(QStringLiteral("color: white"));
    title->setGeometry(0, 0, width, kTitleBarHeight);
    setLbTitle(title);
    // Back to the screen below (the report, the worker's pad, the terms page or the main screen).
    addBackButton(titleBar);

    m_progressView = new QProgressBar(root);
    m_progressView->setObjectName(QStringLiteral("progressView"));
    // The bar runs from 0 to kReportSeconds and is moved by reportTimeTic as the report timer
    // counts.
    m_progressView->setRange(0, kReportSeconds);
    m_progressView->setTextVisible(false);
    m_progressView->setGeometry(0, kTitleBarHeight, width, kProgressHeight);

    // The hint picture and the pad share one rectangle between the progress bar and the button
    // bar, 10 in from each edge. The picture is created first, so it lies under the pad.
    const QRect area(10, kTitleBarHeight + kProgressHeight + 10, width - 20,
                     screen.height() - kTitleBarHeight - kProgressHeight - kButtonBarHeight - 20);
    m_ivContentsbg = new QLabel(root);
    m_ivContentsbg->setObjectName(QStringLiteral("ivContentsbg"));
    m_ivContentsbg->setGeometry(area);
    m_ivContentsbg->setScaledContents(true);
    m_contentsView = new SignaturePadView(root);
    m_contentsView->setObjectName(QStringLiteral("contentsView"));
    m_contentsView->setGeometry(area);
    // The hint hides on the first touch of the pad and comes back only through showHint.
    connect(m_contentsView, &SignaturePadView::touchBegan, this, [this] {
        if (m_ivContentsbg)
            m_ivContentsbg->hide();
    });

    auto* bar = new ui::View(root);
    bar->setObjectName(QStringLiteral("buttonBar"));
    bar->setGeometry(0, screen.height() - kButtonBarHeight, width, kButtonBarHeight);
    // Three equal buttons with 10 between them: on a 375-wide screen each is (375 - 40) / 3 = 111
    // wide.
    const int buttonWidth = (width - 40) / 3;
    m_btnRetry = new QPushButton(QStringLiteral("다시하기"), bar);
    m_btnRetry->setObjectName(QStringLiteral("btnRetry"));
    m_btnCancel = new QPushButton(QStringLiteral("취소"), bar);
    m_btnCancel->setObjectName(QStringLiteral("btnCancel"));
    m_btnConfirm = new QPushButton(QStringLiteral("확인"), bar);
    m_btnConfirm->setObjectName(QStringLiteral("btnConfirm"));
    int x = 10;
    for (QPushButton* button : {m_btnRetry.data(), m_btnCancel.data(), m_btnConfirm.data()}) {
        button->setGeometry(x, 10, buttonWidth, kButtonBarHeight - 20);
        button->setFont(ui::boldSystemFont(17));
        button->setStyleSheet(
            QStringLiteral("QPushButton { color: white; border-radius: 5px; background: %1 }")
                .arg(button == m_btnConfirm ? QStringLiteral("#8e120e") : QStringLiteral("#5a5a5a")));
        x += buttonWidth + 10;
    }
    connect(m_btnRetry, &QPushButton::clicked, this, [this] { reTryButtonAction(); });
    connect(m_btnCancel, &QPushButton::clicked, this, [this] { cancelButtonAction(); });
    connect(m_btnConfirm, &QPushButton::clicked, this, [this] { confirmButtonAction(); });

    const int user = userType();
    // The time bar and its tick observer are used only for a care worker on a screen other than
    // terms; everyone else gets no time display here.
    if (user == QVTUserType_Helper && m_signType != QVTSignType_Terms) {
        m_progressView->setValue(0);
        m_progressView->show();
        ui::Services::notifications().addObserver(AppTimers::kReportTimeTic, this,
                                                  [this](const QVariantMap&) { reportTimeTic(); });
    } else {
        m_progressView->hide();
    }

    // Combinations not listed keep the title "서명".
    if (m_signType == QVTSignType_Terms)
        title->setText(QStringLiteral("약관동의 서명"));
    else if (m_signType == QVTSignType_Worker && user == QVTUserType_Helper)
        title->setText(QStringLiteral("요양요원 서명"));
    else if (m_signType == QVTSignType_Worker && user == QVTUserType_ServiceManager)
        title->setText(QStringLiteral("서비스관리자 서명"));
    else if (m_signType == QVTSignType_Recipient && user == QVTUserType_Helper)
        title->setText(QStringLiteral("수급자(보호자) 서명"));
    else if (m_signType == QVTSignType_Trainee && user == QVTUserType_Student)
        title->setText(QStringLiteral("교육생 서명"));

    AppDelegateInterface* delegate = appDelegate();
    // Both recipient steps turn cancel into a skip. Terms turns it into an exit during the
    // agreement flow, which is the case where cancelButtonAction exits the app.
    if (m_signType == QVTSignType_Recipient || m_signType == QVTSignType_RecipientSecond)
        m_btnCancel->setText(QStringLiteral("생략하기"));
    else if (m_signType == QVTSignType_Terms && delegate && delegate->agreeNavigationController())
        m_btnCancel->setText(QStringLiteral("종료"));
}

bool QVTSignatureViewController::holdsUnsentInput() const
{
    // Only the three visit-end sign types hold input, and only until the server has accepted the
    // visit end; terms and trainee screens never report any here.
    const bool visitEnd = m_signType == QVTSignType_Worker || m_signType == QVTSignType_Recipient ||
                          m_signType == QVTSignType_RecipientSecond;
    return visitEnd && !m_visitEndAccepted;
}

QString QVTSignatureViewController::hintText() const
{
    return userType() == QVTUserType_Helper && m_signType == QVTSignType_Worker ? kWorkerHintText
                                                                                : kNeutralHintText;
}

void QVTSignatureViewController::showHint()
{
    if (!m_ivContentsbg)
        return;
    // A user who is not logged in gets no hint at all.
    if (!appInfo().isLogin()) {
        m_ivContentsbg->hide();
        return;
    }
    const QString name =
        userType() == QVTUserType_Helper ? QStringLiteral("ios_signbg_01") : QStringLiteral("ios_signbg_02");
    m_ivContentsbg->setPixmap(hintImage(hintText(), m_ivContentsbg->size()));
    // The layout name is kept as a property beside the picture; the picture itself depends on
    // hintText, not on this name.
    m_ivContentsbg->setProperty("imageName", name);
    m_ivContentsbg->show();
}

void QVTSignatureViewController::viewWillAppear(bool animated)
{
    QVTBaseViewController::viewWillAppear(animated);
    showHint();
    // Coming back to a pad that still holds a drawing hides the hint that showHint has just shown
    // again.
    if (m_contentsView && m_contentsView->canvas().hasImage() && m_ivContentsbg)
        m_ivContentsbg->hide();

    const int user = userType();
    QString sentence;
    // Only terms, the worker's own pad and a trainee's pad are spoken to; recipient steps stay
    // silent.
    if (m_signType == QVTSignType_Terms)
        sentence = QStringLiteral("약관동의에 대한 서명을 입력하세요.");
    else if ((m_signType == QVTSignType_Worker &&
              (user == QVTUserType_Helper || user == QVTUserType_ServiceManager)) ||
             (m_signType == QVTSignType_Trainee && user == QVTUserType_Student))
        sentence = QStringLiteral("서명 해 주세요.");
    if (!sentence.isEmpty()) {
        if (AppDelegateInterface* delegate = appDelegate())
            delegate->textToSpeech(sentence);
    }
}

void QVTSignatureViewController::reTryButtonAction()
{
    showHint();
    if (m_contentsView)
        m_contentsView->clear();
}

std::optional<QString> QVTSignatureViewController::imageText(const QImage& image)
{
    // Three outcomes: the encoded text, an empty text when there is no drawing, or no value after
    // an error alert. Callers can therefore tell a blank pad from a failed encoding.
    const SignatureImageText::Result result = SignatureImageText::fromImage(image);
    switch (result.status) {
    case SignatureImageText::Status::Ok:
        return result.text;
    case SignatureImageText::Status::NoImage:
        return QString();
    default:
        showAlertWithTitle(kAlertTitle, kImageErrorText, kSignatureOk)->open();
        return std::nullopt;
    }
}

void QVTSignatureViewController::confirmButtonAction()
{
    if (m_signType == QVTSignType_RecipientSecond || m_requestInFlight)
        return; // only its skip sends; nothing while a request awaits its reply
    const std::optional<QString> text = imageText(m_contentsView ? m_contentsView->image() : QImage());
    if (!text)
        return;
    // A blank pad asks for a signature instead of sending anything.
    if (text->isEmpty()) {
        showAlertWithTitle(kAlertTitle, kNeedSignatureText, kSignatureOk)->open();
        return;
    }
    switch (m_signType) {
    case QVTSignType_Terms:
        sendTerms(*text);
        break;
    case QVTSignType_Worker:
        // A service manager's worker signature ends the visit itself. A care worker's moves on to
        // the recipient pad, which receives this drawing as its first sign.
        if (userType() == QVTUserType_ServiceManager)
            confirmProcessWithSignature(true);
        else
            pushNext(QVTSignType_Recipient, QImage());
        break;
    case QVTSignType_Recipient:
        confirmProcessWithSignature(true);
        break;
    case QVTSignType_Trainee:
        sendTrainee(*text);
        break;
    default:
        break;
    }
}

// The next screen gets the same parameters. Its first sign is this pad's drawing for the recipient
// screen; otherwise this screen's own first sign is passed on. Without a navigation stack the new
// screen is deleted unshown.
void QVTSignatureViewController::pushNext(int signType, const QImage& secondSign)
{
    auto* next = new QVTSignatureViewController(signType, m_serviceType);
    next->setParamDic(m_paramDic);
    next->setFirstSign(signType == QVTSignType_Recipient ? m_contentsView->image() : m_firstSign);
    next->setSecondSign(secondSign);
    if (ui::NavigationController* stack = navigationController())
        stack->pushViewController(next, true);
    else
        delete next;
}

void QVTSignatureViewController::cancelButtonAction()
{
    ui::NavigationController* stack = navigationController();
    switch (m_signType) {
    case QVTSignType_Terms: {
        AppDelegateInterface* delegate = appDelegate();
        // During the agreement flow, cancelling terms exits the app; elsewhere it only goes back.
        if (delegate && delegate->agreeNavigationController())
            exitApp(true);
        else if (stack)
            stack->popViewController(true);
        break;
    }
    case QVTSignType_Recipient:
        // Skipping clears the pad first. A care worker then ends the visit without a recipient
        // signature, and any other user moves to the second recipient step.
        reTryButtonAction();
        if (userType() == QVTUserType_Helper)
            confirmProcessWithSignature(false);
        else
            pushNext(QVTSignType_RecipientSecond, m_contentsView ? m_contentsView->image() : QImage());
        break;
    case QVTSignType_RecipientSecond:
        // The second recipient step can only end the visit unsigned, since its confirm button does
        // nothing.
        reTryButtonAction();
        confirmProcessWithSignature(false);
        break;
    default:
        if (stack)
            stack->popViewController(true);
        break;
    }
}

void QVTSignatureViewController::confirmProcessWithSignature(bool recipientSigned)
{
    // One send at a time: a tap while a request awaits its reply is ignored.
    if (m_requestInFlight)
        return;
    if (m_visitEndAccepted) {
        // Sent and accepted: only the all-day step that did not finish is repeated.
        if (m_allDayPending)
            service24YnProcess(m_allDayBeaconID, m_allDayAllowNum);
        return;
    }
    // The location hook, when installed, is started before the record is built.
    if (const auto& start = SignatureScreenHooks::installed().startUpdatingLocation)
        start();

    const int user = userType();
    VisitEndInputs in;
    in.userType = user;
    in.serviceType = m_serviceType;
    // A missing end record becomes a default one. The care, bath and nurse reports stay without
    // value when the parameters do not hold them.
    in.end = paramValue<QVTBeaconProcess_End>(m_paramDic, QVTBeaconProcess_End::dictionaryKey())
                 .value_or(QVTBeaconProcess_End());
    in.care = paramValue<QVTVisitReport_Care>(m_paramDic, QVTVisitReport_Care::dictionaryKey());
    in.bath = paramValue<QVTVisitReport_Bath>(m_paramDic, QVTVisitReport_Bath::dictionaryKey());
    in.nurse = paramValue<QVTVisitReport_Nurse>(m_paramDic, QVTVisitReport_Nurse::dictionaryKey());
    const QVTCoordinate coordinate = appInfo().coordinate();
    in.latitude = coordinate.latitude;
    in.longitude = coordinate.longitude;
    in.altitude = appInfo().altitude();
    if (const auto& battery = SignatureScreenHooks::installed().beaconBatteryValue)
        in.beaconBatteryValue = battery();
    in.recipientSigned = recipientSigned;

    QStringList files;
    // A care worker sends the worker's drawing from the earlier pad first and, when the recipient
    // signed, this pad's drawing second; any other user sends only this pad. Any encoding error
    // stops here, after its alert.
    if (user == QVTUserType_Helper) {
        const std::optional<QString> worker = imageText(m_firstSign);
        if (!worker)
            return;
        files << *worker;
        if (recipientSigned) {
            const std::optional<QString> recipient =
                imageText(m_contentsView ? m_contentsView->image() : QImage());
            if (!recipient)
                return;
            files << *recipient;
        }
    } else {
        const std::optional<QString> own = imageText(m_contentsView ? m_contentsView->image() : QImage());
        if (!own)
            return;
        files << *own;
    }

    // The record, work code and both messages come from VisitEndRecord. The beacon ID and allow
    // number are kept for a possible all-day step.
    const QString record = VisitEndRecord::text(in);
    const QString workCode = VisitEndRecord::workCode(user);
    const QString confirmation = VisitEndRecord::confirmationMessage(user, m_serviceType, in.end);
    const QString success = VisitEndRecord::successMessage(user, m_serviceType, in.end);
    const QString sendWord = QStringLiteral("전송");
    const QString beaconID = in.end.beaconID();
    const QString allowNum = in.end.allowNum();
    // Only the work code and the counts of fields and files are logged, never their content.
    qCInfo(lcReport).noquote() << QStringLiteral("visit end %1: %2 fields, %3 signature file(s)")
                                      .arg(workCode)
                                      .arg(VisitEndRecord::fields(in).size())
                                      .arg(files.size());

    QPointer<QVTSignatureViewController> self = this;
    showAlertWithTitleAttMessage(kAlertTitle,
                                 attributedHtml(QVTExtensions::makeAttStringWithRed(confirmation, sendWord)),
                                 kSignatureCancelOk)
        ->open([self, workCode, record, files, beaconID, allowNum, success](int index) {
            // Sending waits for the second button of the confirmation; the report timer stops just
            // before the send.
            if (!self || index != 1)
                return;
            if (AppDelegateInterface* delegate = appDelegate())
                delegate->stopReportTimer();
            self->sendInFlight(workCode, record, files,
                               [self, beaconID, allowNum, success](
                                   const QString&, const std::optional<QVTOrderedDictionary>& dictionary,
                                   const std::optional<QString>& error) {
                                   self->handleVisitEndReply(dictionary, error, beaconID, allowNum, success);
                               });
        });
}

void QVTSignatureViewController::errorAlert(const std::optional<QVTOrderedDictionary>& dictionary,
                                            const std::optional<QString>& error)
{
    // Shows the transport error only when there is no dictionary at all; replies that have one are
    // judged by their callers.
    if (!dictionary && error)
        showReplyError(*error);
}

void QVTSignatureViewController::handleVisitEndReply(const std::optional<QVTOrderedDictionary>& dictionary,
                                                     const std::optional<QString>& error,
                                                     const QString& beaconID, const QString& allowNum,
                                                     const QString& successText)
{
    // A reply without a header is silent. A failed reply shows its message unless it is marked as
    // a server failure, and in both cases the screen stays and confirm may send again.
    const VisitEndReply reply = VisitEndReply::read(dictionary);
    switch (reply.kind) {
    case VisitEndReply::Kind::TransportError:
        errorAlert(dictionary, error);
        return;
    case VisitEndReply::Kind::NoHeader:
        return;
    case VisitEndReply::Kind::Failed:
        if (!reply.serverFailure)
            showAlertWithTitle(kAlertTitle, reply.message, kSignatureOk)->open();
        return;
    case VisitEndReply::Kind::Accepted:
        break;
    }
    // From here the visit end counts as accepted: later confirms do not resend and only repeat a
    // pending all-day step, using the beacon ID and allow number kept here.
    m_visitEndAccepted = true;
    m_allDayPending = reply.allDay;
    m_allDayBeaconID = beaconID;
    m_allDayAllowNum = allowNum;
    qCInfo(lcReport).noquote() << QStringLiteral("visit end accepted%1")
                                      .arg(reply.allDay ? QStringLiteral(", all-day care offered")
                                                        : QString());
    if (AppDelegateInterface* delegate = appDelegate())
        delegate->textToSpeech(kSentSpoken);
    QPointer<QVTSignatureViewController> self = this;
    const bool allDay = reply.allDay;
    showAlertWithTitleAttMessage(
        kAlertTitle, attributedHtml(QVTExtensions::makeAttStringWithRed(successText, QStringLiteral("전송"))),
        kSignatureOk)
        ->open([self, allDay, beaconID, allowNum](int) {
            if (!self)
                return;
            // When all-day care is offered, the question follows. Otherwise the stored service
            // start is cleared and the battery check leads to exit.
            if (allDay) {
                self->service24YnProcess(beaconID, allowNum);
            } else {
                Settings::setServiceStart(QString());
                self->batteryCheckPopup();
            }
        });
}

void QVTSignatureViewController::service24YnProcess(const QString& beaconID, const QString& allowNum)
{
    QPointer<QVTSignatureViewController> self = this;
    showAlertWithTitle(kAlertTitle, kAllDayQuestion, kSignatureCancelOk)
        ->open([self, beaconID, allowNum](int index) {
            if (!self)
                return;
            // Any button but the second declines: the pending flag and the service start are
            // cleared before the battery check.
            if (index != 1) {
                self->m_allDayPending = false;
                Settings::setServiceStart(QString()); // the visit has ended and does not continue
                self->batteryCheckPopup();
                return;
            }
            // Accepting sends request "43" with the allow number as its only data.
            self->sendInFlight(QStringLiteral("43"), allowNum, std::nullopt,
                               [self, beaconID](const QString&,
                                                const std::optional<QVTOrderedDictionary>& dictionary,
                                                const std::optional<QString>& error) {
                                   self->errorAlert(dictionary, error);
                                   const std::optional<QString> approved = allDayApproval(dictionary);
                                   if (!approved)
                                       return; // the screen stays; confirm asks again
                                   self->m_allDayPending = false;
                                   // On approval the service start becomes beaconID^approval: "B1"
                                   // and "A7" give "B1^A7". It is stored only after the approval
                                   // alert is closed.
                                   const QString record = beaconID + QLatin1Char('^') + *approved;
                                   self->showAlertWithTitle(kAlertTitle, kAllDayApproved, kSignatureOk)
                                       ->open([self, record](int) {
                                           if (!self)
                                               return;
                                           Settings::setServiceStart(record);
                                           self->batteryCheckPopup();
                                       });
                               });
        });
}

void QVTSignatureViewController::batteryCheckPopup()
{
    QString list;
    if (const auto& battery = SignatureScreenHooks::installed().beaconBatteryValue)
        list = battery();
    // The hook's battery list is graded by VisitEndRecord::batteryLevel. Below 2 the app exits at
    // once; otherwise the battery message comes first and exit follows its button.
    if (VisitEndRecord::batteryLevel(list) < 2) {
        exitApp(false);
        return;
    }
    QPointer<QVTSignatureViewController> self = this;
    showAlertWithTitle(kAlertTitle, kBatteryText, kSignatureOk)->open([self](int) {
        if (self)
            self->exitApp(false);
    });
}

void QVTSignatureViewController::sendInFlight(const QString& workCode, const std::optional<QString>& data,
                                              const std::optional<QStringList>& files, ReplyHandler handler)
{
    QPointer<QVTSignatureViewController> self = this;
    // The flag is set here and cleared when the reply arrives. The reply then goes to responseAPI
    // before the caller's handler.
    m_requestInFlight = true;
    sendRequest(workCode, data, files,
                [self, handler](const QString& code, const std::optional<QVTOrderedDictionary>& dictionary,
                                const std::optional<QString>& error) {
                    self->m_requestInFlight = false;
                    self->responseAPI(code, dictionary, error);
                    handler(code, dictionary, error);
                });
}

void QVTSignatureViewController::sendSigned(
    const QString& workCode, const QString& data, const QString& signatureText,
    std::function<void(const QVTOrderedDictionary& dictionary)> onSuccess)
{
    QPointer<QVTSignatureViewController> self = this;
    // Sends exactly one signature file with the data. Transport errors get an alert, and onSuccess
    // runs only for a "00" header.
    sendInFlight(workCode, data, QStringList{signatureText},
                 [self, onSuccess](const QString&, const std::optional<QVTOrderedDictionary>& dictionary,
                                   const std::optional<QString>& error) {
                     self->errorAlert(dictionary, error);
                     if (successHeader(dictionary))
                         onSuccess(*dictionary);
                 });
}

void QVTSignatureViewController::sendTerms(const QString& signatureText)
{
    // Terms data is the "agree" parameter followed by "^".
    const QString data = m_paramDic.value(QStringLiteral("agree")).toString() + QLatin1Char('^');
    QPointer<QVTSignatureViewController> self = this;
    sendSigned(QStringLiteral("02"), data, signatureText, [self](const QVTOrderedDictionary&) {
        AppDelegateInterface* delegate = appDelegate();
        // In the agreement flow its stack is dismissed and the login hook runs afterwards.
        // Otherwise first launch is marked done, and the set-up alert leads to login.
        if (delegate && delegate->agreeNavigationController()) {
            delegate->agreeNavigationController()->dismiss(true, [] {
                if (const auto& next = SignatureScreenHooks::installed().moveToLoginAfterProcess)
                    next();
            });
            return;
        }
        Settings::setFirstLaunch(kFirstLaunchDone);
        self->showAlertWithTitle(kAlertTitle, kSetUpDoneText, kSignatureOk)->open([](int) {
            if (AppDelegateInterface* d = appDelegate())
                d->moveToLogin();
        });
    });
}

void QVTSignatureViewController::sendTrainee(const QString& signatureText)
{
    const QString data =
        m_paramDic.value(QStringLiteral("QVTQRcodeReport_Student")).toString() + QLatin1Char('^');
    QPointer<QVTSignatureViewController> self = this;
    sendSigned(QStringLiteral("64"), data, signatureText, [self](const QVTOrderedDictionary& dictionary) {
        // Shows the first "^"-field of the reply data. Its button pops this screen and logs the
        // user out.
        const QString message = replyField(dictionary, QStringLiteral("D")).split(QLatin1Char('^')).value(0);
        self->showAlertWithTitle(kAlertTitle, message, kSignatureOk)->open([self](int) {
            if (!self)
                return;
            if (ui::NavigationController* stack = self->navigationController())
                stack->popViewController(true);
            if (AppDelegateInterface* d = appDelegate())
                d->logout();
        });
    });
}

void QVTSignatureViewController::reportTimeTic()
{
    AppDelegateInterface* delegate = appDelegate();
    if (!delegate || !m_progressView)
        return;
    const int count = delegate->reportTimerCnt();
    // Each tick sets the bar to the timer count, clamped to 0 through kReportSeconds.
    m_progressView->setValue(qBound(0, count, kReportSeconds));
    ui::NavigationController* stack = navigationController();
    // The timeout alert opens only when the count is 0 or below and this screen is the top of its
    // stack.
    if (count > 0 || !stack || stack->topViewController() != this)
        return;
    // Held by QPointer, so the alert's button does nothing if the stack is gone by then.
    // Dismissing it also clears the delegate's report stack.
    QPointer<ui::NavigationController> report = stack;
    showAlertWithTitle(kAlertTitle, kTimeOutText, kSignatureOk)->open([report](int) {
        if (!report)
            return;
        report->dismiss(true, [] {
            if (AppDelegateInterface* d = appDelegate())
                d->setReportNavigationController(nullptr);
        });
    });
}

} // namespace hc
