#pragma once
// A notice on the desktop, outside the app's window: the freedesktop notification service on the
// session bus (org.freedesktop.Notifications). Where there is no session bus or no such service,
// the notice is only logged (once that it cannot be shown, then a line per notice without its
// text). Main thread.
#include <QString>

namespace hc {

class DesktopNotice
{
public:
    virtual ~DesktopNotice() = default;
    // Shows title and body; false when the notice could not be handed to the desktop.
    virtual bool show(const QString& title, const QString& body);
};

} // namespace hc
