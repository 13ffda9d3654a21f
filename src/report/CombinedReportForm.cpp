/*
 * Builds the combined form's display texts from the visit record, keeps the remain-time text that
 * endEditing clamps and sendCheck compares, and packs the visit record for the signature screen.
 */
#include "report/CombinedReportForm.h"

#include "report/CareReportForm.h"

namespace hc {

QString CombinedReportForm::serviceInfoText() const
{
    return QStringLiteral("%1 [총 %2분]").arg(m_processInfo.reciverName(), m_processInfo.time_total());
}

QString CombinedReportForm::serviceTimeText() const
{
    return QStringLiteral("시작시간 : %1 %2\n종료시간 : %3 %4")
        .arg(m_processInfo.time_start_Date(), m_processInfo.time_start_Time(), m_processInfo.time_end_Date(),
             m_processInfo.time_end_Time());
}

QString CombinedReportForm::endEditing()
{
    // Only a negative leading integer is reset; text such as "abc" stays as typed.
    if (CareReportForm::integerValue(m_remainTime) < 0)
        m_remainTime = QStringLiteral("0");
    return m_remainTime;
}

std::optional<QString> CombinedReportForm::sendCheck() const
{
    // An exact text match: "00" or " 0" fails although each reads as 0.
    if (m_remainTime != QLatin1String("0"))
        return kLeftTimeText;
    return std::nullopt;
}

QVariantMap CombinedReportForm::handOver() const
{
    return {{QVTBeaconProcess_End::dictionaryKey(), QVariant::fromValue(m_processInfo)}};
}

} // namespace hc
