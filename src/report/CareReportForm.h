#pragma once
// The headless part of the home-care report screen: tabs, the minutes left, the field and remark
// rules, the done checks and the model handed to the signature screen. The widget screen
// (QVTReportVistForCaringViewController) shows it and forwards the user's actions; tests drive it
// alone.
//
// - Tabs 0-3 ("서비쓰"/"서비스", "서비쓰2", "변화상태", "특이사항"); a move returns the word to speak.
//   Swipes left/right and done (not on the last tab) move by one; nothing past either end.
// - Minute fields 0-5 (TF_1_Body .. TF_6_RecogChange) and the two count fields (TF_Big, TF_Small)
//   hold at most 3 ASCII digits (digits only, so no "^" or "|" can reach the record). The minutes
//   left are time_total minus the non-empty minute fields (leading decimal integers); an edit that
//   would make them negative is undone at its end (an empty field comes back as "0") and the
//   label keeps its value.
// - Remark: refused when the inserted text holds one of the 30 forbidden characters; one inserted
//   newline ends editing; otherwise at most 60 UTF-16 code units.
// - Done on the last tab: the label's minutes must be 0, then the recognition/communication check
//   by recognitionCheckYn; the first failed check's text, or none and the model.
// Plain value class; any single thread.
#include "model/VisitRecords.h"
#include "model/VisitReportModels.h"
#include "report/ReportFormBase.h"

#include <QString>
#include <QStringList>

#include <array>
#include <optional>
#include <span>

namespace hc {

class CareReportForm : public ReportFormBase
{
public:
    static constexpr int kTabCount = 4;
    static constexpr int kMinuteFields = 6;
    static constexpr int kFieldLimit = 3;
    static constexpr int kSwitches = 8; // S_B1..S_B6, S_H1, S_H2
    static inline const QString kLeftTimeText =
        QStringLiteral("남은 시간은 0분이 되도록 각 항목을 입력해 주세요.");
    static inline const QString kRecognitionText = QStringLiteral("인지자극활동을 60분이상 입력해야 합니다.");
    static inline const QString kCommunicationText =
        QStringLiteral("정서지원 서비스는 60분을 초과할 수 없습니다.");

    enum class Source { Button, SwipeOrDone };
    enum Field {
        TF_1_Body,
        TF_2_Recognition,
        TF_3_Daily,
        TF_4_Home,
        TF_5_Communication,
        TF_6_RecogChange,
        TF_Big,
        TF_Small
    };
    enum Switch { S_B1, S_B2, S_B3, S_B4, S_B5, S_B6, S_H1, S_H2 };
    enum Group { RB_B, RB_E, RB_R };

    explicit CareReportForm(const QVTBeaconProcess_End& processInfo = QVTBeaconProcess_End());

    // --- tabs ---------------------------------------------------------------------------------
    // The word spoken for a tab reached from a source; the done caption of a tab.
    static QString tabWord(int tab, Source source);
    static QString doneCaption(int tab);
    // Moves to tab (0-3) and returns the word to speak; none for a tab out of range.
    std::optional<QString> moveToTab(int tab, Source source);
    std::optional<QString> swipeLeft();
    std::optional<QString> swipeRight();

    // --- fields -------------------------------------------------------------------------------
    // Leading decimal integer of a text, 0 when none ("12a" -> 12).
    static int integerValue(const QString& text);
    // Whether a text field may change from current to next: at most 3 characters, ASCII digits.
    static bool acceptsFieldText(const QString& next);
    QString fieldText(Field field) const { return m_fields.at(field); }
    // Sets a field's text as typed, when acceptsFieldText(); false (nothing changed) otherwise.
    bool setFieldText(Field field, const QString& text);
    void beginEditing(Field field);
    // The end of an edit of a minute field: the restore rule and the label. Returns the field's
    // text afterwards (for the widget to show). Count fields just return their text.
    QString endEditing(Field field);
    int countRemainTime() const;
    // The minutes of total less the non-empty fields among minuteFields (leading decimal integers).
    static int remainTime(const QString& total, std::span<const QString> minuteFields);
    QString leftTimeText() const { return m_leftTime; }

    // --- choice groups (the switches as ReportFormBase has them) ----------------------------------
    QString choice(Group group) const { return m_choices.at(group); }
    // button 1-3 of a group; others ignored.
    void choose(Group group, int button);

    // --- done -----------------------------------------------------------------------------------
    // The first failed check's text, or none.
    std::optional<QString> doneCheck() const;
    QVTVisitReport_Care model() const;

    // --- sizes by the main screen's height in points --------------------------------------------
    // The progress bar's vertical scale (0.33 below 668, 0.4 from 668); the switches' scale as
    // ReportFormBase has it.
    static double progressScale(int screenHeight);

    // --- ticks ----------------------------------------------------------------------------------
    static double progress(int reportTimerCnt);

private:
    int m_tmpTime = 0;
    std::array<QString, 8> m_fields;
    std::array<QString, 3> m_choices{QStringLiteral("2"), QStringLiteral("2"), QStringLiteral("2")};
    QString m_leftTime;
};

} // namespace hc
