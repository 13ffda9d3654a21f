#include "platform/ui/AppControl.h"

#include "platform/Log.h"
#include "platform/ui/Window.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QThread>

#include <cmath>

namespace hc::ui {

DesktopAppControl::DesktopAppControl(ExitHook exitHook, Sleeper sleeper, Dialer dialer)
    : m_exit(std::move(exitHook)), m_sleep(std::move(sleeper)), m_dial(std::move(dialer))
{
    if (!m_exit)
        m_exit = [](int status) { QCoreApplication::exit(status); };
    if (!m_sleep)
        m_sleep = [](double seconds) {
            if (std::isfinite(seconds) && seconds > 0)
                QThread::usleep(static_cast<unsigned long>(std::min(seconds, 60.0) * 1e6));
        };
    if (!m_dial)
        m_dial = [](const QString& number) { qCInfo(lcPlatform) << "dial:" << number; };
}

void DesktopAppControl::suspend()
{
    if (Window* window = Window::main())
        window->showMinimized();
}

void DesktopAppControl::block(double seconds)
{
    m_sleep(seconds);
}

void DesktopAppControl::exit(int status)
{
    m_exit(status);
}

bool DesktopAppControl::canOpenUrl(const QUrl& url) const
{
    return url.isValid() && !url.scheme().isEmpty();
}

bool DesktopAppControl::openUrl(const QUrl& url)
{
    if (!canOpenUrl(url))
        return false;
    const QString scheme = url.scheme().toLower();
    if (scheme == QLatin1String("tel") || scheme == QLatin1String("telprompt")) {
        m_dial(url.path());
        return true;
    }
    return QDesktopServices::openUrl(url);
}

} // namespace hc::ui
