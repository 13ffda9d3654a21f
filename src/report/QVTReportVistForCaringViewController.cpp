/*
 * Builds the home-care screen's widgets on the ReportTabScreen frame. Eight number fields are
 * split over tabs 0 and 1, three choice groups with buttons 1 to 3 sit on tab 0, and eight
 * switches sit on tab 2. A group button press goes to m_form.choose, and then that group's three
 * check marks are redrawn so that only the pressed one shows. The number pad's confirm ends
 * editing through m_common, and the done log records only the remark's length.
 */
#include "report/QVTReportVistForCaringViewController.h"

#include "platform/Log.h"
#include "platform/ui/Fonts.h"

namespace hc {

namespace {

using CareForm = CareReportForm;

// Indexed by the loop counter passed to addField as the field number.
const char* const kCareFieldNames[] = {"TF_1_Body",          "TF_2_Recognition", "TF_3_Daily", "TF_4_Home",
                                       "TF_5_Communication", "TF_6_RecogChange", "TF_Big",     "TF_Small"};
const char* const kCareFieldCaptions[] = {"신체활동지원", "인지활동지원", "일상생활지원", "가사 및 일상생활",
                                          "정서지원",     "인지관리",     "대변 횟수",    "소변 횟수"};
const char* const kCareSwitchNames[] = {"S_B1", "S_B2", "S_B3", "S_B4", "S_B5", "S_B6", "S_H1", "S_H2"};
const char* const kCareSwitchCaptions[] = {"세면도움",   "구강관리", "머리감기", "몸단장",
                                           "옷갈아입기", "식사도움", "체위변경", "이동도움"};
// Each group's object names are this prefix plus the button number, "RB_B1" to "RB_R3".
const char* const kGroupNames[] = {"RB_B", "RB_E", "RB_R"};
const char* const kGroupCaptions[] = {"신체기능", "식사기능", "인지기능"};
const char* const kCareTabNames[] = {"TabService1", "TabService2", "TabStatus", "TabRemark"};
const char* const kCareTabTitles[] = {"서비스", "서비스2", "변화상태", "특이사항"};
const char* const kCareLineNames[] = {"LineService1", "LineService2", "LineStatus", "LineRemark"};
const char* const kCareContentNames[] = {"SERVICE1VIEW", "SERVICE2VIEW", "STATUSVIEW", "REMARKVIEW"};

} // namespace

QVTReportVistForCaringViewController::QVTReportVistForCaringViewController(int serviceType, QObject* parent)
    : ReportTabScreen(serviceType, parent, false)
{
}

void QVTReportVistForCaringViewController::viewDidLoad()
{
    QVTBaseViewController::viewDidLoad();
    const QRect screen = buildFrame(QStringLiteral("방문요양 서비스 기록"), m_form.leftTimeText(),
                                    {kCareTabTitles, kCareTabNames, kCareLineNames, kCareContentNames});
    // Fields 0 to 2 take slots 0 to 2 on tab 0, and fields 3 to 7 take slots 0 to 4 on tab 1; for
    // example, TF_Small (f = 7) sits in slot 4 of tab 1.
    const int width = screen.width();

    // Fields: tab 0 the first three minute fields, tab 1 the other three and the two counts.
    for (int f = 0; f < 8; ++f)
        addField(f, contentView(f < 3 ? 0 : 1), kCareFieldCaptions[f], kCareFieldNames[f], f < 3 ? f : f - 3,
                 width, Qt::ImhDigitsOnly);
    // Choice groups on tab 0, below the minutes.
    for (int g = 0; g < 3; ++g) {
        // Group rows start at y 170, below the three minute fields, so group 2 sits at y 258.
        caption(contentView(0), QString::fromUtf8(kGroupCaptions[g]), QRect(16, 170 + g * 44, 100, 34));
        for (int b = 1; b <= 3; ++b) {
            // Button b is placed at x 120 + 60(b - 1). Only the middle button, b == 2, gets true
            // as the last argument.
            QPushButton* button = ReportScreenCommon::makeCheckButton(
                contentView(0), QStringLiteral("%1").arg(b),
                QStringLiteral("%1%2").arg(QLatin1String(kGroupNames[g])).arg(b),
                QRect(120 + (b - 1) * 60, 170 + g * 44, 50, 34), b == 2);
            const auto group = CareForm::Group(g);
            // group and b are captured by value, so each button reports its own choice.
            connect(button, &QPushButton::clicked, this, [this, group, b] {
                m_form.choose(group, b);
                // All three buttons of the group are redrawn, which clears the previous choice.
                for (int other = 1; other <= 3; ++other)
                    ReportScreenCommon::showChecked(choiceButton(group, other), other == b);
            });
            // The same index as choiceButton(): group 1, button 3 is slot 1 * 3 + 3 - 1 = 5.
            m_choiceButtons[g * 3 + b - 1] = button;
        }
    }
    // Switches on tab 2.
    for (int s = 0; s < CareForm::kSwitches; ++s)
        addSwitch(s, contentView(2), kCareSwitchCaptions[s], kCareSwitchNames[s],
                  QRect(16 + (s % 2) * (width / 2), 16 + (s / 2) * 44, width / 2 - 24, 34));

    // Called after every field, button and switch exists.
    finishFrame();
}

void QVTReportVistForCaringViewController::doneWithNumberPad()
{
    m_common.endEditing();
}

// Only the remark's length is logged; a missing remark counts as 0.
void QVTReportVistForCaringViewController::logDone(const QVTVisitReport_Care& model) const
{
    qCInfo(lcReport).noquote() << QStringLiteral("home-care report done (remark %1 characters)")
                                      .arg(model.CPARAm_TF_REMARK().value_or(QString()).size());
}

} // namespace hc
