/*
 * Checks a proposed edit to the remark text before applying it, and picks a scale factor from the
 * screen height.
 */
#include "report/ReportFormBase.h"

namespace hc {

ReportFormBase::RemarkChange ReportFormBase::remarkChange(const QString& current, int start, int length,
                                                          const QString& inserted)
{
    // Any forbidden character refuses the whole edit, even before the newline check.
    for (const QChar c : inserted) {
        if (kForbiddenRemarkCharacters.contains(c))
            return RemarkChange::Refuse;
    }
    if (inserted == QLatin1String("\n"))
        return RemarkChange::EndEditing;
    if (start < 0 || length < 0 || start + length > current.size())
        return RemarkChange::Refuse;
    // The resulting length must stay within kRemarkLimit: replacing 2 of 10 characters with 3
    // gives 11.
    return current.size() - length + inserted.size() <= kRemarkLimit ? RemarkChange::Accept
                                                                     : RemarkChange::Refuse;
}

ReportFormBase::RemarkChange ReportFormBase::changeRemark(int start, int length, const QString& inserted)
{
    const RemarkChange change = remarkChange(m_remark, start, length, inserted);
    // Refuse and EndEditing leave m_remark unchanged.
    if (change == RemarkChange::Accept)
        m_remark.replace(start, length, inserted);
    return change;
}

double ReportFormBase::switchScale(int screenHeight)
{
    // Heights up to 568 give 0.6, 569 to 667 give 0.7, and 668 or more give 0.95.
    if (screenHeight < 569)
        return 0.6;
    return screenHeight < 668 ? 0.7 : 0.95;
}

} // namespace hc
