#pragma once
// The platform's remote notifications: the app registers for them and receives its device token,
// and the platform hands each notification to the app, with its dictionary (the payload) or without
// one. Also the app's badge number, and the notification the app was launched from.
//
// The token arrives as a text that may look like "<1a2b3c4d 5e6f7a8b ...>" (blanks and angle
// brackets around hex digits) or be plain hex; the app normalises it.
//
// Contract for every implementation:
// - setHandlers() is called once, on the main thread, before registerForRemoteNotifications().
//   Every handler then runs on that thread, never from inside a call into this interface.
// - registerForRemoteNotifications() answers later with exactly one of didRegister (the token text)
//   or didFailToRegister (a text saying why); calling it again answers again.
// - didReceive: userInfo is std::nullopt for a notification WITHOUT a dictionary, which is not the
//   same as an empty dictionary. completion, when not empty, is to be called once when the app has
//   handled the notification (calling it later or never only delays what the platform does next);
//   it is empty when the platform offers no completion (the app's older handler applies then).
// - While the app is not in front, a notification with an alert text ("aps" / "alert") is also
//   shown by the platform itself, as a notice the user can see outside the app.
#include <QString>
#include <QVariantMap>

#include <functional>
#include <optional>

namespace hc {

class RemoteNotifications
{
public:
    struct Handlers
    {
        std::function<void(const QString& tokenText)> didRegister;
        std::function<void(const QString& errorText)> didFailToRegister;
        std::function<void(const std::optional<QVariantMap>& userInfo, std::function<void()> completion)>
            didReceive;
    };

    virtual ~RemoteNotifications() = default;

    virtual void setHandlers(Handlers handlers) = 0;
    virtual void registerForRemoteNotifications() = 0;
    // The dictionary of the notification the app was launched from; nullopt when it was not.
    virtual std::optional<QVariantMap> launchNotification() const = 0;
    virtual int badgeNumber() const = 0;
    virtual void setBadgeNumber(int number) = 0;
};

} // namespace hc
