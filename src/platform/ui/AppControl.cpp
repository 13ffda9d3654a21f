/*
 * Desktop side of app control: helpers that recognise "tel:" and "telprompt:" addresses and
 * extract their number, a check of whether the windowing platform can give back a minimised
 * window, and DesktopAppControl. DesktopAppControl routes exit, sleeping, dialling and that check
 * through hooks. The constructor replaces empty hooks with defaults, so every member can call its
 * hook without a null test. openUrl and openAddress first ask their can-open counterparts. Dial
 * addresses then go to the dial hook with the extracted number, and anything else goes to
 * QDesktopServices.
 */
#include "platform/ui/AppControl.h"

#include "platform/Log.h"
#include "platform/ui/Window.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QGuiApplication>
#include <QThread>

#include <cmath>
#include <cstdlib>

#if defined(HC_HAVE_XCB)
#include <QtGui/qguiapplication_platform.h>
#include <xcb/xcb.h>
#endif

namespace hc::ui {
namespace {

bool isDialScheme(const QUrl& url)
{
    // The scheme is lowercased first, so "TEL:" and "TelPrompt:" also count as dial schemes.
    const QString scheme = url.scheme().toLower();
    return scheme == QLatin1String("tel") || scheme == QLatin1String("telprompt");
}

#if defined(HC_HAVE_XCB)
// A window manager is the client that redirects the structure requests of the root window.
bool x11WindowManagerRuns()
{
    // Without a GUI application or an X11 native interface there is no connection to query, and
    // restoring is assumed possible.
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    xcb_connection_t* connection = x11 ? x11->connection() : nullptr;
    if (!connection)
        return true; // unknown: as on any other desktop
    // Only the first screen of the setup is checked; its root window is the one a window manager
    // redirects.
    const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(connection)).data;
    if (!screen)
        return true;
    // A failed request gives a null reply, which reads as no redirect and so as no window manager.
    xcb_get_window_attributes_reply_t* reply = xcb_get_window_attributes_reply(
        connection, xcb_get_window_attributes(connection, screen->root), nullptr);
    const bool redirected = reply && (reply->all_event_masks & XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT);
    // xcb replies are allocated with malloc, so free releases this one; freeing a null reply does
    // nothing.
    std::free(reply);
    return redirected;
}
#endif

} // namespace

bool windowManagerCanRestore()
{
    const QString platform = QGuiApplication::platformName();
    if (platform == QLatin1String("xcb")) {
#if defined(HC_HAVE_XCB)
        return x11WindowManagerRuns();
#else
        // Built without XCB support, the X11 window manager cannot be asked, so restoring is
        // assumed possible.
        return true;
#endif
    }
    // Any platform not in this list (and not xcb) answers true.
    static const QStringList withoutWindowManager = {QStringLiteral("offscreen"),  QStringLiteral("minimal"),
                                                     QStringLiteral("minimalegl"), QStringLiteral("vnc"),
                                                     QStringLiteral("linuxfb"),    QStringLiteral("eglfs")};
    return !withoutWindowManager.contains(platform);
}

QString dialAddress(const QString& number)
{
    return QStringLiteral("telprompt://") + number;
}

bool isDialAddress(const QString& text)
{
    return text.startsWith(QLatin1String("tel:"), Qt::CaseInsensitive) ||
           text.startsWith(QLatin1String("telprompt:"), Qt::CaseInsensitive);
}

QString dialledNumber(const QString& text)
{
    if (!isDialAddress(text))
        return {};
    QString rest = text.mid(text.indexOf(QLatin1Char(':')) + 1);
    if (rest.startsWith(QLatin1String("//"))) {
        rest.remove(0, 2);
        if (rest.startsWith(QLatin1Char('/'))) // an empty host, the number as the path
            rest.remove(0, 1);
    }
    // Decoding happens after the prefix is cut, so "%2B82" becomes "+82" before the character
    // check.
    const QString number = QUrl::fromPercentEncoding(rest.toUtf8());
    bool digit = false;
    // Only ASCII digits set the flag; other Unicode digits fall through to the punctuation test
    // and fail it. Example: "+82 (10) 1234" passes, "+-" gives "" for lack of a digit, and "12a"
    // gives "" at the 'a'.
    for (const QChar c : number) {
        if (c.isDigit() && c.unicode() < 128)
            digit = true;
        else if (!QStringLiteral("+-*#(),;. ").contains(c))
            return {};
    }
    return digit ? number : QString();
}

QString dialledNumber(const QUrl& url)
{
    // Unlike the text overload, no character check is made: any non-empty host plus path counts as
    // the number.
    if (!url.isValid() || !isDialScheme(url))
        return {};
    const QString host = url.host(QUrl::FullyDecoded);
    QString path = url.path(QUrl::FullyDecoded);
    // For "tel:123" the host is empty and the path "123" is returned as it is.
    if (host.isEmpty() && path.startsWith(QLatin1Char('/')))
        path.remove(0, 1);
    return host + path;
}

DesktopAppControl::DesktopAppControl(ExitHook exitHook, Sleeper sleeper, Dialer dialer,
                                     RestoreCheck canRestore)
    : m_exit(std::move(exitHook)), m_sleep(std::move(sleeper)), m_dial(std::move(dialer)),
      m_canRestore(std::move(canRestore))
{
    if (!m_exit)
        m_exit = [](int status) { QCoreApplication::exit(status); };
    if (!m_sleep)
        m_sleep = [](double seconds) {
            // Non-finite, zero or negative durations do nothing, and a sleep is capped at 60 s:
            // block(90) sleeps 60 s, and block(0.25) sleeps 250000 µs.
            if (std::isfinite(seconds) && seconds > 0)
                QThread::usleep(static_cast<unsigned long>(std::min(seconds, 60.0) * 1e6));
        };
    if (!m_dial)
        m_dial = [](const QString& number) { qCInfo(lcPlatform) << "dial:" << number; };
    if (!m_canRestore)
        m_canRestore = [] { return windowManagerCanRestore(); };
}

bool DesktopAppControl::suspend()
{
    Window* window = Window::main();
    if (!window)
        return false;
    // The check runs before minimising, so where nothing could restore the window it stays
    // visible.
    if (!m_canRestore()) {
        qCInfo(lcPlatform) << "suspend: no window manager could restore a minimised window; the window stays";
        return false;
    }
    window->showMinimized();
    return true;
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
    // Non-dial schemes pass without asking the desktop; only a dial URL must yield a non-empty
    // number.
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

bool DesktopAppControl::canOpenAddress(const QString& text) const
{
    if (isDialAddress(text))
        return !dialledNumber(text).isEmpty();
    return canOpenUrl(QUrl(text));
}

bool DesktopAppControl::openAddress(const QString& text)
{
    if (!canOpenAddress(text))
        return false;
    if (isDialAddress(text)) {
        m_dial(dialledNumber(text));
        return true;
    }
    return openUrl(QUrl(text));
}

void DesktopAppControl::setDeviceOrientation(Qt::ScreenOrientation orientation)
{
    // Only stored for deviceOrientation(); no window changes.
    m_orientation = orientation;
    qCInfo(lcPlatform) << "device orientation:" << int(orientation);
}

} // namespace hc::ui
