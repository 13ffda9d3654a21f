/*
 * Hands a title and body to the session bus's notification service without waiting for an answer;
 * logs once and fails when no service is registered.
 */
#include "platform/DesktopNotice.h"

#include "platform/Log.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QVariantMap>

namespace hc {

bool DesktopNotice::show(const QString& title, const QString& body)
{
    // Static, so the absent service is logged once per process, across every instance.
    static bool reportedMissing = false;
    QDBusConnection bus = QDBusConnection::sessionBus();
    const QString service = QStringLiteral("org.freedesktop.Notifications");
    if (!bus.isConnected() || !bus.interface() || !bus.interface()->isServiceRegistered(service).value()) {
        if (!reportedMissing) {
            reportedMissing = true;
            qCInfo(lcPlatform)
                << "desktop notices cannot be shown: no notification service on the session bus";
        }
        return false;
    }
    QDBusMessage call = QDBusMessage::createMethodCall(
        service, QStringLiteral("/org/freedesktop/Notifications"), service, QStringLiteral("Notify"));
    // Notify's arguments: app name, replaced id 0 (a new notice), icon, summary, body, actions,
    // hints, timeout -1 (server's default).
    call << QCoreApplication::applicationName() << uint(0) << QString() << title << body << QStringList()
         << QVariantMap() << int(-1);
    // Not waited for: the desktop answers with the notice's id, which is not needed.
    return bus.send(call);
}

} // namespace hc
