#include "report/QVTReportVisitForGivingBathViewController.h"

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

#include <QFocusEvent>
#include <QMouseEvent>

namespace hc {

namespace {

using Form = BathReportForm;
const QStringList kOk = {QStringLiteral("확인")};
constexpr int kTitleHeight = ReportScreenCommon::kTitleHeight;
constexpr int kHeaderHeight = ReportScreenCommon::kHeaderHeight;
constexpr int kTabHeight = ReportScreenCommon::kTabHeight;
constexpr int kDoneHeight = ReportScreenCommon::kBottomHeight;
const char* const kButtonNames[] = {"RB_NC1", "RB_NC2", "RB_NC3", "RB_C1",
                                    "RB_C2",  "RB_W1",  "RB_W2",  "RB_W3"};
const char* const kButtonCaptions[] = {"도보",       "대중교통", "기타", "차량(이동)",
                                       "차량(방문)", "전신",     "부분", "기타"};
const char* const kSwitchNames[] = {"S_B1", "S_B2", "S_B3", "S_A1", "S_A2", "S_A3"};
const char* const kSwitchCaptions[] = {"의식상태",     "피부상태",     "호흡상태",
                                       "목욕 전 확인", "목욕 후 확인", "건강상태 이상"};
const char* const kTabNames[] = {"TabService1", "TabService2", "TabRemark"};
const char* const kTabTitles[] = {"이동서비스", "상태확인", "특이사항"};
const char* const kLineNames[] = {"LineService1", "LineService2", "LineRemark"};
const char* const kContentNames[] = {"ServiceView", "StatusView", "RemarkView"};

} // namespace

QVTReportVisitForGivingBathViewController::QVTReportVisitForGivingBathViewController(int serviceType,
                                                                                     QObject* parent)
    : QVTBaseViewController(parent), m_serviceType(serviceType), m_common(this)
{
}

void QVTReportVisitForGivingBathViewController::viewDidLoad()
{
    QVTBaseViewController::viewDidLoad();
    qCDebug(lcReport) << "view Loaded";
    QWidget* root = view();
    const QRect screen = ui::mainScreenBounds();
    root->resize(screen.size());
    const int width = screen.width();
    const QVTBeaconProcess_End& info = m_form.processInfo();

    // Title bar with the cancel button.
    m_buttonCancel =
        m_common.makeTitleBar(width, QStringLiteral("방문목욕 서비스 기록"), QStringLiteral("TagCancel"));
    connect(m_buttonCancel, &QPushButton::clicked, this, [this] { tagCancelAction(); });

    // Header: recipient, minutes left, start and end, over the report time's bar scaled vertically by
    // the screen's height.
    const int progressHeight = qMax(1, qRound(10 * Form::progressScale(screen.height())));
    const ReportScreenCommon::Header header =
        m_common.makeHeader(width, info, info.time_total(), progressHeight);
    m_labelLeftTime = header.labelLeftTime;
    m_progress = header.progress;

    // Tabs.
    const int tabTop = kTitleHeight + kHeaderHeight;
    m_common.makeTabs(width, kTabTitles, kTabNames, kLineNames, m_tabButtons, m_lines,
                      [this](int i) { tabAction(i); });

    // MainView and the content views, added so that tab 0 lies on top.
    const QRect mainRect(0, tabTop + kTabHeight, width, screen.height() - tabTop - kTabHeight - kDoneHeight);
    m_mainView = new QWidget(root);
    m_mainView->setObjectName(QStringLiteral("MainView"));
    m_mainView->setGeometry(mainRect);
    for (int i : {1, 2, 0}) {
        auto* content = new QWidget(m_mainView);
        content->setObjectName(QLatin1String(kContentNames[i]));
        content->setAutoFillBackground(true);
        content->setGeometry(0, 0, mainRect.width(), mainRect.height());
        content->raise();
        m_contents[i] = content;
    }

    // Tab 0: the five vehicle choices, the car number and the three kinds of bath.
    for (int b = 0; b < 8; ++b) {
        const int row = b < Form::RB_C1 ? 0 : b < Form::RB_W1 ? 1 : 3;
        const int column = b < Form::RB_C1 ? b : b < Form::RB_W1 ? b - Form::RB_C1 : b - Form::RB_W1;
        auto* button = new QPushButton(QString::fromUtf8(kButtonCaptions[b]), m_contents.at(0));
        button->setObjectName(QLatin1String(kButtonNames[b]));
        button->setCheckable(true);
        button->setProperty("imageName", QStringLiteral("icon_check"));
        button->setGeometry(16 + column * ((width - 32) / 3), 16 + row * 46, (width - 32) / 3 - 6, 34);
        const auto which = Form::Button(b);
        connect(button, &QPushButton::clicked, this, [this, which] { press(which); });
        m_choiceButtons[b] = button;
    }
    m_carNumber = new QLineEdit(m_contents.at(0));
    m_carNumber->setObjectName(QStringLiteral("TF_CarNumber"));
    m_carNumber->setGeometry(16, 16 + 2 * 46, width - 32, 34);
    m_carNumber->setInputMethodHints(Qt::ImhDigitsOnly);
    connect(m_carNumber, &QLineEdit::textEdited, this,
            [this](const QString& text) { carNumberEdited(text); });
    connect(m_carNumber, &QLineEdit::returnPressed, m_carNumber, [this] { m_carNumber->clearFocus(); });
    // Switches on tab 1, their 51 x 31 indicators scaled by the screen's height.
    const double scale = Form::switchScale(screen.height());
    const QString indicator = ReportScreenCommon::switchIndicatorStyle(scale);
    for (int s = 0; s < Form::kSwitches; ++s) {
        auto* box = new QCheckBox(QString::fromUtf8(kSwitchCaptions[s]), m_contents.at(1));
        box->setStyleSheet(indicator);
        box->setObjectName(QLatin1String(kSwitchNames[s]));
        box->setGeometry(16 + (s % 2) * (width / 2), 16 + (s / 2) * 44, width / 2 - 24, 34);
        const auto which = Form::Switch(s);
        connect(box, &QCheckBox::toggled, this, [this, which](bool on) { m_form.setSwitch(which, on); });
        m_switchViews[s] = box;
    }
    // The remark on the last tab.
    m_remark = ReportScreenCommon::makeRemark(m_contents.at(2), width);
    connect(m_remark, &QPlainTextEdit::textChanged, this, [this] { remarkEdited(); });

    // Done.
    m_buttonDone =
        m_common.makeBottomButton(width, screen.height(), Form::doneCaption(0), QStringLiteral("ButtonDone"));
    connect(m_buttonDone, &QPushButton::clicked, this, [this] { reportDoneAction(); });

    root->installEventFilter(this);
    showTab(0, std::nullopt);

    m_common.startReportTime(m_progress);
}

QWidget* QVTReportVisitForGivingBathViewController::frontContentView() const
{
    return ReportScreenCommon::frontContentView(m_mainView);
}

void QVTReportVisitForGivingBathViewController::showTab(int tab, const std::optional<QString>& word)
{
    ReportScreenCommon::showTab(tab, m_contents, m_tabButtons, m_lines, m_buttonDone, Form::doneCaption(tab),
                                word);
}

void QVTReportVisitForGivingBathViewController::endEditing()
{
    m_common.endEditing();
}

void QVTReportVisitForGivingBathViewController::tabAction(int tab)
{
    if (const auto word = m_form.moveToTab(tab))
        showTab(tab, word);
}

void QVTReportVisitForGivingBathViewController::handleSwipe(bool toLeft)
{
    if (const auto word = toLeft ? m_form.swipeLeft() : m_form.swipeRight())
        showTab(m_form.tabPosition(), word);
}

void QVTReportVisitForGivingBathViewController::press(Form::Button button)
{
    m_form.press(button);
    for (int b = 0; b < 8; ++b) {
        const bool on = m_form.isChecked(Form::Button(b));
        m_choiceButtons.at(b)->setChecked(on);
        m_choiceButtons.at(b)->setProperty("imageName", on ? QStringLiteral("icon_check_on")
                                                           : QStringLiteral("icon_check"));
    }
    const QSignalBlocker block(m_carNumber);
    m_carNumber->setText(m_form.carNumber());
    m_carNumber->setPlaceholderText(m_form.carNumberPlaceholder());
    m_carNumber->setEnabled(m_form.carNumberEnabled());
}

void QVTReportVisitForGivingBathViewController::carNumberEdited(const QString& text)
{
    if (!m_form.setCarNumber(text)) {
        const QSignalBlocker block(m_carNumber);
        m_carNumber->setText(m_form.carNumber());
    }
}

bool QVTReportVisitForGivingBathViewController::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == view()) {
        if (const std::optional<bool> toLeft = m_common.viewTouch(event))
            handleSwipe(*toLeft);
    }
    return QVTBaseViewController::eventFilter(watched, event);
}

void QVTReportVisitForGivingBathViewController::remarkEdited()
{
    ReportScreenCommon::remarkEdited(m_remark, m_form.remark(),
                                     [this](int start, int length, const QString& inserted) {
                                         return m_form.changeRemark(start, length, inserted);
                                     });
}

void QVTReportVisitForGivingBathViewController::reportDoneAction()
{
    if (!m_form.isLastTab()) {
        handleSwipe(true);
        return;
    }
    // End every edit first: the checks and the record see the same values.
    endEditing();
    if (const std::optional<QString> failure = m_form.doneCheck()) {
        showAlertWithTitle(kAlertTitle, *failure, kOk)->open();
        return;
    }
    const QVTVisitReport_Bath model = m_form.model();
    qCInfo(lcReport).noquote() << QStringLiteral("home-bath report done (remark %1 characters)")
                                      .arg(model.BPARAM_TF_REMARK().value_or(QString()).size());
    m_common.pushSignature(
        m_serviceType, {{QVTVisitReport_Bath::dictionaryKey(), QVariant::fromValue(model)},
                        {QVTBeaconProcess_End::dictionaryKey(), QVariant::fromValue(m_form.processInfo())}});
}

void QVTReportVisitForGivingBathViewController::tagCancelAction()
{
    m_common.askCancel();
}

} // namespace hc
