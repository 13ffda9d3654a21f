#include "platform/DesktopRemoteNotifications.h"

#include "platform/Log.h"

#include <QMetaObject>
#include <QRandomGenerator>

namespace hc {
namespace {

bool isHexToken(const QString& text)
{
    if (text.size() != 64)
        return false;
    for (const QChar c : text) {
        if (!((c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f')))
            return false;
    }
    return true;
}

QString makeToken()
{
    QByteArray bytes(32, '\0');
    QRandomGenerator::system()->generate(reinterpret_cast<quint32*>(bytes.data()),
                                         reinterpret_cast<quint32*>(bytes.data() + bytes.size()));
    return QString::fromLatin1(bytes.toHex());
}

} // namespace

DesktopRemoteNotifications::DesktopRemoteNotifications(std::shared_ptr<SettingsStore> settings,
                                                       QObject* parent)
    : QObject(parent), m_settings(std::move(settings))
{
}

DesktopRemoteNotifications::~DesktopRemoteNotifications() = default;

void DesktopRemoteNotifications::setHandlers(Handlers handlers)
{
    m_handlers = std::move(handlers);
}

QString DesktopRemoteNotifications::tokenDescription(const QString& hexToken)
{
    QStringList groups;
    for (qsizetype i = 0; i < hexToken.size(); i += 8)
        groups.append(hexToken.mid(i, 8));
    return QLatin1Char('<') + groups.join(QLatin1Char(' ')) + QLatin1Char('>');
}

void DesktopRemoteNotifications::registerForRemoteNotifications()
{
    QString token = m_settings->text(kTokenKey).value_or(QString());
    QString error;
    if (!isHexToken(token)) {
        token = makeToken();
        if (!m_settings->setText(kTokenKey, token)) {
            token.clear();
            error = QStringLiteral("the device token cannot be stored");
        }
    }
    QMetaObject::invokeMethod(
        this,
        [this, token, error] {
            if (!token.isEmpty()) {
                if (m_handlers.didRegister)
                    m_handlers.didRegister(tokenDescription(token));
            } else if (m_handlers.didFailToRegister) {
                m_handlers.didFailToRegister(error);
            }
        },
        Qt::QueuedConnection);
}

std::optional<QVariantMap> DesktopRemoteNotifications::launchNotification() const
{
    return std::nullopt;
}

int DesktopRemoteNotifications::badgeNumber() const
{
    return m_badge;
}

void DesktopRemoteNotifications::setBadgeNumber(int number)
{
    m_badge = number;
}

} // namespace hc
