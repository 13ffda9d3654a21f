#pragma once
// The headless part of the home-nursing report screen: tabs, the minutes left, the field and remark
// rules, the done check and the model handed to the signature screen. The widget screen shows it
// and forwards the user's actions; tests drive it alone.
//
// - Tabs 0-2 ("건강관리", "간호처치", "특이사항"), the same word from a button, a swipe or done.
//   Swipes left/right and done (not on the last tab) move by one; nothing past either end. The
//   widget ends all editing before every move and before the done check, so the check never sees
//   a value whose edit has not ended.
// - The two minute fields (TF_1_HealthCare, TF_2_NurseCare) and the blood-pressure and pulse
//   fields hold at most 3 ASCII digits. The temperature holds a temperature with at most one
//   decimal: up to 2 ASCII digits, then optionally "." and at most one digit ("36", "36.",
//   "36.5"; not "365", ".5" or "36.55"), so "36.5" is kept and sent as typed. Nothing else can
//   reach the record's fields.
// - Minutes left: time_total minus the non-empty minute fields; an edit of a minute field that
//   would make them negative is undone at its end (an empty field comes back as "0") and the
//   label keeps its value. The vital-sign fields play no part.
// - Done: the label's text must be exactly "0" (a text compare: "00" fails); then the model, with
//   "" for every empty field and no nurse_tf_ property set.
// Plain value class; any single thread.
#include "model/VisitRecords.h"
#include "model/VisitReportModels.h"
#include "report/CareReportForm.h"
#include "report/ReportFormBase.h"

#include <QString>

#include <array>
#include <optional>

namespace hc {

class NurseReportForm : public ReportFormBase
{
public:
    static constexpr int kTabCount = 3;
    static constexpr int kMinuteFields = 2;
    static constexpr int kFieldLimit = 3;
    // The temperature: whole degrees, then "." and tenths ("36.5").
    static constexpr int kTemperatureDigits = 2;
    static constexpr int kTemperatureDecimals = 1;
    static constexpr int kSwitches = 12; // S_N1..S_N8, S_H1..S_H4
    static inline const QString kLeftTimeText =
        QStringLiteral("남은 시간은 0분이 되도록 각 항목을 입력해 주세요.");

    enum Field { TF_1_HealthCare, TF_2_NurseCare, TF_LBP, TF_HBP, TF_P, TF_T };
    enum Switch { S_N1, S_N2, S_N3, S_N4, S_N5, S_N6, S_N7, S_N8, S_H1, S_H2, S_H3, S_H4 };

    explicit NurseReportForm(const QVTBeaconProcess_End& processInfo = QVTBeaconProcess_End());

    // --- tabs ---------------------------------------------------------------------------------
    static QString tabWord(int tab);
    static QString doneCaption(int tab);
    // Moves to tab (0-2) and returns the word to speak; none for a tab out of range.
    std::optional<QString> moveToTab(int tab);
    std::optional<QString> swipeLeft();
    std::optional<QString> swipeRight();

    // --- fields -------------------------------------------------------------------------------
    // Whether a field may hold next: the field's kind of text (see above).
    static bool acceptsFieldText(Field field, const QString& next);
    QString fieldText(Field field) const { return m_fields.at(field); }
    // Sets a field's text when acceptsFieldText(); false (nothing changed) otherwise.
    bool setFieldText(Field field, const QString& text);
    static bool isMinuteField(Field field) { return field < kMinuteFields; }
    // Begin and end of an edit; only the minute fields remember and restore. endEditing returns
    // the field's text afterwards (for the widget to show).
    void beginEditing(Field field);
    QString endEditing(Field field);
    int countRemainTime() const;
    QString leftTimeText() const { return m_leftTime; }

    // --- done -----------------------------------------------------------------------------------
    std::optional<QString> doneCheck() const;
    QVTVisitReport_Nurse model() const;

    // --- sizes by the main screen's height in points --------------------------------------------
    static double progressScale(int) { return 0.3; }

private:
    int m_tmpTime = 0;
    std::array<QString, 6> m_fields;
    QString m_leftTime;
};

} // namespace hc
