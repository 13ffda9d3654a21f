// The visit report models: unset stays apart from the empty text, and the invariant check names
// the report values a screen left unset.
#include "model/VisitReportModels.h"

#include <QtTest>

// Tests of the three visit report models, which keep each report value as an optional text, so
// unset (no value) and set to the empty text stay apart; unsetParams lists the names still unset,
// in a fixed order.
class TestVisitReportModels : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // An empty text, whether QString() or the empty literal, is a value, so it takes the field off
    // the unset list just as any other text would.
    void careUnsetAndEmptyAreDistinct()
    {
        // A fresh care report has every value unset, and the remark, spelt CPARAm with a
        // lower-case m, is the last name of the list.
        QVTVisitReport_Care care;
        QVERIFY(!care.CPARAM_TF_1().has_value());
        // 20 names: 8 S values, 6 TF minute values plus the remark, 3 RB values, and TF_BIG and
        // TF_SMALL, the same 20 the complete report below sets.
        QCOMPARE(care.unsetParams().size(), 20);
        QCOMPARE(care.unsetParams().last(), QStringLiteral("CPARAm_TF_REMARK"));

        // A minute field left empty carries the empty text; an empty remark is a value too.
        care.setCPARAM_TF_1(QString());
        care.setCPARAm_TF_REMARK(QStringLiteral(""));
        // has_value is true though the text is empty: set and empty are not the same as unset.
        QVERIFY(care.CPARAM_TF_1().has_value());
        QVERIFY(care.CPARAM_TF_1()->isEmpty());
        QVERIFY(care.CPARAm_TF_REMARK().has_value());
        QVERIFY(!care.unsetParams().contains(QStringLiteral("CPARAM_TF_1")));
        QVERIFY(!care.unsetParams().contains(QStringLiteral("CPARAm_TF_REMARK")));
        // Two of the 20 are now set, so 18 remain.
        QCOMPARE(care.unsetParams().size(), 18);
    }

    // Setting all 20 care values, whatever the text, leaves unsetParams empty.
    void completeCareReportHasNoUnsetValue()
    {
        QVTVisitReport_Care care;
        // Each entry is a pointer to a setter member, called on care through .*; the S values get
        // "N", the TF minute values and remark the empty text, the RB values "2".
        for (auto setter : {&QVTVisitReport_Care::setCPARAM_S_B1, &QVTVisitReport_Care::setCPARAM_S_B2,
                            &QVTVisitReport_Care::setCPARAM_S_B3, &QVTVisitReport_Care::setCPARAM_S_B4,
                            &QVTVisitReport_Care::setCPARAM_S_B5, &QVTVisitReport_Care::setCPARAM_S_B6,
                            &QVTVisitReport_Care::setCPARAM_S_H1, &QVTVisitReport_Care::setCPARAM_S_H2})
            (care.*setter)(QStringLiteral("N"));
        // The empty text here is enough to count each minute field and the remark as set.
        for (auto setter : {&QVTVisitReport_Care::setCPARAM_TF_1, &QVTVisitReport_Care::setCPARAM_TF_2,
                            &QVTVisitReport_Care::setCPARAM_TF_3, &QVTVisitReport_Care::setCPARAM_TF_4,
                            &QVTVisitReport_Care::setCPARAM_TF_5, &QVTVisitReport_Care::setCPARAM_TF_6,
                            &QVTVisitReport_Care::setCPARAm_TF_REMARK})
            (care.*setter)(QString());
        for (auto setter : {&QVTVisitReport_Care::setCPARAM_RB_B, &QVTVisitReport_Care::setCPARAM_RB_E,
                            &QVTVisitReport_Care::setCPARAM_RB_R})
            (care.*setter)(QStringLiteral("2"));
        care.setCPARAM_TF_BIG(QStringLiteral("0"));
        care.setCPARAM_TF_SMALL(QStringLiteral("0"));
        // An empty QStringList is expected, not merely a short one: no care value may stay unset.
        QCOMPARE(care.unsetParams(), QStringList());
    }

    // A bath report starts with ten unset names in this order; an empty car number and an empty W
    // value still count as set.
    void bathWithoutCarOrBathKind()
    {
        QVTVisitReport_Bath bath;
        // The comparison is on the whole list, so its order is part of what is checked.
        QCOMPARE(bath.unsetParams(), (QStringList{"BPARAM_TF_CARNUMBER", "BPARAM_RB_CNC", "BPARAM_RB_W",
                                                  "BPARAM_S_B1", "BPARAM_S_B2", "BPARAM_S_B3", "BPARAM_S_A1",
                                                  "BPARAM_S_A2", "BPARAM_S_A3", "BPARAM_TF_REMARK"}));
        bath.setBPARAM_TF_CARNUMBER(QString());
        bath.setBPARAM_RB_CNC(QStringLiteral("14"));
        bath.setBPARAM_RB_W(QString());
        // The getter returns an optional holding an empty text, which compares unequal to
        // std::nullopt.
        QCOMPARE(bath.BPARAM_TF_CARNUMBER(), std::optional<QString>(QString()));
        QCOMPARE(bath.BPARAM_RB_W(), std::optional<QString>(QString()));
        // Three of the ten are set, CARNUMBER and W with the empty text and CNC with "14", so 7
        // remain.
        QCOMPARE(bath.unsetParams().size(), 7);
    }

    // The nursing screen sets every NPARAM_ value and no nurse_tf_ one: the invariant holds.
    void nurseInvariantIgnoresNurseTf()
    {
        // The nurse report lists 19 NPARAM_ names; nurse_tf_ values are never part of the list, so
        // they need not be set for the invariant to hold.
        QVTVisitReport_Nurse nurse;
        QCOMPARE(nurse.unsetParams().size(), 19);
        QVERIFY(!nurse.unsetParams().contains(QStringLiteral("nurse_tf_Pulse")));

        // These 19 setters match the 19 names counted above; each gets the empty text.
        for (auto setter : {&QVTVisitReport_Nurse::setNPARAM_TF_1, &QVTVisitReport_Nurse::setNPARAM_TF_2,
                            &QVTVisitReport_Nurse::setNPARAM_TF_LBP, &QVTVisitReport_Nurse::setNPARAM_TF_HBP,
                            &QVTVisitReport_Nurse::setNPARAM_TF_P, &QVTVisitReport_Nurse::setNPARAM_TF_T,
                            &QVTVisitReport_Nurse::setNPARAM_S_N1, &QVTVisitReport_Nurse::setNPARAM_S_N2,
                            &QVTVisitReport_Nurse::setNPARAM_S_N3, &QVTVisitReport_Nurse::setNPARAM_S_N4,
                            &QVTVisitReport_Nurse::setNPARAM_S_N5, &QVTVisitReport_Nurse::setNPARAM_S_N6,
                            &QVTVisitReport_Nurse::setNPARAM_S_N7, &QVTVisitReport_Nurse::setNPARAM_S_N8,
                            &QVTVisitReport_Nurse::setNPARAM_S_H1, &QVTVisitReport_Nurse::setNPARAM_S_H2,
                            &QVTVisitReport_Nurse::setNPARAM_S_H3, &QVTVisitReport_Nurse::setNPARAM_S_H4,
                            &QVTVisitReport_Nurse::setNPARAM_TF_REMARK})
            (nurse.*setter)(QString());
        // Every NPARAM_ value is set, so the list is empty, while the nurse_tf_ values checked
        // next are still unset.
        QCOMPARE(nurse.unsetParams(), QStringList());
        QVERIFY(!nurse.nurse_tf_Time_DiseaseMgr().has_value());
        QVERIFY(!nurse.nurse_tf_Etc().has_value());
    }

    // Each model's dictionaryKey is its own class name.
    void dictionaryKeys()
    {
        QCOMPARE(QVTVisitReport_Care::dictionaryKey(), QStringLiteral("QVTVisitReport_Care"));
        QCOMPARE(QVTVisitReport_Bath::dictionaryKey(), QStringLiteral("QVTVisitReport_Bath"));
        QCOMPARE(QVTVisitReport_Nurse::dictionaryKey(), QStringLiteral("QVTVisitReport_Nurse"));
    }
};

// The test runs without a GUI application object.
QTEST_GUILESS_MAIN(TestVisitReportModels)
#include "tst_visit_report_models.moc"
