#pragma once
// Accessibility labels and the "screen changed" announcement with a new focus element.
#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>

namespace hc::ui {

class AccessibilityService
{
public:
    virtual ~AccessibilityService() = default;
    virtual void setLabel(QWidget* view, const QString& label) = 0;
    virtual void announceScreenChanged(QWidget* focus) = 0;
};

// Qt's accessibility: the label is the accessible name; the announcement is a focus event for the
// element, sent when an assistive client is listening.
class QtAccessibilityService : public AccessibilityService
{
public:
    void setLabel(QWidget* view, const QString& label) override;
    void announceScreenChanged(QWidget* focus) override;
};

} // namespace hc::ui
