/*
 * Implements the nursing report's rules over ReportFormBase. Tab moves return the tab's word to
 * speak, and field text is stored only after acceptsFieldText passes. The two minute fields drive
 * the minutes-left label: beginEditing stores a minute field's value in m_tmpTime, and endEditing
 * either restores that value when the remainder would be negative or copies the new remainder into
 * m_leftTime, so the two calls must be paired on the same field. doneCheck compares that label
 * with "0", and model() copies the six fields, the twelve switches as "Y"/"N" and the remark into
 * the record.
 */
#include "report/NurseReportForm.h"

#include <algorithm>

namespace hc {

// The label starts at the record's full time_total because no minutes are assigned yet.
NurseReportForm::NurseReportForm(const QVTBeaconProcess_End& processInfo)
    : ReportFormBase(processInfo, kTabCount, kSwitches), m_leftTime(processInfo.time_total())
{
}

// Only tabs 0 to 2 have a word; any other index yields an empty QString.
QString NurseReportForm::tabWord(int tab)
{
    switch (tab) {
    case 0:
        return QStringLiteral("건강관리");
    case 1:
        return QStringLiteral("간호처치");
    case 2:
        return QStringLiteral("특이사항");
    default:
        return QString();
    }
}

QString NurseReportForm::doneCaption(int tab)
{
    return ReportTabs::doneCaption(tab, kTabCount);
}

// When m_tabs refuses the move, the current tab stays and nothing is returned, so nothing is
// spoken.
std::optional<QString> NurseReportForm::moveToTab(int tab)
{
    if (!m_tabs.moveTo(tab))
        return std::nullopt;
    return tabWord(tab);
}

// When m_tabs reports no tab to the left, there is no move and no word; swipeRight below works the
// same way toward the right.
std::optional<QString> NurseReportForm::swipeLeft()
{
    const std::optional<int> tab = m_tabs.leftTab();
    return tab ? moveToTab(*tab) : std::nullopt;
}

std::optional<QString> NurseReportForm::swipeRight()
{
    const std::optional<int> tab = m_tabs.rightTab();
    return tab ? moveToTab(*tab) : std::nullopt;
}

bool NurseReportForm::acceptsFieldText(Field field, const QString& next)
{
    const auto isDigit = [](QChar c) { return c >= QLatin1Char('0') && c <= QLatin1Char('9'); };
    // Fields other than the temperature hold at most kFieldLimit (3) ASCII digits, and the empty
    // string passes: "120" is accepted, while "1200" and "12a" are refused.
    if (field != TF_T)
        return next.size() <= kFieldLimit && std::all_of(next.begin(), next.end(), isDigit);
    // The text is split at its first dot: "36.5" gives whole "36" and tenths "5". A second dot, as
    // in "3.6.", falls into tenths and fails the digit test below.
    const qsizetype dot = next.indexOf(QLatin1Char('.'));
    const QStringView whole = dot < 0 ? QStringView(next) : QStringView(next).left(dot);
    const QStringView tenths = dot < 0 ? QStringView() : QStringView(next).mid(dot + 1);
    // "365" fails here with three whole digits, and "36.55" fails with two tenths.
    if (whole.size() > kTemperatureDigits || tenths.size() > kTemperatureDecimals)
        return false;
    if (dot >= 0 && whole.isEmpty())
        return false; // ".5": no degrees
    // Without a dot an empty whole part passes, so "" is accepted and clears the field.
    return std::all_of(whole.begin(), whole.end(), isDigit) &&
           std::all_of(tenths.begin(), tenths.end(), isDigit);
}

bool NurseReportForm::setFieldText(Field field, const QString& text)
{
    // Refused text leaves the stored value untouched.
    if (!acceptsFieldText(field, text))
        return false;
    m_fields[field] = text;
    return true;
}

void NurseReportForm::beginEditing(Field field)
{
    // The value before the edit is kept so that endEditing can put it back.
    if (isMinuteField(field))
        m_tmpTime = CareReportForm::integerValue(m_fields.at(field));
}

QString NurseReportForm::endEditing(Field field)
{
    if (!isMinuteField(field))
        return m_fields.at(field);
    // Worked example: with time_total 60 and TF_1 at "40", typing "30" into TF_2 leaves -10, so
    // TF_2 returns to its old value and the label keeps its text. Typing "20" leaves 0, and the
    // label becomes "0".
    const int left = countRemainTime();
    if (left < 0)
        m_fields[field] = QString::number(m_tmpTime);
    else
        m_leftTime = QString::number(left);
    return m_fields.at(field);
}

int NurseReportForm::countRemainTime() const
{
    // Only the first two fields are counted; this relies on the Field enum listing the minute
    // fields first, as isMinuteField does too.
    return CareReportForm::remainTime(m_processInfo.time_total(), std::span(m_fields).first(kMinuteFields));
}

std::optional<QString> NurseReportForm::doneCheck() const
{
    // The check compares text, not a number, so the label must read exactly "0".
    if (m_leftTime != QLatin1String("0"))
        return kLeftTimeText;
    return std::nullopt;
}

QVTVisitReport_Nurse NurseReportForm::model() const
{
    // Each switch is sent as "Y" when on and "N" when off.
    const auto yn = [this](Switch s) { return m_switches.at(s) ? QStringLiteral("Y") : QStringLiteral("N"); };
    QVTVisitReport_Nurse n;
    n.setNPARAM_TF_1(m_fields.at(TF_1_HealthCare));
    n.setNPARAM_TF_2(m_fields.at(TF_2_NurseCare));
    n.setNPARAM_TF_LBP(m_fields.at(TF_LBP));
    n.setNPARAM_TF_HBP(m_fields.at(TF_HBP));
    n.setNPARAM_TF_P(m_fields.at(TF_P));
    n.setNPARAM_TF_T(m_fields.at(TF_T));
    n.setNPARAM_S_N1(yn(S_N1));
    n.setNPARAM_S_N2(yn(S_N2));
    n.setNPARAM_S_N3(yn(S_N3));
    n.setNPARAM_S_N4(yn(S_N4));
    n.setNPARAM_S_N5(yn(S_N5));
    n.setNPARAM_S_N6(yn(S_N6));
    n.setNPARAM_S_N7(yn(S_N7));
    n.setNPARAM_S_N8(yn(S_N8));
    n.setNPARAM_S_H1(yn(S_H1));
    n.setNPARAM_S_H2(yn(S_H2));
    n.setNPARAM_S_H3(yn(S_H3));
    n.setNPARAM_S_H4(yn(S_H4));
    n.setNPARAM_TF_REMARK(m_remark);
    return n;
}

} // namespace hc
