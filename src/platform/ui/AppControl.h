#pragma once
// Control of the app as a whole: move it to the background, block the main thread for a while,
// end the process, the badge number, opening addresses and the device orientation.
#include <QList>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <functional>

namespace hc::ui {

class AppControl
{
public:
    virtual ~AppControl() = default;
    // Moves the app to the background (the desktop minimises its window where the desktop can
    // give it back, see DesktopAppControl). True when the app went to the background; false when
    // its window stays in front (the caller then runs what a return from the background runs).
    virtual bool suspend() = 0;
    // Blocks the calling (main) thread for the given seconds.
    virtual void block(double seconds) = 0;
    // Ends the process with the status. On the desktop the event loop returns with it; callers
    // return at once after calling it.
    virtual void exit(int status) = 0;
    virtual void setBadgeNumber(int number) = 0;
    virtual int badgeNumber() const = 0;
    // Opens an address; "tel:" and "telprompt:" go to the dialer (see dialledNumber()).
    virtual bool openUrl(const QUrl& url) = 0;
    virtual bool canOpenUrl(const QUrl& url) const = 0;
    // Opens an address given as text, as written. A dial address ("tel:" or "telprompt:") goes to
    // the dialer as text: a QUrl would read an all-digit number after "//" as an IPv4 host
    // ("telprompt://16000000" becomes "telprompt://0.244.36.0"). Any other text is read as a
    // QUrl and opened as openUrl() does.
    virtual bool openAddress(const QString& text) = 0;
    virtual bool canOpenAddress(const QString& text) const = 0;
    // Turns the device to the orientation (Qt::PortraitOrientation is the platform's value 1).
    virtual void setDeviceOrientation(Qt::ScreenOrientation orientation) = 0;
    virtual Qt::ScreenOrientation deviceOrientation() const = 0;
};

// The address text that asks the dialer to call number: "telprompt://" followed by the number as
// it is ("telprompt://16000000", "telprompt://010-1234-5678"). Open it with openAddress().
QString dialAddress(const QString& number);

// Whether the text is a dial address: it starts with "tel:" or "telprompt:" (any case).
bool isDialAddress(const QString& text);

// The number a "tel:" or "telprompt:" address text asks to dial: the text after the scheme's ":"
// and an optional "//" (and the "/" that follows an empty host), percent-decoded. "" for another
// scheme, an address without a digit, or one holding anything but digits and "+", "-", "*", "#",
// "(", ")", ",", ";", "." and blanks.
QString dialledNumber(const QString& text);

// The number a "tel:" or "telprompt:" QUrl asks to dial: its host followed by its path,
// percent-decoded, without the leading "/" of a path after an empty host. "" for another scheme or
// an address without a number.
QString dialledNumber(const QUrl& url);

// Whether the desktop can give a minimised window back to the user: on X11 only while a window
// manager runs (a client redirects the root window's structure); never on the offscreen, minimal,
// VNC and framebuffer platforms; always elsewhere (Wayland, Windows, macOS).
bool windowManagerCanRestore();

class DesktopAppControl : public AppControl
{
public:
    using ExitHook = std::function<void(int status)>;
    using Sleeper = std::function<void(double seconds)>;
    using Dialer = std::function<void(const QString& number)>;
    using RestoreCheck = std::function<bool()>;

    // Empty hooks take the defaults: QCoreApplication::exit, a real sleep, a dialer that logs,
    // windowManagerCanRestore(). suspend() minimises the main window only where canRestore()
    // answers true; otherwise the window stays as it is (and shows whatever screen the app moves
    // to), since nothing could bring a minimised window back, and suspend() answers false (also
    // without a main window).
    // The dialer gets dialledNumber() of a "tel:" or "telprompt:" address (a QUrl or a text);
    // such an address without a number cannot be opened.
    explicit DesktopAppControl(ExitHook exitHook = {}, Sleeper sleeper = {}, Dialer dialer = {},
                               RestoreCheck canRestore = {});

    bool suspend() override;
    void block(double seconds) override;
    void exit(int status) override;
    void setBadgeNumber(int number) override { m_badge = number; }
    int badgeNumber() const override { return m_badge; }
    bool openUrl(const QUrl& url) override;
    bool canOpenUrl(const QUrl& url) const override;
    bool openAddress(const QString& text) override;
    bool canOpenAddress(const QString& text) const override;
    // The desktop window does not turn: the orientation is only kept (and logged).
    void setDeviceOrientation(Qt::ScreenOrientation orientation) override;
    Qt::ScreenOrientation deviceOrientation() const override { return m_orientation; }

private:
    ExitHook m_exit;
    Sleeper m_sleep;
    Dialer m_dial;
    RestoreCheck m_canRestore;
    int m_badge = 0;
    Qt::ScreenOrientation m_orientation = Qt::PortraitOrientation;
};

} // namespace hc::ui
