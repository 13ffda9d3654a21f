#pragma once
// What the tabbed report forms (CareReportForm, NurseReportForm, BathReportForm) hold alike: the
// visit record, the tab position, the switches (by the form's Switch), the remark with its rules
// and the switches' scale.
//
// - Remark: refused when the inserted text holds one of the 30 forbidden characters; one inserted
//   newline ends editing; otherwise at most 60 UTF-16 code units.
// Plain value class; any single thread.
#include "model/VisitRecords.h"
#include "report/ReportTabs.h"

#include <QString>

#include <vector>

namespace hc {

class ReportFormBase
{
public:
    static constexpr int kRemarkLimit = 60;
    static inline const QString kForbiddenRemarkCharacters =
        QString::fromUtf16(u"/:;`!@#$%^&*_+=|\\<>?[]{}~\"\u00A3\u00A5\u2022\u20A9");

    enum class RemarkChange { Accept, Refuse, EndEditing };

    const QVTBeaconProcess_End& processInfo() const { return m_processInfo; }

    // --- tabs ---------------------------------------------------------------------------------
    int tabPosition() const { return m_tabs.position(); }
    bool isLastTab() const { return m_tabs.isLast(); }

    // --- switches -------------------------------------------------------------------------------
    bool switchOn(int s) const { return m_switches.at(s); }
    void setSwitch(int s, bool on) { m_switches[s] = on; }

    // --- remark -------------------------------------------------------------------------------
    QString remark() const { return m_remark; }
    // The change of [start, start + length) of the current remark to inserted.
    static RemarkChange remarkChange(const QString& current, int start, int length, const QString& inserted);
    // Applies the change when accepted; returns what it was.
    RemarkChange changeRemark(int start, int length, const QString& inserted);

    // --- sizes by the main screen's height in points --------------------------------------------
    // The switches' scale (0.6 below 569, 0.7 below 668, 0.95 from 668).
    static double switchScale(int screenHeight);

protected:
    ReportFormBase(const QVTBeaconProcess_End& processInfo, int tabCount, int switches)
        : m_processInfo(processInfo), m_tabs(tabCount), m_switches(switches, false)
    {
    }

    QVTBeaconProcess_End m_processInfo;
    ReportTabs m_tabs;
    std::vector<bool> m_switches;
    QString m_remark;
};

} // namespace hc
