/*
 * Sets a view's accessible name to the label, ignoring a null view.
 */
#include "platform/ui/fake/FakeAccessibilityService.h"

namespace hc::ui {

void FakeAccessibilityService::setLabel(QWidget* view, const QString& label)
{
    if (view)
        view->setAccessibleName(label);
}

} // namespace hc::ui
