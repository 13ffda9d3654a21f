/*
 * Lays out the combined report screen directly. It has a title bar with cancel, a fixed top area
 * with the visit text, the report time text and a progress bar, a scroll area holding the
 * minutes-left field, and a bottom send button. Typed text in the remaining-time field goes
 * straight to m_form. When editing finishes, the form's endEditing answer replaces what is shown.
 * Sending first clears focus so that this answer is in place. It then asks sendCheck, and either
 * shows its text in an alert or logs and passes the form's handover to the signature push.
 */
#include "report/QVTReportVisitViewController.h"

#include "platform/Log.h"
#include "platform/ui/Fonts.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/NotificationCenter.h"
#include "platform/ui/Services.h"
#include "platform/ui/View.h"
#include "platform/ui/Window.h"
#include "report/QVTSignatureViewController.h"
#include "ui/AppDelegateInterface.h"
#include "ui/AppTimers.h"
#include "ui/QVTPopupView.h"
#include "ui/ScrollView.h"

namespace hc {

namespace {
// The single button label for every alert on this screen.
const QStringList kCombinedReportOk = {QStringLiteral("확인")};
constexpr int kReportTitleHeight = ReportScreenCommon::kTitleHeight;
// Height of the top area. The progress bar occupies its last 4 points, from y 86 to 90.
constexpr int kTopHeight = 90;
constexpr int kSendHeight = ReportScreenCommon::kBottomHeight;
} // namespace

// m_common is given this screen, so the title bar, bottom button, timer and cancel it makes belong
// to this screen.
QVTReportVisitViewController::QVTReportVisitViewController(int serviceType, QObject* parent)
    : QVTBaseViewController(parent), m_serviceType(serviceType), m_common(this)
{
}

void QVTReportVisitViewController::viewDidLoad()
{
    QVTBaseViewController::viewDidLoad();
    QWidget* root = view();
    // The root view is resized to the main screen, and every geometry below is derived from that
    // size.
    const QRect screen = ui::mainScreenBounds();
    root->resize(screen.size());
    const int width = screen.width();

    m_buttonCancel =
        m_common.makeTitleBar(width, QStringLiteral("서비스 기록"), QStringLiteral("btnTagCancel"));
    connect(m_buttonCancel, &QPushButton::clicked, this, [this] { tagCancelButtonAction(); });

    // The area above the scrolling part: the visit and the report time.
    auto* top = new QWidget(root);
    top->setObjectName(QStringLiteral("topContentsView"));
    top->setGeometry(0, kReportTitleHeight, width, kTopHeight);
    m_serviceInfo = new QLabel(m_form.serviceInfoText(), top);
    m_serviceInfo->setObjectName(QStringLiteral("lbServiceInfo"));
    m_serviceInfo->setFont(ui::boldSystemFont(16));
    m_serviceInfo->setGeometry(16, 6, width - 32, 24);
    m_serviceTimeInfo = new QLabel(m_form.serviceTimeText(), top);
    m_serviceTimeInfo->setObjectName(QStringLiteral("lbServiceTimeInfo"));
    m_serviceTimeInfo->setFont(ui::systemFont(14));
    m_serviceTimeInfo->setGeometry(16, 32, width - 32, 44);
    m_progress = new QProgressBar(top);
    m_progress->setObjectName(QStringLiteral("progressView"));
    // The bar's range is 0 to 600. The bar is handed to m_common.startReportTime at the end of
    // set-up.
    m_progress->setRange(0, 600);
    m_progress->setTextVisible(false);
    m_progress->setGeometry(0, kTopHeight - 4, width, 4);

    // The scrolling form: the minutes still to be assigned.
    m_scrollView = new ScrollView(root);
    m_scrollView->setObjectName(QStringLiteral("scrollView"));
    // The scroll area fills the height left between the title, the top area and the send button.
    m_scrollView->setGeometry(0, kReportTitleHeight + kTopHeight, width,
                              screen.height() - kReportTitleHeight - kTopHeight - kSendHeight);
    auto* content = new QWidget;
    // The content is a fixed 120 points tall and holds only the caption and the remaining-time
    // field.
    content->resize(width, 120);
    auto* caption = new QLabel(QStringLiteral("남은 시간(분)"), content);
    caption->setFont(ui::systemFont(15));
    caption->setGeometry(16, 16, 160, 34);
    m_remainTime = new QLineEdit(m_form.remainTimeText(), content);
    m_remainTime->setObjectName(QStringLiteral("tf_RemainTime"));
    m_remainTime->setGeometry(width - 110, 16, 90, 34);
    // Every keystroke is forwarded, so the form always holds the typed text.
    connect(m_remainTime, &QLineEdit::textEdited, this,
            [this](const QString& text) { m_form.setRemainTimeText(text); });
    // When the edit ends, the field shows the form's answer. The blocker keeps that replacement
    // from emitting the field's signals again.
    connect(m_remainTime, &QLineEdit::editingFinished, this, [this] {
        const QSignalBlocker block(m_remainTime);
        m_remainTime->setText(m_form.endEditing());
    });
    m_scrollView->setWidget(content);

    m_buttonSend = m_common.makeBottomButton(width, screen.height(), QStringLiteral("작성완료"),
                                             QStringLiteral("btnSendReport"));
    connect(m_buttonSend, &QPushButton::clicked, this, [this] { sendReportButtonAction(); });

    // Started last, after m_progress exists.
    m_common.startReportTime(m_progress);
    setScrollViewForVisible(m_scrollView);
}

void QVTReportVisitViewController::viewWillAppear(bool animated)
{
    QVTBaseViewController::viewWillAppear(animated);
    // Without an app delegate, nothing is spoken.
    if (AppDelegateInterface* delegate = appDelegate())
        delegate->textToSpeech(CombinedReportForm::kSpokenOnAppearance);
}

void QVTReportVisitViewController::sendReportButtonAction()
{
    // End any edit first: the check sees the ended value.
    if (QWidget* focus = view()->focusWidget())
        focus->clearFocus();
    // A failed check shows its text and stops, so no signature screen is pushed.
    if (const std::optional<QString> failure = m_form.sendCheck()) {
        showAlertWithTitle(kAlertTitle, *failure, kCombinedReportOk)->open();
        return;
    }
    qCInfo(lcReport) << "combined report done, service type" << m_serviceType;
    // The form's handover is passed with this screen's service type.
    m_common.pushSignature(m_serviceType, m_form.handOver());
}

void QVTReportVisitViewController::tagCancelButtonAction()
{
    // The cancel question and its outcome are left to m_common.
    m_common.askCancel();
}

} // namespace hc
