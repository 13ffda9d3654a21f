/*
 * Keeps observers in a vector in the order they were added, with increasing ids. An entry with a
 * context counts as dead once its QPointer goes null, and dead entries are dropped on each post or
 * removal by context. post() first collects the matching ids and looks each one up again before
 * calling it, so handlers may add or remove observers while a post is running.
 */
#include "platform/ui/NotificationCenter.h"

#include <QCoreApplication>
#include <QThread>

#include <algorithm>

namespace hc::ui {

int NotificationCenter::addObserver(const QString& name, QObject* context, Handler handler)
{
    const int id = m_nextId++;
    // hasContext is stored apart from the QPointer: a null context means the observer lives until
    // removed, while a context destroyed later makes the entry dead.
    m_entries.push_back({id, name, context != nullptr, context, std::move(handler)});
    return id;
}

void NotificationCenter::removeObserver(int id)
{
    std::erase_if(m_entries, [id](const Entry& e) { return e.id == id; });
}

void NotificationCenter::removeObserver(QObject* context, const QString& name)
{
    std::erase_if(m_entries, [&](const Entry& e) {
        // Every dead entry is dropped as well, whatever its context or name.
        return (!alive(e)) || (e.hasContext && e.context == context && (name.isEmpty() || e.name == name));
    });
}

int NotificationCenter::observerCount(const QString& name) const
{
    return static_cast<int>(std::count_if(m_entries.begin(), m_entries.end(),
                                          [&](const Entry& e) { return e.name == name && alive(e); }));
}

void NotificationCenter::post(const QString& name, const QVariantMap& userInfo)
{
    // Off this object's thread, the same post is queued to it, with name and userInfo copied into
    // the lambda.
    if (QThread::currentThread() != thread()) {
        QMetaObject::invokeMethod(
            this, [this, name, userInfo] { post(name, userInfo); }, Qt::QueuedConnection);
        return;
    }
    std::erase_if(m_entries, [this](const Entry& e) { return !alive(e); });
    // Ids are gathered first, so observers added during delivery are not called by this post and
    // removed ones are skipped by the lookup below.
    std::vector<int> ids;
    for (const Entry& e : m_entries) {
        if (e.name == name)
            ids.push_back(e.id);
    }
    for (int id : ids) {
        // An observer may remove others (or itself) while the post runs.
        auto it =
            std::find_if(m_entries.begin(), m_entries.end(), [id](const Entry& e) { return e.id == id; });
        if (it == m_entries.end() || !alive(*it) || !it->handler)
            continue;
        // The handler is copied so that erasing its entry from inside the call does not destroy
        // the running function.
        Handler handler = it->handler;
        handler(userInfo);
    }
}

} // namespace hc::ui
