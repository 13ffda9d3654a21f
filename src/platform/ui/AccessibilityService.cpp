/*
 * Uses Qt accessibility: a label becomes the widget's accessible name, and a screen change is a
 * Focus event sent only while an assistive client is active.
 */
#include "platform/ui/AccessibilityService.h"

#include <QAccessible>

namespace hc::ui {

void QtAccessibilityService::setLabel(QWidget* view, const QString& label)
{
    if (view)
        view->setAccessibleName(label);
}

void QtAccessibilityService::announceScreenChanged(QWidget* focus)
{
    if (!focus || !QAccessible::isActive())
        return;
    QAccessibleEvent event(focus, QAccessible::Focus);
    QAccessible::updateAccessibility(&event);
}

} // namespace hc::ui
