#include "model/AppHooks.h"

#include <QMutex>
#include <QMutexLocker>

namespace hc {
namespace {

struct Slot
{
    QMutex mutex;
    AppHooks hooks;
};

Slot& slot()
{
    static Slot* s = new Slot; // never released: hooks may run during exit
    return *s;
}

AppHooks installed()
{
    Slot& s = slot();
    QMutexLocker lock(&s.mutex);
    return s.hooks;
}

} // namespace

void AppHooks::install(AppHooks hooks)
{
    Slot& s = slot();
    QMutexLocker lock(&s.mutex);
    s.hooks = std::move(hooks);
}

void AppHooks::reset()
{
    install({});
}

void AppHooks::callSetPushServerIP(const QString& host)
{
    // Called outside the lock, so a hook may install hooks itself.
    if (const auto hook = installed().setPushServerIP)
        hook(host);
}

void AppHooks::callShowToastView(const QString& text)
{
    if (const auto hook = installed().showToastView)
        hook(text);
}

} // namespace hc
