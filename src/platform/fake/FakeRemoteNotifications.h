#pragma once
// Remote notifications for tests: the test decides the registration's answer (answerRegistration)
// and delivers notifications (deliver), from the main thread or, with deliverFromThread, from a
// worker thread the way a platform callback may arrive (the delivery itself is then queued to the
// main thread, as the contract says). Made and used on the main thread.
#include "platform/RemoteNotifications.h"

#include <QMetaObject>
#include <QObject>
#include <QThread>

namespace hc::fake {

class FakeRemoteNotifications : public RemoteNotifications
{
public:
    void setHandlers(Handlers handlers) override { m_handlers = std::move(handlers); }
    void registerForRemoteNotifications() override { ++m_registrations; }
    std::optional<QVariantMap> launchNotification() const override { return m_launch; }
    int badgeNumber() const override { return m_badge; }
    void setBadgeNumber(int number) override { m_badge = number; }

    // --- test controls ---------------------------------------------------------------------------
    int registrations() const { return m_registrations; }
    void setLaunchNotification(std::optional<QVariantMap> userInfo) { m_launch = std::move(userInfo); }
    // Answers a registration: with a token text, or (token empty) with the failure text.
    void answerRegistration(const QString& tokenText, const QString& errorText = {})
    {
        if (!tokenText.isEmpty()) {
            if (m_handlers.didRegister)
                m_handlers.didRegister(tokenText);
        } else if (m_handlers.didFailToRegister) {
            m_handlers.didFailToRegister(errorText);
        }
    }
    // Delivers a notification now; withCompletion false: the platform offers no completion.
    // completions() counts the calls of every delivery's completion.
    void deliver(const std::optional<QVariantMap>& userInfo, bool withCompletion = true)
    {
        if (!m_handlers.didReceive)
            return;
        std::function<void()> completion;
        if (withCompletion)
            completion = [this] { ++m_completions; };
        m_handlers.didReceive(userInfo, completion);
    }
    // Delivers from a worker thread: the delivery is queued to the main thread.
    void deliverFromThread(const std::optional<QVariantMap>& userInfo)
    {
        QThread* worker = QThread::create([this, userInfo] {
            QMetaObject::invokeMethod(
                &m_context, [this, userInfo] { deliver(userInfo); }, Qt::QueuedConnection);
        });
        worker->start();
        worker->wait();
        delete worker;
    }
    int completions() const { return m_completions; }

private:
    Handlers m_handlers;
    std::optional<QVariantMap> m_launch;
    QObject m_context;
    int m_registrations = 0;
    int m_badge = 0;
    int m_completions = 0;
};

} // namespace hc::fake
