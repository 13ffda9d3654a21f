#pragma once
// A scroll area with the insets that keyboard handling sets: a content inset (the viewport is kept
// clear of the bottom inset, so the content can scroll above the keyboard; the inset shows the
// scroll view's background), a scroll-indicator
// inset (recorded), a keyboard dismiss mode (recorded: the desktop has no drag-to-dismiss) and
// scrolling a rectangle of the content into view.
#include <QMargins>
#include <QScrollArea>

namespace hc {

class ScrollView : public QScrollArea
{
    Q_OBJECT
public:
    enum class KeyboardDismissMode { None, OnDrag };

    explicit ScrollView(QWidget* parent = nullptr);

    QMargins contentInset() const { return m_contentInset; }
    void setContentInset(const QMargins& inset);
    QMargins scrollIndicatorInsets() const { return m_indicatorInsets; }
    void setScrollIndicatorInsets(const QMargins& insets) { m_indicatorInsets = insets; }
    KeyboardDismissMode keyboardDismissMode() const { return m_dismissMode; }
    void setKeyboardDismissMode(KeyboardDismissMode mode) { m_dismissMode = mode; }

    // Scrolls so that rect (in the content widget's coordinates) is visible; an empty rectangle
    // does nothing.
    void scrollRectToVisible(const QRect& rect, bool animated);

private:
    QMargins m_contentInset;
    QMargins m_indicatorInsets;
    KeyboardDismissMode m_dismissMode = KeyboardDismissMode::None;
};

} // namespace hc
