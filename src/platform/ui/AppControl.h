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
    // Moves the app to the background (the desktop minimises its window).
    virtual void suspend() = 0;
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
    // Turns the device to the orientation (Qt::PortraitOrientation is the platform's value 1).
    virtual void setDeviceOrientation(Qt::ScreenOrientation orientation) = 0;
    virtual Qt::ScreenOrientation deviceOrientation() const = 0;
};

// The address that asks the dialer to call number: "telprompt://" followed by the number, which
// stands as the address's host ("telprompt://010-1234-5678"). A number that a host cannot hold
// (one with "+" or blanks, say) follows as the path after an empty host instead
// ("telprompt:///+82 10 1234"). dialledNumber() reads either form back as the same number.
QUrl dialUrl(const QString& number);

// The number a "tel:" or "telprompt:" address asks to dial: its host followed by its path,
// percent-decoded, without the leading "/" of a path after an empty host. "" for another scheme or
// an address without a number.
QString dialledNumber(const QUrl& url);

class DesktopAppControl : public AppControl
{
public:
    using ExitHook = std::function<void(int status)>;
    using Sleeper = std::function<void(double seconds)>;
    using Dialer = std::function<void(const QString& number)>;

    // Empty hooks take the defaults: QCoreApplication::exit, a real sleep, a dialer that logs.
    // The dialer gets dialledNumber() of a "tel:" or "telprompt:" address; such an address
    // without a number cannot be opened.
    explicit DesktopAppControl(ExitHook exitHook = {}, Sleeper sleeper = {}, Dialer dialer = {});

    void suspend() override;
    void block(double seconds) override;
    void exit(int status) override;
    void setBadgeNumber(int number) override { m_badge = number; }
    int badgeNumber() const override { return m_badge; }
    bool openUrl(const QUrl& url) override;
    bool canOpenUrl(const QUrl& url) const override;
    // The desktop window does not turn: the orientation is only kept (and logged).
    void setDeviceOrientation(Qt::ScreenOrientation orientation) override;
    Qt::ScreenOrientation deviceOrientation() const override { return m_orientation; }

private:
    ExitHook m_exit;
    Sleeper m_sleep;
    Dialer m_dial;
    int m_badge = 0;
    Qt::ScreenOrientation m_orientation = Qt::PortraitOrientation;
};

} // namespace hc::ui
