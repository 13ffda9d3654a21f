#include "report/QVTReportVistForCaringViewController.h"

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

using Form = CareReportForm;
const QStringList kOk = {QStringLiteral("확인")};
constexpr int kTitleHeight = ReportScreenCommon::kTitleHeight;
constexpr int kHeaderHeight = ReportScreenCommon::kHeaderHeight;
constexpr int kTabHeight = ReportScreenCommon::kTabHeight;
constexpr int kDoneHeight = ReportScreenCommon::kBottomHeight;
const char* const kFieldProperty = "reportField";

const char* const kFieldNames[] = {"TF_1_Body",          "TF_2_Recognition", "TF_3_Daily", "TF_4_Home",
                                   "TF_5_Communication", "TF_6_RecogChange", "TF_Big",     "TF_Small"};
const char* const kFieldCaptions[] = {"신체활동지원", "인지활동지원", "일상생활지원", "가사 및 일상생활",
                                      "정서지원",     "인지관리",     "대변 횟수",    "소변 횟수"};
const char* const kSwitchNames[] = {"S_B1", "S_B2", "S_B3", "S_B4", "S_B5", "S_B6", "S_H1", "S_H2"};
const char* const kSwitchCaptions[] = {"세면도움",   "구강관리", "머리감기", "몸단장",
                                       "옷갈아입기", "식사도움", "체위변경", "이동도움"};
const char* const kGroupNames[] = {"RB_B", "RB_E", "RB_R"};
const char* const kGroupCaptions[] = {"신체기능", "식사기능", "인지기능"};
const char* const kTabNames[] = {"TabService1", "TabService2", "TabStatus", "TabRemark"};
const char* const kTabTitles[] = {"서비스", "서비스2", "변화상태", "특이사항"};
const char* const kLineNames[] = {"LineService1", "LineService2", "LineStatus", "LineRemark"};
const char* const kContentNames[] = {"SERVICE1VIEW", "SERVICE2VIEW", "STATUSVIEW", "REMARKVIEW"};

QLabel* caption(QWidget* parent, const QString& text, const QRect& rect)
{
    auto* label = new QLabel(text, parent);
    label->setGeometry(rect);
    label->setFont(ui::systemFont(15));
    return label;
}

} // namespace

QVTReportVistForCaringViewController::QVTReportVistForCaringViewController(int serviceType, QObject* parent)
    : QVTBaseViewController(parent), m_serviceType(serviceType), m_common(this)
{
}

bool QVTReportVistForCaringViewController::movesScreen(Form::Field field)
{
    return field == Form::TF_Big || field == Form::TF_Small || field == Form::TF_1_Body ||
           field == Form::TF_4_Home || field == Form::TF_5_Communication;
}

void QVTReportVistForCaringViewController::viewDidLoad()
{
    QVTBaseViewController::viewDidLoad();
    QWidget* root = view();
    const QRect screen = ui::mainScreenBounds();
    root->resize(screen.size());
    const int width = screen.width();
    const QVTBeaconProcess_End& info = m_form.processInfo();

    // Title bar with the cancel button.
    m_buttonCancel =
        m_common.makeTitleBar(width, QStringLiteral("방문요양 서비스 기록"), QStringLiteral("TagCancel"));
    connect(m_buttonCancel, &QPushButton::clicked, this, [this] { tagCancelAction(); });

    // Header: recipient, minutes left, start and end, over the report time's bar scaled vertically by
    // the screen's height.
    const int progressHeight = qMax(1, qRound(10 * Form::progressScale(screen.height())));
    const ReportScreenCommon::Header header =
        m_common.makeHeader(width, info, m_form.leftTimeText(), progressHeight);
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
    for (int i : {1, 2, 3, 0}) {
        auto* content = new QWidget(m_mainView);
        content->setObjectName(QLatin1String(kContentNames[i]));
        content->setAutoFillBackground(true);
        content->setGeometry(0, 0, mainRect.width(), mainRect.height());
        content->raise();
        m_contents[i] = content;
    }

    // Fields: tab 0 the first three minute fields, tab 1 the other three and the two counts.
    for (int f = 0; f < 8; ++f) {
        QWidget* parent = m_contents.at(f < 3 ? 0 : 1);
        const int row = f < 3 ? f : f - 3;
        caption(parent, QString::fromUtf8(kFieldCaptions[f]), QRect(16, 16 + row * 46, 160, 34));
        auto* edit = new QLineEdit(parent);
        edit->setObjectName(QLatin1String(kFieldNames[f]));
        edit->setGeometry(width - 110, 16 + row * 46, 90, 34);
        edit->setInputMethodHints(Qt::ImhDigitsOnly);
        edit->setProperty(kFieldProperty, f);
        edit->installEventFilter(this);
        const auto field = Form::Field(f);
        connect(edit, &QLineEdit::textEdited, this,
                [this, field](const QString& text) { fieldEdited(field, text); });
        connect(edit, &QLineEdit::returnPressed, edit, [edit] { edit->clearFocus(); });
        m_fieldEdits[f] = edit;
    }
    // Choice groups on tab 0, below the minutes.
    for (int g = 0; g < 3; ++g) {
        caption(m_contents.at(0), QString::fromUtf8(kGroupCaptions[g]), QRect(16, 170 + g * 44, 100, 34));
        for (int b = 1; b <= 3; ++b) {
            auto* button = new QPushButton(QStringLiteral("%1").arg(b), m_contents.at(0));
            button->setObjectName(QStringLiteral("%1%2").arg(QLatin1String(kGroupNames[g])).arg(b));
            button->setCheckable(true);
            button->setChecked(b == 2);
            button->setProperty("imageName",
                                b == 2 ? QStringLiteral("icon_check_on") : QStringLiteral("icon_check"));
            button->setGeometry(120 + (b - 1) * 60, 170 + g * 44, 50, 34);
            const auto group = Form::Group(g);
            connect(button, &QPushButton::clicked, this, [this, group, b] {
                m_form.choose(group, b);
                for (int other = 1; other <= 3; ++other) {
                    QPushButton* each = choiceButton(group, other);
                    each->setChecked(other == b);
                    each->setProperty("imageName", other == b ? QStringLiteral("icon_check_on")
                                                              : QStringLiteral("icon_check"));
                }
            });
            m_choiceButtons[g * 3 + b - 1] = button;
        }
    }
    // Switches on tab 2, their 51 x 31 indicators scaled by the screen's height.
    const double scale = Form::switchScale(screen.height());
    const QString indicator = ReportScreenCommon::switchIndicatorStyle(scale);
    for (int s = 0; s < Form::kSwitches; ++s) {
        auto* box = new QCheckBox(QString::fromUtf8(kSwitchCaptions[s]), m_contents.at(2));
        box->setStyleSheet(indicator);
        box->setObjectName(QLatin1String(kSwitchNames[s]));
        box->setGeometry(16 + (s % 2) * (width / 2), 16 + (s / 2) * 44, width / 2 - 24, 34);
        const auto which = Form::Switch(s);
        connect(box, &QCheckBox::toggled, this, [this, which](bool on) { m_form.setSwitch(which, on); });
        m_switchViews[s] = box;
    }
    // The remark on the last tab.
    m_remark = ReportScreenCommon::makeRemark(m_contents.at(3), width);
    connect(m_remark, &QPlainTextEdit::textChanged, this, [this] { remarkEdited(); });

    // Done.
    m_buttonDone =
        m_common.makeBottomButton(width, screen.height(), Form::doneCaption(0), QStringLiteral("ButtonDone"));
    connect(m_buttonDone, &QPushButton::clicked, this, [this] { reportDoneAction(); });

    root->installEventFilter(this);
    showTab(0, std::nullopt);

    m_common.startReportTime(m_progress);
}

QWidget* QVTReportVistForCaringViewController::frontContentView() const
{
    return ReportScreenCommon::frontContentView(m_mainView);
}

void QVTReportVistForCaringViewController::showTab(int tab, const std::optional<QString>& word)
{
    ReportScreenCommon::showTab(tab, m_contents, m_tabButtons, m_lines, m_buttonDone, Form::doneCaption(tab),
                                word);
}

void QVTReportVistForCaringViewController::doneWithNumberPad()
{
    m_common.endEditing();
}

void QVTReportVistForCaringViewController::tabAction(int tab)
{
    if (const auto word = m_form.moveToTab(tab, Form::Source::Button))
        showTab(tab, word);
}

void QVTReportVistForCaringViewController::handleSwipe(bool toLeft)
{
    if (const auto word = toLeft ? m_form.swipeLeft() : m_form.swipeRight())
        showTab(m_form.tabPosition(), word);
}

void QVTReportVistForCaringViewController::fieldEdited(Form::Field field, const QString& text)
{
    QLineEdit* edit = m_fieldEdits.at(field);
    if (!m_form.setFieldText(field, text)) {
        const QSignalBlocker block(edit);
        edit->setText(m_form.fieldText(field));
    }
}

bool QVTReportVistForCaringViewController::eventFilter(QObject* watched, QEvent* event)
{
    // A field being destroyed is no longer a QLineEdit here (its focus-out is ignored).
    auto* edit = qobject_cast<QLineEdit*>(watched);
    bool isField = false;
    const int f = edit ? edit->property(kFieldProperty).toInt(&isField) : 0;
    if (isField && f >= 0 && f < 8) {
        const auto field = Form::Field(f);
        if (event->type() == QEvent::FocusIn) {
            m_form.beginEditing(field);
            m_common.showNumberPadBar();
            if (movesScreen(field) && !m_screenMoved) {
                view()->move(view()->x(), view()->y() - kScreenMove);
                m_screenMoved = true;
            }
        } else if (event->type() == QEvent::FocusOut) {
            edit->setText(m_form.endEditing(field));
            if (m_labelLeftTime)
                m_labelLeftTime->setText(m_form.leftTimeText());
            m_common.hideNumberPadBar();
            if (m_screenMoved) {
                view()->move(view()->x(), view()->y() + kScreenMove);
                m_screenMoved = false;
            }
        }
        return QVTBaseViewController::eventFilter(watched, event);
    }
    if (watched == view()) {
        if (const std::optional<bool> toLeft = m_common.viewTouch(event))
            handleSwipe(*toLeft);
    }
    return QVTBaseViewController::eventFilter(watched, event);
}

void QVTReportVistForCaringViewController::remarkEdited()
{
    ReportScreenCommon::remarkEdited(m_remark, m_form.remark(),
                                     [this](int start, int length, const QString& inserted) {
                                         return m_form.changeRemark(start, length, inserted);
                                     });
}

void QVTReportVistForCaringViewController::reportDoneAction()
{
    if (!m_form.isLastTab()) {
        handleSwipe(true);
        return;
    }
    // End every edit first: the checks and the record see the same values.
    doneWithNumberPad();
    if (const std::optional<QString> failure = m_form.doneCheck()) {
        showAlertWithTitle(kAlertTitle, *failure, kOk)->open();
        return;
    }
    const QVTVisitReport_Care model = m_form.model();
    qCInfo(lcReport).noquote() << QStringLiteral("home-care report done (remark %1 characters)")
                                      .arg(model.CPARAm_TF_REMARK().value_or(QString()).size());
    m_common.pushSignature(
        m_serviceType, {{QVTVisitReport_Care::dictionaryKey(), QVariant::fromValue(model)},
                        {QVTBeaconProcess_End::dictionaryKey(), QVariant::fromValue(m_form.processInfo())}});
}

void QVTReportVistForCaringViewController::tagCancelAction()
{
    m_common.askCancel();
}

} // namespace hc
