/*
 * Logs in place of vibrating and hands any completion to the application's event loop.
 */
#include "platform/DesktopVibration.h"

#include "platform/Log.h"

#include <QCoreApplication>
#include <QMetaObject>

namespace hc {

void DesktopVibration::vibrate(std::function<void()> completion)
{
    qCInfo(lcPlatform) << "vibration (none on the desktop)";
    if (!completion)
        return;
    QCoreApplication* app = QCoreApplication::instance();
    if (!app) {
        qCWarning(lcPlatform) << "vibration: no application object; the completion is dropped";
        return;
    }
    // Queued, the completion runs on a later event-loop turn in the application object's thread,
    // never inside vibrate().
    QMetaObject::invokeMethod(app, std::move(completion), Qt::QueuedConnection);
}

} // namespace hc
