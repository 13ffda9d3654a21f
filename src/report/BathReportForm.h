#pragma once
// The headless part of the home-bath report screen: tabs, the vehicle, car number and bath
// choices, the field and remark rules, the done checks and the model handed to the signature
// screen. The widget screen shows it and forwards the user's actions; tests drive it alone.
//
// - Tabs 0-2 ("이동서비스", "상태확인", "특이사항"), the same word from a button, a swipe or done.
// - Choice groups held as codes ("" until chosen): no vehicle RB_NC ("14", "31", "13"), vehicle
//   RB_C ("22", "21"), kind of bath RB_W ("01", "02", "03"). The first two form one choice:
//   choosing in one clears the other. A no-vehicle choice empties the car number and its
//   placeholder and locks the field; a vehicle choice (again, too) empties the car number and
//   opens the field with its placeholder.
// - The car number holds at most 4 UTF-16 code units and only while the field is open.
// - Done: exactly one vehicle code, then (vehicle) a car number of four ASCII digits; the first
//   failed check's text, or none and the model. The header's minutes play no part.
// Plain value class; any single thread.
#include "model/VisitRecords.h"
#include "model/VisitReportModels.h"
#include "report/ReportFormBase.h"

#include <QString>

#include <array>
#include <optional>

namespace hc {

class BathReportForm : public ReportFormBase
{
public:
    static constexpr int kTabCount = 3;
    static constexpr int kCarNumberLimit = 4;
    static constexpr int kSwitches = 6; // S_B1..S_B3, S_A1..S_A3
    static inline const QString kVehicleText = QStringLiteral("차량 이용여부를 선택해주세요.");
    static inline const QString kCarNumberText = QStringLiteral("차량번호는 숫자 4자리로 입력하세요.");
    static inline const QString kPlaceholderC1 = QStringLiteral(" 차량 번호 4자리를 입력해주세요");
    static inline const QString kPlaceholderC2 = QStringLiteral("차량 번호 4자리를 입력해주세요");

    enum Switch { S_B1, S_B2, S_B3, S_A1, S_A2, S_A3 };
    // The eight choice buttons.
    enum Button { RB_NC1, RB_NC2, RB_NC3, RB_C1, RB_C2, RB_W1, RB_W2, RB_W3 };

    explicit BathReportForm(const QVTBeaconProcess_End& processInfo = QVTBeaconProcess_End());

    // --- tabs ---------------------------------------------------------------------------------
    static QString tabWord(int tab);
    static QString doneCaption(int tab);
    std::optional<QString> moveToTab(int tab);
    std::optional<QString> swipeLeft();
    std::optional<QString> swipeRight();

    // --- choices --------------------------------------------------------------------------------
    void press(Button button);
    QString rbNC() const { return m_rbNC; }
    QString rbC() const { return m_rbC; }
    QString rbW() const { return m_rbW; }
    // Whether the button shows "icon_check_on".
    bool isChecked(Button button) const { return m_checked.at(button); }

    // --- car number -----------------------------------------------------------------------------
    QString carNumber() const { return m_carNumber; }
    bool carNumberEnabled() const { return m_carNumberEnabled; }
    QString carNumberPlaceholder() const { return m_placeholder; }
    // Sets the car number when the field is open and the text has at most 4 code units.
    bool setCarNumber(const QString& text);

    // --- done -----------------------------------------------------------------------------------
    std::optional<QString> doneCheck() const;
    QVTVisitReport_Bath model() const;

    // --- sizes by the main screen's height in points --------------------------------------------
    static double progressScale(int) { return 0.3; }

private:
    QString m_rbNC;
    QString m_rbC;
    QString m_rbW;
    std::array<bool, 8> m_checked{};
    QString m_carNumber;
    bool m_carNumberEnabled = true;
    QString m_placeholder;
};

} // namespace hc
