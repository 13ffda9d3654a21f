/*
 * Builds the home-nursing screen on the ReportTabScreen frame, passing true where the bath and
 * care screens pass false. The health-care minutes, blood pressures, pulse and temperature go on
 * tab 0, the nursing minutes on tab 1, and the twelve switches are split between the two tabs. The
 * temperature field asks the keyboard for formatted numbers so a decimal point can be typed; every
 * other field asks for digits only.
 */
#include "report/QVTReportVistforNursingCareViewController.h"

#include "platform/Log.h"

namespace hc {

namespace {

using NurseForm = NurseReportForm;

// In the order of NurseReportForm::Field, because the loop index is used as the field number.
const char* const kNurseFieldNames[] = {"TF_1_HealthCare", "TF_2_NurseCare", "TF_LBP",
                                        "TF_HBP",          "TF_P",           "TF_T"};
const char* const kNurseFieldCaptions[] = {"건강관리(분)", "간호처치(분)", "혈압(이완기)",
                                           "혈압(수축기)", "맥박",         "체온"};
// In the order of NurseReportForm::Switch, S_N1 to S_N8 and then S_H1 to S_H4.
const char* const kNurseSwitchNames[] = {"S_N1", "S_N2", "S_N3", "S_N4", "S_N5", "S_N6",
                                         "S_N7", "S_N8", "S_H1", "S_H2", "S_H3", "S_H4"};
const char* const kNurseSwitchCaptions[] = {"욕창간호",     "투약관리", "상처간호", "배설간호",
                                            "영양관리",     "호흡간호", "통증관리", "교육상담",
                                            "건강상태확인", "혈당측정", "복약지도", "기타"};
const char* const kNurseTabNames[] = {"TabService1", "TabService2", "TabRemark"};
const char* const kNurseTabTitles[] = {"건강관리", "간호처치", "특이사항"};
const char* const kNurseLineNames[] = {"LineService1", "LineService2", "LineRemark"};
const char* const kNurseContentNames[] = {"HealthCareView", "NurseCareView", "RemarkView"};

} // namespace

QVTReportVistforNursingCareViewController::QVTReportVistforNursingCareViewController(int serviceType,
                                                                                     QObject* parent)
    : ReportTabScreen(serviceType, parent, true)
{
}

void QVTReportVistforNursingCareViewController::viewDidLoad()
{
    QVTBaseViewController::viewDidLoad();
    const QRect screen = buildFrame(QStringLiteral("방문간호 서비스 기록"), m_form.leftTimeText(),
                                    {kNurseTabTitles, kNurseTabNames, kNurseLineNames, kNurseContentNames});
    const int width = screen.width();

    // Fields: tab 0 the health-care minutes and the vital signs, tab 1 the nursing minutes.
    for (int f = 0; f < kFieldCount; ++f) {
        // Slots on tab 0: TF_1 takes 0, and the others take f - 1, so TF_LBP is 1 and TF_T is 4.
        // TF_2 is alone in slot 0 of tab 1.
        const bool nursing = f == NurseForm::TF_2_NurseCare;
        addField(f, contentView(nursing ? 1 : 0), kNurseFieldCaptions[f], kNurseFieldNames[f],
                 nursing  ? 0
                 : f == 0 ? 0
                          : f - 1,
                 width, f == NurseForm::TF_T ? Qt::ImhFormattedNumbersOnly : Qt::ImhDigitsOnly);
    }
    // Switches: S_H1..S_H4 on tab 0 below the fields, S_N1..S_N8 on tab 1 below the minutes.
    for (int s = 0; s < NurseForm::kSwitches; ++s) {
        // S_H switches start at y 16 + 5 * 46 = 246, below tab 0's five field rows, while S_N
        // switches start at y 62, below tab 1's one field. For example, S_H3 takes slot 2 at y 286
        // and S_N4 takes slot 3 at y 102 in the right column.
        const bool health = s >= NurseForm::S_H1;
        const int slot = health ? s - NurseForm::S_H1 : s;
        const int top = health ? 16 + 5 * 46 : 16 + 46;
        addSwitch(s, contentView(health ? 0 : 1), kNurseSwitchCaptions[s], kNurseSwitchNames[s],
                  QRect(16 + (slot % 2) * (width / 2), top + (slot / 2) * 40, width / 2 - 24, 34));
    }

    // Called after all fields and switches exist.
    finishFrame();
}

void QVTReportVistforNursingCareViewController::doneWithNumberPad()
{
    m_common.endEditing();
}

void QVTReportVistforNursingCareViewController::logDone(const QVTVisitReport_Nurse& model) const
{
    // Only the remark's length is logged; a missing remark counts as 0.
    qCInfo(lcReport).noquote() << QStringLiteral("home-nursing report done (remark %1 characters)")
                                      .arg(model.NPARAM_TF_REMARK().value_or(QString()).size());
}

} // namespace hc
