/*
 * Lists, for each of the three visit report types, the names of the parameters that have not been
 * set. Every parameter is an optional text checked by noteUnset: absent counts as unset, and an
 * empty text counts as set. The names come back in the fixed order of the checks, and an empty
 * list means every parameter is set.
 */
#include "model/VisitReportModels.h"

namespace {

// Appends `name` to `missing` when `value` is unset.
void noteUnset(QStringList& missing, const char* name, const std::optional<QString>& value)
{
    // QLatin1String converts the name as Latin-1 when the QStringList takes it as a QString.
    if (!value)
        missing.append(QLatin1String(name));
}

} // namespace

QStringList QVTVisitReport_Care::unsetParams() const
{
    // Starts empty and grows in check order: a care report with only CPARAM_TF_BIG set returns the
    // other 19 names, CPARAM_S_B1 first.
    QStringList missing;
    noteUnset(missing, "CPARAM_S_B1", m_CPARAM_S_B1);
    noteUnset(missing, "CPARAM_S_B2", m_CPARAM_S_B2);
    noteUnset(missing, "CPARAM_S_B3", m_CPARAM_S_B3);
    noteUnset(missing, "CPARAM_S_B4", m_CPARAM_S_B4);
    noteUnset(missing, "CPARAM_S_B5", m_CPARAM_S_B5);
    noteUnset(missing, "CPARAM_S_B6", m_CPARAM_S_B6);
    noteUnset(missing, "CPARAM_TF_1", m_CPARAM_TF_1);
    noteUnset(missing, "CPARAM_TF_2", m_CPARAM_TF_2);
    noteUnset(missing, "CPARAM_TF_3", m_CPARAM_TF_3);
    noteUnset(missing, "CPARAM_TF_4", m_CPARAM_TF_4);
    noteUnset(missing, "CPARAM_TF_5", m_CPARAM_TF_5);
    noteUnset(missing, "CPARAM_TF_6", m_CPARAM_TF_6);
    noteUnset(missing, "CPARAM_S_H1", m_CPARAM_S_H1);
    noteUnset(missing, "CPARAM_S_H2", m_CPARAM_S_H2);
    noteUnset(missing, "CPARAM_RB_B", m_CPARAM_RB_B);
    noteUnset(missing, "CPARAM_RB_E", m_CPARAM_RB_E);
    noteUnset(missing, "CPARAM_RB_R", m_CPARAM_RB_R);
    noteUnset(missing, "CPARAM_TF_BIG", m_CPARAM_TF_BIG);
    noteUnset(missing, "CPARAM_TF_SMALL", m_CPARAM_TF_SMALL);
    // The name is written with the same casing as its member, CPARAm_TF_REMARK, so a caller
    // matching names must use that spelling.
    noteUnset(missing, "CPARAm_TF_REMARK", m_CPARAm_TF_REMARK);
    return missing;
}

QStringList QVTVisitReport_Bath::unsetParams() const
{
    // Ten checks, so the returned list holds 0 to 10 names, with the car number first when it is
    // unset.
    QStringList missing;
    noteUnset(missing, "BPARAM_TF_CARNUMBER", m_BPARAM_TF_CARNUMBER);
    noteUnset(missing, "BPARAM_RB_CNC", m_BPARAM_RB_CNC);
    noteUnset(missing, "BPARAM_RB_W", m_BPARAM_RB_W);
    noteUnset(missing, "BPARAM_S_B1", m_BPARAM_S_B1);
    noteUnset(missing, "BPARAM_S_B2", m_BPARAM_S_B2);
    noteUnset(missing, "BPARAM_S_B3", m_BPARAM_S_B3);
    noteUnset(missing, "BPARAM_S_A1", m_BPARAM_S_A1);
    noteUnset(missing, "BPARAM_S_A2", m_BPARAM_S_A2);
    noteUnset(missing, "BPARAM_S_A3", m_BPARAM_S_A3);
    noteUnset(missing, "BPARAM_TF_REMARK", m_BPARAM_TF_REMARK);
    return missing;
}

QStringList QVTVisitReport_Nurse::unsetParams() const
{
    // Nineteen checks in the order below, NPARAM_TF_1 first and NPARAM_TF_REMARK last, so each
    // listed name comes before those checked after it.
    QStringList missing;
    noteUnset(missing, "NPARAM_TF_1", m_NPARAM_TF_1);
    noteUnset(missing, "NPARAM_TF_2", m_NPARAM_TF_2);
    noteUnset(missing, "NPARAM_TF_LBP", m_NPARAM_TF_LBP);
    noteUnset(missing, "NPARAM_TF_HBP", m_NPARAM_TF_HBP);
    noteUnset(missing, "NPARAM_TF_P", m_NPARAM_TF_P);
    noteUnset(missing, "NPARAM_TF_T", m_NPARAM_TF_T);
    noteUnset(missing, "NPARAM_S_N1", m_NPARAM_S_N1);
    noteUnset(missing, "NPARAM_S_N2", m_NPARAM_S_N2);
    noteUnset(missing, "NPARAM_S_N3", m_NPARAM_S_N3);
    noteUnset(missing, "NPARAM_S_N4", m_NPARAM_S_N4);
    noteUnset(missing, "NPARAM_S_N5", m_NPARAM_S_N5);
    noteUnset(missing, "NPARAM_S_N6", m_NPARAM_S_N6);
    noteUnset(missing, "NPARAM_S_N7", m_NPARAM_S_N7);
    noteUnset(missing, "NPARAM_S_N8", m_NPARAM_S_N8);
    noteUnset(missing, "NPARAM_S_H1", m_NPARAM_S_H1);
    noteUnset(missing, "NPARAM_S_H2", m_NPARAM_S_H2);
    noteUnset(missing, "NPARAM_S_H3", m_NPARAM_S_H3);
    noteUnset(missing, "NPARAM_S_H4", m_NPARAM_S_H4);
    noteUnset(missing, "NPARAM_TF_REMARK", m_NPARAM_TF_REMARK);
    return missing;
}
