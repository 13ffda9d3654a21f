#pragma once
// Hooks through which the app state reaches services built elsewhere: the push client's server
// address and the toast. Each defaults to doing nothing until the owner installs it.
//
// Contract for installed hooks: they may be called on any thread, while the app state is being made
// inside sharedQVTAppInfo(); they must not call sharedQVTAppInfo() themselves (the push facade
// only stores the address; the toast only shows a text).
#include <QString>

#include <functional>

namespace hc {

struct AppHooks
{
    std::function<void(const QString& host)> setPushServerIP; // host without port
    std::function<void(const QString& text)> showToastView;

    // Replaces the installed hooks (an empty member does nothing when called). Thread-safe.
    static void install(AppHooks hooks);
    static void reset();
    // Calls the installed hook, or does nothing.
    static void callSetPushServerIP(const QString& host);
    static void callShowToastView(const QString& text);
};

} // namespace hc
