/*
 * Keeps the padding non-negative and applies it, rounded, as equal left and right margins and
 * text-rect insets.
 */
#include "ui/QVTTextField.h"

#include <QtMath>

namespace hc {

void QVTTextField::setPadding(qreal padding)
{
    m_padding = qMax(0.0, padding);
    const int p = qRound(m_padding);
    setTextMargins(p, 0, p, 0);
}

QRect QVTTextField::textRectForBounds(const QRect& bounds) const
{
    const int p = qRound(m_padding);
    return bounds.adjusted(p, 0, -p, 0);
}

} // namespace hc
