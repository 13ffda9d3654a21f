/*
 * Implements the home-care report form on ReportFormBase's tab tracker, switches, remark and visit
 * record. A minute edit runs as a pair: beginEditing stores the field's value, setFieldText takes
 * the typed text, and endEditing recounts the minutes left, restoring the stored value on a
 * negative result or else updating the label that doneCheck reads.
 */
#include "report/CareReportForm.h"

namespace hc {

CareReportForm::CareReportForm(const QVTBeaconProcess_End& processInfo)
    : ReportFormBase(processInfo, kTabCount, kSwitches), m_leftTime(processInfo.time_total())
{
}

QString CareReportForm::tabWord(int tab, Source source)
{
    switch (tab) {
    case 0:
        // Only tab 0 has a word that depends on the source.
        return source == Source::Button ? QStringLiteral("서비쓰") : QStringLiteral("서비스");
    case 1:
        return QStringLiteral("서비쓰2");
    case 2:
        return QStringLiteral("변화상태");
    case 3:
        return QStringLiteral("특이사항");
    default:
        return QString();
    }
}

QString CareReportForm::doneCaption(int tab)
{
    return ReportTabs::doneCaption(tab, kTabCount);
}

std::optional<QString> CareReportForm::moveToTab(int tab, Source source)
{
    if (!m_tabs.moveTo(tab))
        return std::nullopt;
    return tabWord(tab, source);
}

std::optional<QString> CareReportForm::swipeLeft()
{
    const std::optional<int> tab = m_tabs.leftTab();
    return tab ? moveToTab(*tab, Source::SwipeOrDone) : std::nullopt;
}

std::optional<QString> CareReportForm::swipeRight()
{
    const std::optional<int> tab = m_tabs.rightTab();
    return tab ? moveToTab(*tab, Source::SwipeOrDone) : std::nullopt;
}

int CareReportForm::integerValue(const QString& text)
{
    // Skips leading white space, takes one optional sign, then reads digits up to the first
    // non-digit, capped at INT_MAX: " -12a" gives -12, "" gives 0, "99999999999" gives 2147483647.
    qsizetype i = 0;
    while (i < text.size() && text.at(i).isSpace())
        ++i;
    bool negative = false;
    if (i < text.size() && (text.at(i) == QLatin1Char('-') || text.at(i) == QLatin1Char('+'))) {
        negative = text.at(i) == QLatin1Char('-');
        ++i;
    }
    qint64 value = 0;
    for (; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            break;
        value = qMin<qint64>(value * 10 + (c.unicode() - '0'), std::numeric_limits<int>::max());
    }
    return int(negative ? -value : value);
}

bool CareReportForm::acceptsFieldText(const QString& next)
{
    if (next.size() > kFieldLimit)
        return false;
    // Signs and spaces are refused, so a stored field is empty or 1-3 ASCII digits; an empty text
    // passes.
    for (const QChar c : next) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
    }
    return true;
}

bool CareReportForm::setFieldText(Field field, const QString& text)
{
    if (!acceptsFieldText(text))
        return false;
    m_fields[field] = text;
    return true;
}

void CareReportForm::beginEditing(Field field)
{
    // Must precede endEditing on the same field, whose restore uses this value; an empty field
    // stores 0.
    m_tmpTime = integerValue(m_fields.at(field));
}

QString CareReportForm::endEditing(Field field)
{
    // TF_Big and TF_Small come after the six minute fields and take no part in the minutes left.
    if (field >= kMinuteFields)
        return m_fields.at(field);
    const int left = countRemainTime();
    // Total "60", other fields "30" and "20", this one edited from "" to "15": left is -5, so the
    // field returns to "0" and the label keeps its text.
    if (left < 0)
        m_fields[field] = QString::number(m_tmpTime);
    else
        m_leftTime = QString::number(left);
    return m_fields.at(field);
}

int CareReportForm::countRemainTime() const
{
    return remainTime(m_processInfo.time_total(), std::span(m_fields).first(kMinuteFields));
}

int CareReportForm::remainTime(const QString& total, std::span<const QString> minuteFields)
{
    // Empty fields are skipped; total "120" with "30", "" and "45" gives 45.
    int sum = 0;
    for (const QString& field : minuteFields) {
        if (!field.isEmpty())
            sum += integerValue(field);
    }
    return integerValue(total) - sum;
}

void CareReportForm::choose(Group group, int button)
{
    // Choices start at "2"; a button outside 1-3 leaves the group as it was.
    if (button >= 1 && button <= 3)
        m_choices[group] = QString::number(button);
}

std::optional<QString> CareReportForm::doneCheck() const
{
    // Reads the label, not a fresh count; any text whose leading integer is 0 passes.
    if (integerValue(m_leftTime) != 0)
        return kLeftTimeText;
    if (m_processInfo.recognitionCheckYn() == QLatin1String("Y")) {
        // With recognition checking on, TF_2 must reach 60 ("45" fails); otherwise TF_5 may not
        // exceed 60.
        if (integerValue(m_fields.at(TF_2_Recognition)) < 60)
            return kRecognitionText;
    } else if (integerValue(m_fields.at(TF_5_Communication)) > 60) {
        return kCommunicationText;
    }
    return std::nullopt;
}

QVTVisitReport_Care CareReportForm::model() const
{
    const auto yn = [this](Switch s) { return m_switches.at(s) ? QStringLiteral("Y") : QStringLiteral("N"); };
    // Only the two count fields fall back to "0"; minute fields go out as typed, empty included.
    const auto orZero = [](const QString& text) { return text.isEmpty() ? QStringLiteral("0") : text; };
    QVTVisitReport_Care c;
    c.setCPARAM_TF_1(m_fields.at(TF_1_Body));
    c.setCPARAM_TF_2(m_fields.at(TF_2_Recognition));
    c.setCPARAM_TF_3(m_fields.at(TF_3_Daily));
    c.setCPARAM_TF_4(m_fields.at(TF_4_Home));
    c.setCPARAM_TF_5(m_fields.at(TF_5_Communication));
    c.setCPARAM_TF_6(m_fields.at(TF_6_RecogChange));
    c.setCPARAM_S_B1(yn(S_B1));
    c.setCPARAM_S_B2(yn(S_B2));
    c.setCPARAM_S_B3(yn(S_B3));
    c.setCPARAM_S_B4(yn(S_B4));
    c.setCPARAM_S_B5(yn(S_B5));
    c.setCPARAM_S_B6(yn(S_B6));
    c.setCPARAM_S_H1(yn(S_H2)); // crosswise, as the server reads them
    c.setCPARAM_S_H2(yn(S_H1));
    c.setCPARAM_RB_B(m_choices.at(RB_B));
    c.setCPARAM_RB_E(m_choices.at(RB_E));
    c.setCPARAM_RB_R(m_choices.at(RB_R));
    c.setCPARAM_TF_BIG(orZero(m_fields.at(TF_Big)));
    c.setCPARAM_TF_SMALL(orZero(m_fields.at(TF_Small)));
    c.setCPARAm_TF_REMARK(m_remark);
    return c;
}

double CareReportForm::progressScale(int screenHeight)
{
    return screenHeight < 668 ? 0.33 : 0.4;
}

double CareReportForm::progress(int reportTimerCnt)
{
    // 600 ticks give 1.0; nothing caps it, so 900 gives 1.5.
    return double(reportTimerCnt) / 600.0;
}

} // namespace hc
