/*
 * Builds the home-bath screen's widgets on the ReportTabScreen frame. Tab 0 gets eight choice
 * buttons and the car-number field, and tab 1 gets the six switches. Each button press goes to
 * m_form, and then every check mark and the car-number field's text, placeholder and enabled state
 * are read back from the form, so the widgets only ever show the form's answers. A car-number edit
 * that the form refuses is replaced by the form's stored value. Signal blockers keep these
 * programmatic updates from emitting the field's signals.
 */
#include "report/QVTReportVisitForGivingBathViewController.h"

#include "platform/Log.h"

namespace hc {

namespace {

using BathForm = BathReportForm;
// The loop counter indexes these arrays and is also cast to BathForm::Button, so their order has
// to follow that enum.
const char* const kButtonNames[] = {"RB_NC1", "RB_NC2", "RB_NC3", "RB_C1",
                                    "RB_C2",  "RB_W1",  "RB_W2",  "RB_W3"};
const char* const kButtonCaptions[] = {"도보",       "대중교통", "기타", "차량(이동)",
                                       "차량(방문)", "전신",     "부분", "기타"};
// Indexed by the switch number s, from 0 up to BathForm::kSwitches.
const char* const kBathSwitchNames[] = {"S_B1", "S_B2", "S_B3", "S_A1", "S_A2", "S_A3"};
const char* const kBathSwitchCaptions[] = {"의식상태",     "피부상태",     "호흡상태",
                                           "목욕 전 확인", "목욕 후 확인", "건강상태 이상"};
// One entry per tab, three in all; the four arrays are handed together to buildFrame.
const char* const kBathTabNames[] = {"TabService1", "TabService2", "TabRemark"};
const char* const kBathTabTitles[] = {"이동서비스", "상태확인", "특이사항"};
const char* const kBathLineNames[] = {"LineService1", "LineService2", "LineRemark"};
const char* const kBathContentNames[] = {"ServiceView", "StatusView", "RemarkView"};

} // namespace

QVTReportVisitForGivingBathViewController::QVTReportVisitForGivingBathViewController(int serviceType,
                                                                                     QObject* parent)
    : ReportTabScreen(serviceType, parent, false)
{
}

void QVTReportVisitForGivingBathViewController::viewDidLoad()
{
    QVTBaseViewController::viewDidLoad();
    qCDebug(lcReport) << "view Loaded";
    // The left-time label is given the record's time_total, since this form has no minute fields.
    const QRect screen = buildFrame(QStringLiteral("방문목욕 서비스 기록"), m_form.processInfo().time_total(),
                                    {kBathTabTitles, kBathTabNames, kBathLineNames, kBathContentNames});
    const int width = screen.width();

    // Tab 0: the five vehicle choices, the car number and the three kinds of bath.
    for (int b = 0; b < 8; ++b) {
        // Buttons before RB_C1 go in row 0 and buttons before RB_W1 in row 1. The rest go in row
        // 3, because row 2 holds the car number. With width 375 each column is (375 - 32) / 3 =
        // 114 wide, so column 1 of row 3 is at x 130, y 154.
        const int row = b < BathForm::RB_C1 ? 0 : b < BathForm::RB_W1 ? 1 : 3;
        const int column = b < BathForm::RB_C1   ? b
                           : b < BathForm::RB_W1 ? b - BathForm::RB_C1
                                                 : b - BathForm::RB_W1;
        QPushButton* button = ReportScreenCommon::makeCheckButton(
            contentView(0), QString::fromUtf8(kButtonCaptions[b]), QLatin1String(kButtonNames[b]),
            QRect(16 + column * ((width - 32) / 3), 16 + row * 46, (width - 32) / 3 - 6, 34), false);
        // The button is captured by value, so each lambda presses its own button.
        const auto which = BathForm::Button(b);
        connect(button, &QPushButton::clicked, this, [this, which] { press(which); });
        m_choiceButtons[b] = button;
    }
    m_carNumber = new QLineEdit(contentView(0));
    m_carNumber->setObjectName(QStringLiteral("TF_CarNumber"));
    // Row 2 of the grid, the full width between the margins.
    m_carNumber->setGeometry(16, 16 + 2 * 46, width - 32, 34);
    m_carNumber->setInputMethodHints(Qt::ImhDigitsOnly);
    connect(m_carNumber, &QLineEdit::textEdited, this,
            [this](const QString& text) { carNumberEdited(text); });
    // Return clears focus, which ends the edit.
    connect(m_carNumber, &QLineEdit::returnPressed, m_carNumber, [this] { m_carNumber->clearFocus(); });
    // Switches on tab 1.
    for (int s = 0; s < BathForm::kSwitches; ++s)
        addSwitch(s, contentView(1), kBathSwitchCaptions[s], kBathSwitchNames[s],
                  QRect(16 + (s % 2) * (width / 2), 16 + (s / 2) * 44, width / 2 - 24, 34));

    // Called after every widget exists, so the frame is finished over the complete tabs.
    finishFrame();
}

void QVTReportVisitForGivingBathViewController::endEditing()
{
    m_common.endEditing();
}

void QVTReportVisitForGivingBathViewController::press(BathForm::Button button)
{
    m_form.press(button);
    // A press can change other choices, so all eight marks are redrawn from the form.
    for (int b = 0; b < 8; ++b)
        ReportScreenCommon::showChecked(m_choiceButtons.at(b), m_form.isChecked(BathForm::Button(b)));
    // The blocker stays active until the function returns, covering all three updates.
    const QSignalBlocker block(m_carNumber);
    m_carNumber->setText(m_form.carNumber());
    m_carNumber->setPlaceholderText(m_form.carNumberPlaceholder());
    m_carNumber->setEnabled(m_form.carNumberEnabled());
}

void QVTReportVisitForGivingBathViewController::carNumberEdited(const QString& text)
{
    // The form keeps its old value on refusal, and the field is put back to it.
    if (!m_form.setCarNumber(text)) {
        const QSignalBlocker block(m_carNumber);
        m_carNumber->setText(m_form.carNumber());
    }
}

void QVTReportVisitForGivingBathViewController::logDone(const QVTVisitReport_Bath& model) const
{
    // Only the remark's length is logged; a missing remark counts as 0.
    qCInfo(lcReport).noquote() << QStringLiteral("home-bath report done (remark %1 characters)")
                                      .arg(model.BPARAM_TF_REMARK().value_or(QString()).size());
}

} // namespace hc
