#pragma once
// The filled-in visit report handed from a report screen to the signature screens, one class per
// service. Plain value classes: every property is a text that is unset after creation and distinct
// from the empty text once set (std::optional<QString>), so an unset value can never turn into a
// placeholder text or vanish when the end-of-visit record is built.
//
// Invariant owed by the report screens: when a model reaches the signature screen every property
// whose name begins "CPARAM_", "CPARAm_", "BPARAM_" or "NPARAM_" holds a text, possibly empty;
// `unsetParams()` names those still unset (empty when the invariant holds). The `nurse_tf_`
// properties may stay unset. A model is passed in the screen's input dictionary under
// `dictionaryKey()`, the class name.
#include "model/RecordProperty.h"

#include <QStringList>

// Home care (service type 400001), filled by the home-care report screen; 20 properties.
class QVTVisitReport_Care
{
public:
    static QString dictionaryKey() { return QStringLiteral("QVTVisitReport_Care"); }

    // Names of the CPARAM_/CPARAm_/BPARAM_/NPARAM_ properties still unset, in declaration order.
    QStringList unsetParams() const;

    HC_OPTIONAL_TEXT_PROPERTY(CPARAM_S_B1, setCPARAM_S_B1)
    HC_OPTIONAL_TEXT_PROPERTY(CPARAM_S_B2, setCPARAM_S_B2)
    HC_OPTIONAL_TEXT_PROPERTY(CPARAM_S_B3, setCPARAM_S_B3)
    HC_OPTIONAL_TEXT_PROPERTY(CPARAM_S_B4, setCPARAM_S_B4)
    HC_OPTIONAL_TEXT_PROPERTY(CPARAM_S_B5, setCPARAM_S_B5)
    HC_OPTIONAL_TEXT_PROPERTY(CPARAM_S_B6, setCPARAM_S_B6)
    HC_OPTIONAL_TEXT_PROPERTY(CPARAM_TF_1, setCPARAM_TF_1)
    HC_OPTIONAL_TEXT_PROPERTY(CPARAM_TF_2, setCPARAM_TF_2)
    HC_OPTIONAL_TEXT_PROPERTY(CPARAM_TF_3, setCPARAM_TF_3)
    HC_OPTIONAL_TEXT_PROPERTY(CPARAM_TF_4, setCPARAM_TF_4)
    HC_OPTIONAL_TEXT_PROPERTY(CPARAM_TF_5, setCPARAM_TF_5)
    HC_OPTIONAL_TEXT_PROPERTY(CPARAM_TF_6, setCPARAM_TF_6)
    HC_OPTIONAL_TEXT_PROPERTY(CPARAM_S_H1, setCPARAM_S_H1)
    HC_OPTIONAL_TEXT_PROPERTY(CPARAM_S_H2, setCPARAM_S_H2)
    HC_OPTIONAL_TEXT_PROPERTY(CPARAM_RB_B, setCPARAM_RB_B)
    HC_OPTIONAL_TEXT_PROPERTY(CPARAM_RB_E, setCPARAM_RB_E)
    HC_OPTIONAL_TEXT_PROPERTY(CPARAM_RB_R, setCPARAM_RB_R)
    HC_OPTIONAL_TEXT_PROPERTY(CPARAM_TF_BIG, setCPARAM_TF_BIG)
    HC_OPTIONAL_TEXT_PROPERTY(CPARAM_TF_SMALL, setCPARAM_TF_SMALL)
    HC_OPTIONAL_TEXT_PROPERTY(CPARAm_TF_REMARK, setCPARAm_TF_REMARK)
};

// Home bath (service type 400002), filled by the home-bath report screen; 10 properties.
class QVTVisitReport_Bath
{
public:
    static QString dictionaryKey() { return QStringLiteral("QVTVisitReport_Bath"); }

    // Names of the CPARAM_/CPARAm_/BPARAM_/NPARAM_ properties still unset, in declaration order.
    QStringList unsetParams() const;

    HC_OPTIONAL_TEXT_PROPERTY(BPARAM_TF_CARNUMBER, setBPARAM_TF_CARNUMBER)
    HC_OPTIONAL_TEXT_PROPERTY(BPARAM_RB_CNC, setBPARAM_RB_CNC)
    HC_OPTIONAL_TEXT_PROPERTY(BPARAM_RB_W, setBPARAM_RB_W)
    HC_OPTIONAL_TEXT_PROPERTY(BPARAM_S_B1, setBPARAM_S_B1)
    HC_OPTIONAL_TEXT_PROPERTY(BPARAM_S_B2, setBPARAM_S_B2)
    HC_OPTIONAL_TEXT_PROPERTY(BPARAM_S_B3, setBPARAM_S_B3)
    HC_OPTIONAL_TEXT_PROPERTY(BPARAM_S_A1, setBPARAM_S_A1)
    HC_OPTIONAL_TEXT_PROPERTY(BPARAM_S_A2, setBPARAM_S_A2)
    HC_OPTIONAL_TEXT_PROPERTY(BPARAM_S_A3, setBPARAM_S_A3)
    HC_OPTIONAL_TEXT_PROPERTY(BPARAM_TF_REMARK, setBPARAM_TF_REMARK)
};

// Home nursing (service type 400003), filled by the home-nursing report screen, which sets every
// NPARAM_ property and no nurse_tf_ one; 30 properties.
class QVTVisitReport_Nurse
{
public:
    static QString dictionaryKey() { return QStringLiteral("QVTVisitReport_Nurse"); }

    // Names of the CPARAM_/CPARAm_/BPARAM_/NPARAM_ properties still unset, in declaration order.
    QStringList unsetParams() const;

    HC_OPTIONAL_TEXT_PROPERTY(nurse_tf_Time_DiseaseMgr, setNurse_tf_Time_DiseaseMgr)
    HC_OPTIONAL_TEXT_PROPERTY(nurse_tf_Time_NutritionMgr, setNurse_tf_Time_NutritionMgr)
    HC_OPTIONAL_TEXT_PROPERTY(nurse_tf_Time_ExcretionMgr, setNurse_tf_Time_ExcretionMgr)
    HC_OPTIONAL_TEXT_PROPERTY(nurse_tf_Time_Bodytraining, setNurse_tf_Time_Bodytraining)
    HC_OPTIONAL_TEXT_PROPERTY(nurse_tf_Time_Recognitiontraining, setNurse_tf_Time_Recognitiontraining)
    HC_OPTIONAL_TEXT_PROPERTY(nurse_tf_Time_EducationAndCounseling, setNurse_tf_Time_EducationAndCounseling)
    HC_OPTIONAL_TEXT_PROPERTY(nurse_tf_BloodPressure_low, setNurse_tf_BloodPressure_low)
    HC_OPTIONAL_TEXT_PROPERTY(nurse_tf_BloodPressure_high, setNurse_tf_BloodPressure_high)
    HC_OPTIONAL_TEXT_PROPERTY(nurse_tf_Pulse, setNurse_tf_Pulse)
    HC_OPTIONAL_TEXT_PROPERTY(nurse_tf_Temperature, setNurse_tf_Temperature)
    HC_OPTIONAL_TEXT_PROPERTY(nurse_tf_Etc, setNurse_tf_Etc)
    HC_OPTIONAL_TEXT_PROPERTY(NPARAM_TF_1, setNPARAM_TF_1)
    HC_OPTIONAL_TEXT_PROPERTY(NPARAM_TF_2, setNPARAM_TF_2)
    HC_OPTIONAL_TEXT_PROPERTY(NPARAM_TF_LBP, setNPARAM_TF_LBP)
    HC_OPTIONAL_TEXT_PROPERTY(NPARAM_TF_HBP, setNPARAM_TF_HBP)
    HC_OPTIONAL_TEXT_PROPERTY(NPARAM_TF_P, setNPARAM_TF_P)
    HC_OPTIONAL_TEXT_PROPERTY(NPARAM_TF_T, setNPARAM_TF_T)
    HC_OPTIONAL_TEXT_PROPERTY(NPARAM_S_N1, setNPARAM_S_N1)
    HC_OPTIONAL_TEXT_PROPERTY(NPARAM_S_N2, setNPARAM_S_N2)
    HC_OPTIONAL_TEXT_PROPERTY(NPARAM_S_N3, setNPARAM_S_N3)
    HC_OPTIONAL_TEXT_PROPERTY(NPARAM_S_N4, setNPARAM_S_N4)
    HC_OPTIONAL_TEXT_PROPERTY(NPARAM_S_N5, setNPARAM_S_N5)
    HC_OPTIONAL_TEXT_PROPERTY(NPARAM_S_N6, setNPARAM_S_N6)
    HC_OPTIONAL_TEXT_PROPERTY(NPARAM_S_N7, setNPARAM_S_N7)
    HC_OPTIONAL_TEXT_PROPERTY(NPARAM_S_N8, setNPARAM_S_N8)
    HC_OPTIONAL_TEXT_PROPERTY(NPARAM_S_H1, setNPARAM_S_H1)
    HC_OPTIONAL_TEXT_PROPERTY(NPARAM_S_H2, setNPARAM_S_H2)
    HC_OPTIONAL_TEXT_PROPERTY(NPARAM_S_H3, setNPARAM_S_H3)
    HC_OPTIONAL_TEXT_PROPERTY(NPARAM_S_H4, setNPARAM_S_H4)
    HC_OPTIONAL_TEXT_PROPERTY(NPARAM_TF_REMARK, setNPARAM_TF_REMARK)
};
