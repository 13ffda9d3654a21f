/*
 * Holds the test delegate's out-of-line parts: unregistering on destruction, the emergency-notice
 * line and a prefix filter over recorded calls.
 */
#include "ui/fake/FakeAppDelegate.h"

#include "platform/ui/NavigationController.h"
#include "platform/ui/Window.h"

namespace hc {

FakeAppDelegate::~FakeAppDelegate()
{
    // Clears the global only while it still points here, leaving a delegate installed later in
    // place.
    if (appDelegate() == this)
        setAppDelegate(nullptr);
}

void FakeAppDelegate::showEmergencyNoticeView(const std::optional<QString>& code, const QString& url,
                                              bool exitYn)
{
    calls.append(QStringLiteral("showEmergencyNoticeView %1 %2 %3")
                     .arg(code ? *code : QStringLiteral("-"), url,
                          exitYn ? QStringLiteral("YES") : QStringLiteral("NO")));
}

QStringList FakeAppDelegate::callsStartingWith(const QString& prefix) const
{
    QStringList list;
    for (const QString& call : calls) {
        if (call.startsWith(prefix))
            list.append(call);
    }
    return list;
}

} // namespace hc
