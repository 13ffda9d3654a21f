#pragma once
// The headless part of the combined report form, opened for a visit of any service type other
// than home care, bath and nursing. It has no report inputs: it shows the visit and the minutes
// still to be assigned (tf_RemainTime, "0" from the start, since such a visit carries no minute
// inputs), and its send check passes when that text is exactly "0". The screen then hands the
// visit on to the worker's signature screen with the visit record only (no report model), which
// sends the short end-of-visit record.
//
// - serviceInfoText(): "%1 [총 %2분]" with the recipient and the total minutes.
// - serviceTimeText(): "시작시간 : <date> <time>\n종료시간 : <date> <time>".
// - An edit of tf_RemainTime is accepted as typed; at its end a negative leading integer turns
//   the text into "0".
// Plain value class; any single thread.
#include "model/VisitRecords.h"

#include <QString>
#include <QVariantMap>

#include <optional>

namespace hc {

class CombinedReportForm
{
public:
    static inline const QString kLeftTimeText =
        QStringLiteral("남은 시간은 0분이 되도록 각 항목을 입력해 주세요.");
    static inline const QString kSpokenOnAppearance = QStringLiteral("써비스를 종료합니다.");

    explicit CombinedReportForm(const QVTBeaconProcess_End& processInfo = QVTBeaconProcess_End())
        : m_processInfo(processInfo)
    {
    }

    const QVTBeaconProcess_End& processInfo() const { return m_processInfo; }
    QString serviceInfoText() const;
    QString serviceTimeText() const;

    QString remainTimeText() const { return m_remainTime; }
    void setRemainTimeText(const QString& text) { m_remainTime = text; }
    // The end of an edit of tf_RemainTime; returns its text afterwards.
    QString endEditing();

    // The failed check's text, or none.
    std::optional<QString> sendCheck() const;
    // The signature screen's parameters: the visit record alone.
    QVariantMap handOver() const;

private:
    QVTBeaconProcess_End m_processInfo;
    QString m_remainTime = QStringLiteral("0");
};

} // namespace hc
