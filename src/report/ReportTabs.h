#pragma once
// Where a report form of count tabs stands: tab 0 at first; a move only to a tab in range; a swipe
// left (toward the last tab) or right by one, nothing past either end. Plain value class; any
// single thread.
#include <QString>

#include <optional>

namespace hc {

class ReportTabs
{
public:
    explicit constexpr ReportTabs(int count) : m_count(count) {}

    int position() const { return m_tab; }
    bool isLast() const { return m_tab == m_count - 1; }
    // Moves to tab when it is in range; false (no move) otherwise.
    bool moveTo(int tab)
    {
        if (tab < 0 || tab >= m_count)
            return false;
        m_tab = tab;
        return true;
    }
    // The tab a left or a right swipe reaches; none past either end.
    std::optional<int> leftTab() const { return isLast() ? std::nullopt : std::optional<int>(m_tab + 1); }
    std::optional<int> rightTab() const { return m_tab == 0 ? std::nullopt : std::optional<int>(m_tab - 1); }

    // The done button's caption on tab of a form of count tabs.
    static QString doneCaption(int tab, int count)
    {
        return tab == count - 1 ? QStringLiteral("작성완료") : QStringLiteral("다음");
    }

private:
    int m_count;
    int m_tab = 0;
};

} // namespace hc
