#include "report/QVTReportVistforNursingCareViewController.h"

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

using Form = NurseReportForm;
const QStringList kOk = {QStringLiteral("확인")};
constexpr int kTitleHeight = ReportScreenCommon::kTitleHeight;
constexpr int kHeaderHeight = ReportScreenCommon::kHeaderHeight;
constexpr int kTabHeight = ReportScreenCommon::kTabHeight;
constexpr int kDoneHeight = ReportScreenCommon::kBottomHeight;
const char* const kFieldProperty = "reportField";

const char* const kFieldNames[] = {"TF_1_HealthCare", "TF_2_NurseCare", "TF_LBP", "TF_HBP", "TF_P", "TF_T"};
const char* const kFieldCaptions[] = {"건강관리(분)", "간호처치(분)", "혈압(이완기)",
                                      "혈압(수축기)", "맥박",         "체온"};
const char* const kSwitchNames[] = {"S_N1", "S_N2", "S_N3", "S_N4", "S_N5", "S_N6",
                                    "S_N7", "S_N8", "S_H1", "S_H2", "S_H3", "S_H4"};
const char* const kSwitchCaptions[] = {"욕창간호",     "투약관리", "상처간호", "배설간호",
                                       "영양관리",     "호흡간호", "통증관리", "교육상담",
                                       "건강상태확인", "혈당측정", "복약지도", "기타"};
const char* const kTabNames[] = {"TabService1", "TabService2", "TabRemark"};
const char* const kTabTitles[] = {"건강관리", "간호처치", "특이사항"};
const char* const kLineNames[] = {"LineService1", "LineService2", "LineRemark"};
const char* const kContentNames[] = {"HealthCareView", "NurseCareView", "RemarkView"};

QLabel* caption(QWidget* parent, const QString& text, const QRect& rect)
{
    auto* label = new QLabel(text, parent);
    label->setGeometry(rect);
    label->setFont(ui::systemFont(15));
    return label;
}

} // namespace

QVTReportVistforNursingCareViewController::QVTReportVistforNursingCareViewController(int serviceType,
                                                                                     QObject* parent)
    : QVTBaseViewController(parent), m_serviceType(serviceType), m_common(this)
{
}

void QVTReportVistforNursingCareViewController::viewDidLoad()
{
    QVTBaseViewController::viewDidLoad();
    QWidget* root = view();
    const QRect screen = ui::mainScreenBounds();
    root->resize(screen.size());
    const int width = screen.width();
    const QVTBeaconProcess_End& info = m_form.processInfo();

    // Title bar with the cancel button.
    m_buttonCancel =
        m_common.makeTitleBar(width, QStringLiteral("방문간호 서비스 기록"), QStringLiteral("TagCancel"));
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
    for (int i : {1, 2, 0}) {
        auto* content = new QWidget(m_mainView);
        content->setObjectName(QLatin1String(kContentNames[i]));
        content->setAutoFillBackground(true);
        content->setGeometry(0, 0, mainRect.width(), mainRect.height());
        content->raise();
        m_contents[i] = content;
    }

    // Fields: tab 0 the health-care minutes and the vital signs, tab 1 the nursing minutes.
    for (int f = 0; f < kFieldCount; ++f) {
        QWidget* parent = m_contents.at(f == Form::TF_2_NurseCare ? 1 : 0);
        const int row = f == Form::TF_2_NurseCare ? 0 : f == 0 ? 0 : f - 1;
        caption(parent, QString::fromUtf8(kFieldCaptions[f]), QRect(16, 16 + row * 46, 160, 34));
        auto* edit = new QLineEdit(parent);
        edit->setObjectName(QLatin1String(kFieldNames[f]));
        edit->setGeometry(width - 110, 16 + row * 46, 90, 34);
        edit->setInputMethodHints(f == Form::TF_T ? Qt::ImhFormattedNumbersOnly : Qt::ImhDigitsOnly);
        edit->setProperty(kFieldProperty, f);
        edit->installEventFilter(this);
        const auto field = Form::Field(f);
        connect(edit, &QLineEdit::textEdited, this,
                [this, field](const QString& text) { fieldEdited(field, text); });
        connect(edit, &QLineEdit::returnPressed, edit, [edit] { edit->clearFocus(); });
        m_fieldEdits[f] = edit;
    }
    // Switches: S_H1..S_H4 on tab 0 below the fields, S_N1..S_N8 on tab 1 below the minutes; their 51 x 31
    // indicators scaled by the screen's height.
    const double scale = Form::switchScale(screen.height());
    const QString indicator = ReportScreenCommon::switchIndicatorStyle(scale);
    for (int s = 0; s < Form::kSwitches; ++s) {
        const bool health = s >= Form::S_H1;
        const int slot = health ? s - Form::S_H1 : s;
        const int top = health ? 16 + 5 * 46 : 16 + 46;
        auto* box = new QCheckBox(QString::fromUtf8(kSwitchCaptions[s]), m_contents.at(health ? 0 : 1));
        box->setStyleSheet(indicator);
        box->setObjectName(QLatin1String(kSwitchNames[s]));
        box->setGeometry(16 + (slot % 2) * (width / 2), top + (slot / 2) * 40, width / 2 - 24, 34);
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

QWidget* QVTReportVistforNursingCareViewController::frontContentView() const
{
    return ReportScreenCommon::frontContentView(m_mainView);
}

void QVTReportVistforNursingCareViewController::showTab(int tab, const std::optional<QString>& word)
{
    ReportScreenCommon::showTab(tab, m_contents, m_tabButtons, m_lines, m_buttonDone, Form::doneCaption(tab),
                                word);
}

void QVTReportVistforNursingCareViewController::doneWithNumberPad()
{
    m_common.endEditing();
}

void QVTReportVistforNursingCareViewController::tabAction(int tab)
{
    doneWithNumberPad(); // every move ends editing first
    if (const auto word = m_form.moveToTab(tab))
        showTab(tab, word);
}

void QVTReportVistforNursingCareViewController::handleSwipe(bool toLeft)
{
    doneWithNumberPad(); // every move ends editing first
    if (const auto word = toLeft ? m_form.swipeLeft() : m_form.swipeRight())
        showTab(m_form.tabPosition(), word);
}

void QVTReportVistforNursingCareViewController::fieldEdited(Form::Field field, const QString& text)
{
    QLineEdit* edit = m_fieldEdits.at(field);
    if (!m_form.setFieldText(field, text)) {
        const QSignalBlocker block(edit);
        edit->setText(m_form.fieldText(field));
    }
}

bool QVTReportVistforNursingCareViewController::eventFilter(QObject* watched, QEvent* event)
{
    // A field being destroyed is no longer a QLineEdit here (its focus-out is ignored).
    auto* edit = qobject_cast<QLineEdit*>(watched);
    bool isField = false;
    const int f = edit ? edit->property(kFieldProperty).toInt(&isField) : 0;
    if (isField && f >= 0 && f < kFieldCount) {
        const auto field = Form::Field(f);
        if (event->type() == QEvent::FocusIn) {
            m_form.beginEditing(field);
            m_common.showNumberPadBar();
        } else if (event->type() == QEvent::FocusOut) {
            edit->setText(m_form.endEditing(field));
            if (m_labelLeftTime)
                m_labelLeftTime->setText(m_form.leftTimeText());
            m_common.hideNumberPadBar();
        }
        return QVTBaseViewController::eventFilter(watched, event);
    }
    if (watched == view()) {
        if (const std::optional<bool> toLeft = m_common.viewTouch(event))
            handleSwipe(*toLeft);
    }
    return QVTBaseViewController::eventFilter(watched, event);
}

void QVTReportVistforNursingCareViewController::remarkEdited()
{
    ReportScreenCommon::remarkEdited(m_remark, m_form.remark(),
                                     [this](int start, int length, const QString& inserted) {
                                         return m_form.changeRemark(start, length, inserted);
                                     });
}

void QVTReportVistforNursingCareViewController::reportDoneAction()
{
    // End every edit first: the move closes the keyboard, the check and the record see the same
    // values.
    doneWithNumberPad();
    if (!m_form.isLastTab()) {
        handleSwipe(true);
        return;
    }
    if (const std::optional<QString> failure = m_form.doneCheck()) {
        showAlertWithTitle(kAlertTitle, *failure, kOk)->open();
        return;
    }
    const QVTVisitReport_Nurse model = m_form.model();
    qCInfo(lcReport).noquote() << QStringLiteral("home-nursing report done (remark %1 characters)")
                                      .arg(model.NPARAM_TF_REMARK().value_or(QString()).size());
    m_common.pushSignature(
        m_serviceType, {{QVTVisitReport_Nurse::dictionaryKey(), QVariant::fromValue(model)},
                        {QVTBeaconProcess_End::dictionaryKey(), QVariant::fromValue(m_form.processInfo())}});
}

void QVTReportVistforNursingCareViewController::tagCancelAction()
{
    m_common.askCancel();
}

} // namespace hc
