/*
 * Implements the bath report form on ReportFormBase's tab tracker, switch flags, remark and visit
 * record. Presses set the checked flags and group codes, which lock or open the car number field;
 * setCarNumber honours that lock; doneCheck and then model read the resulting codes, car number
 * and switches.
 */
#include "report/BathReportForm.h"

#include "model/QVTExtensions.h"

namespace hc {

BathReportForm::BathReportForm(const QVTBeaconProcess_End& processInfo)
    : ReportFormBase(processInfo, kTabCount, kSwitches)
{
}

QString BathReportForm::tabWord(int tab)
{
    // A tab outside 0-2 gives an empty word.
    switch (tab) {
    case 0:
        return QStringLiteral("이동서비스");
    case 1:
        return QStringLiteral("상태확인");
    case 2:
        return QStringLiteral("특이사항");
    default:
        return QString();
    }
}

QString BathReportForm::doneCaption(int tab)
{
    return ReportTabs::doneCaption(tab, kTabCount);
}

std::optional<QString> BathReportForm::moveToTab(int tab)
{
    // No word when m_tabs refuses the move.
    if (!m_tabs.moveTo(tab))
        return std::nullopt;
    return tabWord(tab);
}

std::optional<QString> BathReportForm::swipeLeft()
{
    const std::optional<int> tab = m_tabs.leftTab();
    // No word at either end, where the tracker reports no neighbouring tab.
    return tab ? moveToTab(*tab) : std::nullopt;
}

std::optional<QString> BathReportForm::swipeRight()
{
    const std::optional<int> tab = m_tabs.rightTab();
    return tab ? moveToTab(*tab) : std::nullopt;
}

void BathReportForm::press(Button button)
{
    // Indexed by Button value: RB_C2 (4) maps to "21", RB_W1 (5) to "01".
    static const std::array<QString, 8> codes{
        QStringLiteral("14"), QStringLiteral("31"), QStringLiteral("13"), QStringLiteral("22"),
        QStringLiteral("21"), QStringLiteral("01"), QStringLiteral("02"), QStringLiteral("03")};
    // Checks the pressed button and unchecks the rest of first..last; buttons outside that range
    // keep their flags.
    const auto checkOnly = [this, button](int first, int last) {
        for (int i = first; i <= last; ++i)
            m_checked[i] = i == button;
    };
    // Kind-of-bath buttons touch only their own group; vehicle codes and the car number stay.
    if (button >= RB_W1) {
        checkOnly(RB_W1, RB_W3);
        m_rbW = codes.at(button);
        return;
    }
    checkOnly(RB_NC1, RB_C2);
    // Emptied on every vehicle-group press, including the same vehicle button pressed again.
    m_carNumber.clear();
    if (button <= RB_NC3) {
        m_placeholder.clear();
        m_carNumberEnabled = false;
        m_rbNC = codes.at(button);
        m_rbC.clear();
    } else {
        m_placeholder = button == RB_C1 ? kPlaceholderC1 : kPlaceholderC2;
        m_carNumberEnabled = true;
        m_rbC = codes.at(button);
        m_rbNC.clear();
    }
}

bool BathReportForm::setCarNumber(const QString& text)
{
    // The field starts open, so before any press a number of up to 4 code units is accepted.
    if (!m_carNumberEnabled || text.size() > kCarNumberLimit)
        return false;
    m_carNumber = text;
    return true;
}

std::optional<QString> BathReportForm::doneCheck() const
{
    // Fails when neither code is set, since press never leaves both set.
    if (m_rbNC.isEmpty() == m_rbC.isEmpty())
        return kVehicleText;
    if (!m_rbC.isEmpty() && !QVTExtensions::validateCheck_CarNumber(m_carNumber))
        return kCarNumberText;
    return std::nullopt;
}

QVTVisitReport_Bath BathReportForm::model() const
{
    const auto yn = [this](Switch s) { return m_switches.at(s) ? QStringLiteral("Y") : QStringLiteral("N"); };
    QVTVisitReport_Bath b;
    b.setBPARAM_TF_CARNUMBER(m_carNumber);
    // A no-vehicle press empties the car number, so RB_NC2 sends "31"; RB_C1 with "1234" sends
    // "22".
    b.setBPARAM_RB_CNC(m_carNumber.isEmpty() ? m_rbNC : m_rbC);
    b.setBPARAM_RB_W(m_rbW);
    b.setBPARAM_S_B1(yn(S_B1));
    b.setBPARAM_S_B2(yn(S_B2));
    b.setBPARAM_S_B3(yn(S_B3));
    b.setBPARAM_S_A1(yn(S_A1));
    b.setBPARAM_S_A2(yn(S_A2));
    b.setBPARAM_S_A3(yn(S_A3));
    b.setBPARAM_TF_REMARK(m_remark);
    return b;
}

} // namespace hc
