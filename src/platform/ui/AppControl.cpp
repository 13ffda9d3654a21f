#include "platform/ui/AppControl.h"

#include "platform/Log.h"
#include "platform/ui/Window.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QThread>

#include <cmath>

namespace hc::ui {
namespace {

bool isDialScheme(const QUrl& url)
{
    const QString scheme = url.scheme().toLower();
    return scheme == QLatin1String("tel") || scheme == QLatin1String("telprompt");
}

} // namespace

QUrl dialUrl(const QString& number)
{
    const QUrl asHost(QStringLiteral("telprompt://") + number, QUrl::StrictMode);
    if (asHost.isValid() && asHost.host(QUrl::FullyDecoded) == number && asHost.path().isEmpty())
        return asHost;
    QUrl url;
    url.setScheme(QStringLiteral("telprompt"));
    url.setHost(QString(QLatin1String("")));
    url.setPath(QLatin1Char('/') + number, QUrl::DecodedMode);
    return url;
}

QString dialledNumber(const QUrl& url)
{
    if (!url.isValid() || !isDialScheme(url))
        return {};
    const QString host = url.host(QUrl::FullyDecoded);
    QString path = url.path(QUrl::FullyDecoded);
    if (host.isEmpty() && path.startsWith(QLatin1Char('/')))
        path.remove(0, 1);
    return host + path;
}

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
    if (!url.isValid() || url.scheme().isEmpty())
        return false;
    return !isDialScheme(url) || !dialledNumber(url).isEmpty();
}

bool DesktopAppControl::openUrl(const QUrl& url)
{
    if (!canOpenUrl(url))
        return false;
    if (isDialScheme(url)) {
        m_dial(dialledNumber(url));
        return true;
    }
    return QDesktopServices::openUrl(url);
}

void DesktopAppControl::setDeviceOrientation(Qt::ScreenOrientation orientation)
{
    m_orientation = orientation;
    qCInfo(lcPlatform) << "device orientation:" << int(orientation);
}

} // namespace hc::ui
