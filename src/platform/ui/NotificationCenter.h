#pragma once
// In-process notifications by name ("reportTimeTic", "requestToServer", ...), delivered on the main
// thread in the order observers were added. An observer tied to a context object is removed when
// the context is destroyed.
#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariantMap>

#include <functional>
#include <vector>

namespace hc::ui {

class NotificationCenter : public QObject
{
    Q_OBJECT
public:
    using Handler = std::function<void(const QVariantMap& userInfo)>;

    explicit NotificationCenter(QObject* parent = nullptr) : QObject(parent) {}

    // Returns an id for removeObserver(id). context may be null (the observer then lives until
    // removed).
    int addObserver(const QString& name, QObject* context, Handler handler);
    void removeObserver(int id);
    // Removes the context's observers of name, or of every name when name is empty.
    void removeObserver(QObject* context, const QString& name = QString());
    int observerCount(const QString& name) const;

    // Delivers at once when called on the main thread; from another thread the post is queued to
    // the main thread.
    void post(const QString& name, const QVariantMap& userInfo = QVariantMap());

private:
    struct Entry
    {
        int id;
        QString name;
        bool hasContext;
        QPointer<QObject> context;
        Handler handler;
    };
    bool alive(const Entry& entry) const { return !entry.hasContext || entry.context; }
    std::vector<Entry> m_entries;
    int m_nextId = 1;
};

} // namespace hc::ui
