#pragma once
// App control for tests: records every call as a line ("suspend", "block 1.0", "exit 0",
// "open <url>" (an address text as written), "orientation <value>") and does nothing else.
// suspend() answers that the app went to the background unless windowStays is set (a desktop
// where nothing could give a minimised window back).
#include "platform/ui/AppControl.h"

#include <QStringList>

namespace hc::ui {

class FakeAppControl : public AppControl
{
public:
    bool suspend() override
    {
        calls.append(QStringLiteral("suspend"));
        return !windowStays;
    }
    void block(double seconds) override { calls.append(QStringLiteral("block %1").arg(seconds, 0, 'f', 1)); }
    void exit(int status) override { calls.append(QStringLiteral("exit %1").arg(status)); }
    void setBadgeNumber(int number) override { m_badge = number; }
    int badgeNumber() const override { return m_badge; }
    bool openUrl(const QUrl& url) override
    {
        calls.append(QStringLiteral("open ") + url.toString());
        return opensUrls && url.isValid();
    }
    bool canOpenUrl(const QUrl& url) const override { return url.isValid(); }
    // Recorded as written ("open telprompt://16000000").
    bool openAddress(const QString& text) override
    {
        calls.append(QStringLiteral("open ") + text);
        return canOpenAddress(text);
    }
    bool canOpenAddress(const QString& text) const override
    {
        return isDialAddress(text) ? !dialledNumber(text).isEmpty() : QUrl(text).isValid();
    }
    void setDeviceOrientation(Qt::ScreenOrientation orientation) override
    {
        calls.append(QStringLiteral("orientation %1").arg(int(orientation)));
        m_orientation = orientation;
    }
    Qt::ScreenOrientation deviceOrientation() const override { return m_orientation; }

    QStringList calls;
    bool windowStays = false;
    // false: openUrl opens nothing (no browser), as a desktop without one.
    bool opensUrls = true;

private:
    int m_badge = 0;
    Qt::ScreenOrientation m_orientation = Qt::PortraitOrientation;
};

} // namespace hc::ui
