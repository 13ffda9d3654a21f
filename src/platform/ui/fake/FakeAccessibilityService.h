#pragma once
// Accessibility for tests: labels become the accessible name (as on the desktop), and every
// "screen changed" announcement is recorded with its focus element.
#include "platform/ui/AccessibilityService.h"

#include <QList>
#include <QPointer>
#include <QWidget>

namespace hc::ui {

class FakeAccessibilityService : public AccessibilityService
{
public:
    void setLabel(QWidget* view, const QString& label) override;
    void announceScreenChanged(QWidget* focus) override { announcements.append(focus); }
    QList<QPointer<QWidget>> announcements;
};

} // namespace hc::ui
