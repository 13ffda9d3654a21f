#include "ui/ScrollView.h"

namespace hc {

ScrollView::ScrollView(QWidget* parent) : QScrollArea(parent)
{
    setObjectName(QStringLiteral("scrollView"));
    setFrameShape(QFrame::NoFrame);
    setWidgetResizable(false);
    // The content inset (the keyboard's room) shows the scroll view's own background, as the
    // viewport does, not whatever lies behind the scroll view.
    setAutoFillBackground(true);
}

void ScrollView::setContentInset(const QMargins& inset)
{
    m_contentInset = inset;
    setViewportMargins(inset);
}

void ScrollView::scrollRectToVisible(const QRect& rect, bool animated)
{
    Q_UNUSED(animated);
    if (rect.isEmpty() || !widget())
        return;
    // QRect::center() rounds down: the margins take the whole rectangle, its last row included.
    ensureVisible(rect.center().x(), rect.center().y(), rect.width() / 2 + 1, rect.height() / 2 + 1);
}

} // namespace hc
