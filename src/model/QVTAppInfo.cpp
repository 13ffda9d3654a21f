/*
 * Builds and guards the process-wide app state. The constructor gathers device facts and the
 * carrier letter, then calls resetting(). resetting() maps that letter through kRoutes to a host
 * and a real or test port, stores the address and its route port, and hands the host to the push
 * hook. headerInfo() later copies the device info under the mutex and joins it with user and
 * setting values into one caret-separated line. The mutex is taken only for short copies and is
 * never held across settings calls, logging or hooks.
 */
#include "model/QVTAppInfo.h"

#include "model/AppHooks.h"
#include "model/Settings.h"
#include "model/UIDeviceHardware.h"
#include "platform/HiddenConfig.h"
#include "platform/Log.h"
#include "platform/Platform.h"

#include <QMutexLocker>

#include <climits>

namespace hc {
namespace {

// Route port of the fallback address; passed through servicePort() like the route ports.
constexpr int kFallbackPort = 8002;

// One carrier's server: the hidden host key and the route ports for the real and test sets.
struct Route
{
    QChar letter;
    HiddenKey host;
    int realPort;
    int testPort;
};

constexpr Route kRoutes[] = {
    {u'K', HiddenKey::HostK, 6002, 6012},
    {u'S', HiddenKey::HostS, 6001, 6011},
    {u'L', HiddenKey::HostL, 6003, 6013},
};

const Route* routeFor(const QString& letter)
{
    // Only a one-unit letter can match, so a two-unit letter from a surrogate pair always falls
    // back.
    if (letter.size() != 1)
        return nullptr;
    for (const Route& route : kRoutes) {
        if (letter.at(0) == route.letter)
            return &route;
    }
    return nullptr;
}

// The first character (code point) of the upper-cased name; none for an absent or empty name.
std::optional<QString> carrierLetter(const std::optional<QString>& name)
{
    if (!name || name->isEmpty())
        return std::nullopt;
    const QString upper = name->toUpper();
    // A leading surrogate pair is kept whole, so the letter is never half a character.
    const qsizetype length =
        upper.size() > 1 && upper.at(0).isHighSurrogate() && upper.at(1).isLowSurrogate() ? 2 : 1;
    return upper.left(length);
}

void logLine(const QString& line)
{
    // noquote() logs the text without surrounding quotes.
    qCInfo(lcModel).noquote() << line;
}

} // namespace

QVTAppInfo& QVTAppInfo::sharedQVTAppInfo()
{
    // Heap-allocated and never deleted, so it stays usable while the process exits; the local
    // static makes first creation thread-safe.
    static QVTAppInfo* instance = new QVTAppInfo; // never released
    return *instance;
}

// The mutex is released before Settings::deviceToken() and before resetting(), because resetting()
// locks it again through sCarrierName() and its own blocks. The carrier letter must be stored
// first, since resetting() reads it.
QVTAppInfo::QVTAppInfo()
{
    const DeviceFacts facts = Platform::device()->facts();
    {
        QMutexLocker lock(&m_mutex);
        m_deviceInfo.deviceName = facts.deviceName;
        m_deviceInfo.osVersion = facts.osVersion;
        m_deviceInfo.osName = QStringLiteral("ios");
        m_deviceInfo.uuid = facts.vendorIdentifier;
        m_deviceInfo.model = UIDeviceHardware::platformString(facts.hardwareModel);
    }
    const std::optional<QString> token = Settings::deviceToken();
    {
        QMutexLocker lock(&m_mutex);
        m_deviceInfo.deviceToken = token;
        m_sCarrierName = carrierLetter(facts.carrierName);
    }
    resetting();
    {
        QMutexLocker lock(&m_mutex);
        m_deviceInfo.appName = facts.appDisplayName;
        m_deviceInfo.appVersion = facts.appShortVersion;
        m_mainScreenSize = facts.mainScreenSize;
        m_sessionID = QStringLiteral("");
        m_exitFlag = QStringLiteral("");
    }
    m_userInfo.setLoginID(QStringLiteral(""));
    m_userInfo.setSelectUserType(QVTUserType_None);
    const std::optional<QString> tts = Settings::TTSEnableYN();
    // Only an absent or empty TTS setting is set to "Y"; an existing "N" stays.
    if (!tts || tts->isEmpty())
        Settings::setTTSEnableYN(QStringLiteral("Y"));
}

void QVTAppInfo::resetting()
{
    logLine(
        QStringLiteral("-------------------------------- resetting -------------------------------------"));
    const std::shared_ptr<const HiddenConfig> hidden = HiddenConfig::current();
    const std::optional<QString> letter = sCarrierName();
    const Route* route = letter ? routeFor(*letter) : nullptr;
    if (!route) {
        // No carrier, or a carrier letter that has no server: the fallback address in either set.
        if (letter && !letter->isEmpty())
            qCInfo(lcModel).noquote()
                << QStringLiteral("carrier letter %1 has no server; using the fallback address").arg(*letter);
        QMutexLocker lock(&m_mutex);
        m_deviceInfo.telecom = QStringLiteral("K");
        // m_routePort is set to 8002 alongside, so serverPortOffset() compares the final port with
        // 8002.
        m_serverIP = hidden->value(HiddenKey::FallbackHost) + QLatin1Char(':') +
                     QString::number(hidden->servicePort(kFallbackPort));
        m_routePort = kFallbackPort;
        // Returning here skips both hooks: the push address keeps its previous value and no toast
        // is shown.
        return;
    }
    {
        QMutexLocker lock(&m_mutex);
        m_deviceInfo.telecom = *letter;
    }
    const std::optional<QString> serverSet = Settings::networkStatus();
    logLine(QStringLiteral("svrStatus : %1").arg(serverSet.value_or(QStringLiteral("(null)"))));
    logLine(QStringLiteral("kIP_KT : %1").arg(hidden->value(HiddenKey::HostK)));
    logLine(QStringLiteral("kIP_SK : %1").arg(hidden->value(HiddenKey::HostS)));
    logLine(QStringLiteral("kIP_LG : %1").arg(hidden->value(HiddenKey::HostL)));
    logLine(QStringLiteral("kPort  : %1").arg(hidden->value(HiddenKey::Port)));

    // Absent or "2" is real; "", "1" or anything else selects the test set.
    const bool real = !serverSet || *serverSet == QLatin1String("2");
    const QString host = hidden->value(route->host);
    // For example, letter "S" with the test set takes port 6011 and the HostS host, before
    // servicePort() applies.
    const int routePort = real ? route->realPort : route->testPort;
    const QString server = host + QLatin1Char(':') + QString::number(hidden->servicePort(routePort));
    {
        QMutexLocker lock(&m_mutex);
        m_serverIP = server;
        m_routePort = routePort;
    }
    logLine((real ? QStringLiteral(" real serverIP : %1") : QStringLiteral(" realTest serverIP : %1"))
                .arg(server));
    // Runs after every lock block has closed, so no hook runs with the mutex held; the push hook
    // gets the host without its port.
    AppHooks::callSetPushServerIP(host);
    if (!real)
        AppHooks::callShowToastView(QStringLiteral("Real-Test"));
}

QString QVTAppInfo::headerInfo(const QString& workCode) const
{
    // The device info is copied under the lock and the header is built from the copy, so a
    // concurrent resetting() cannot change telecom halfway through.
    QVTDeviceInfo device;
    {
        QMutexLocker lock(&m_mutex);
        device = m_deviceInfo;
    }
    const std::optional<QString> master = Settings::isMasterLogin();
    const bool masterLogin = master && !master->isEmpty();
    const QString userKind = masterLogin
                                 ? QStringLiteral(" ")
                                 : (m_userInfo.isTestUser() ? QStringLiteral("T") : QStringLiteral("R"));
    const QString userType = masterLogin ? QStringLiteral(" ") : userTypeCode(m_userInfo.selectUserType());

    // The array order is the header's field order, and every field, the last included, is followed
    // by "^"; work code "AB" with telecom "K" and a real user starts "AB^K^R^".
    const QString fields[] = {
        workCode,
        device.telecom,
        userKind,
        userType,
        m_userInfo.loginID(),
        device.model,
        QStringLiteral("I"),
        device.osVersion,
        QString::number(appVersionNumber(device.appVersion)),
    };
    QString header;
    for (const QString& field : fields) {
        // A field never adds fields: "^" inside a value (a typed login ID, a device's model text)
        // is dropped, like the line breaks and other control characters the server would split on.
        for (const QChar c : field) {
            // Login ID "a^b\n" becomes "ab"; other characters pass through unchanged.
            if (c != QLatin1Char('^') && c.category() != QChar::Other_Control)
                header += c;
        }
        header += QLatin1Char('^');
    }
    return header;
}

int QVTAppInfo::appVersionNumber(const QString& version)
{
    // Dots go first, so "1.10.0" reads as "1100" and "-3.0" as -30.
    QString text = version;
    text.remove(QLatin1Char('.'));
    qsizetype i = 0;
    while (i < text.size() && text.at(i).isSpace())
        ++i;
    bool negative = false;
    if (i < text.size() && (text.at(i) == QLatin1Char('+') || text.at(i) == QLatin1Char('-'))) {
        negative = text.at(i) == QLatin1Char('-');
        ++i;
    }
    qint64 value = 0;
    for (; i < text.size() && text.at(i) >= QLatin1Char('0') && text.at(i) <= QLatin1Char('9'); ++i) {
        value = value * 10 + (text.at(i).unicode() - u'0');
        // Capping at INT_MAX + 1 lets a negative value reach INT_MIN exactly, while a positive one
        // is clamped to INT_MAX below.
        if (value > qint64(INT_MAX) + 1)
            value = qint64(INT_MAX) + 1; // saturate; keeps the loop free of overflow
    }
    if (negative)
        return value > qint64(INT_MAX) ? INT_MIN : int(-value);
    return value > qint64(INT_MAX) ? INT_MAX : int(value);
}

QString QVTAppInfo::userTypeCode(int selectUserType)
{
    // Subtracting in 64 bits keeps INT_MIN and INT_MAX from overflowing; a difference of 4 falls
    // through to "".
    const qint64 difference = qint64(selectUserType) - QVTUserType_Helper;
    if (difference >= 0 && difference <= 3)
        return QStringLiteral("0%1").arg(difference + 1);
    if (difference == 5)
        return QStringLiteral("05");
    return QStringLiteral("");
}

std::optional<QString> QVTAppInfo::sCarrierName() const
{
    QMutexLocker lock(&m_mutex);
    // Written only in the constructor, so every later read returns the same letter.
    return m_sCarrierName;
}

QString QVTAppInfo::serverIP() const
{
    QMutexLocker lock(&m_mutex);
    return m_serverIP;
}

void QVTAppInfo::setServerIP(const QString& value)
{
    QMutexLocker lock(&m_mutex);
    m_serverIP = value;
    // Clearing the route port makes serverPortOffset() report 0 for a hand-set address.
    m_routePort = 0;
}

int QVTAppInfo::serverPortOffset() const
{
    QMutexLocker lock(&m_mutex);
    if (m_routePort == 0)
        return 0;
    bool ok = false;
    // For example, "host:6012" with route port 6002 gives 10; an unparsable port gives 0.
    const int port = m_serverIP.mid(m_serverIP.lastIndexOf(QLatin1Char(':')) + 1).toInt(&ok);
    return ok ? port - m_routePort : 0;
}

bool QVTAppInfo::isLogin() const
{
    QMutexLocker lock(&m_mutex);
    return m_login;
}

void QVTAppInfo::setLogin(bool value)
{
    QMutexLocker lock(&m_mutex);
    m_login = value;
}

QString QVTAppInfo::sessionID() const
{
    QMutexLocker lock(&m_mutex);
    return m_sessionID;
}

void QVTAppInfo::setSessionID(const QString& value)
{
    QMutexLocker lock(&m_mutex);
    m_sessionID = value;
}

QVTDeviceInfo QVTAppInfo::deviceInfo() const
{
    QMutexLocker lock(&m_mutex);
    return m_deviceInfo;
}

void QVTAppInfo::setDeviceInfo(const QVTDeviceInfo& value)
{
    QMutexLocker lock(&m_mutex);
    // Replaces the whole struct, telecom included, until the next resetting() sets telecom again.
    m_deviceInfo = value;
}

void QVTAppInfo::setDeviceToken(const std::optional<QString>& token)
{
    QMutexLocker lock(&m_mutex);
    m_deviceInfo.deviceToken = token;
}

QVTCoordinate QVTAppInfo::coordinate() const
{
    QMutexLocker lock(&m_mutex);
    return m_coordinate;
}

void QVTAppInfo::setCoordinate(QVTCoordinate value)
{
    QMutexLocker lock(&m_mutex);
    m_coordinate = value;
}

double QVTAppInfo::altitude() const
{
    QMutexLocker lock(&m_mutex);
    return m_altitude;
}

void QVTAppInfo::setAltitude(double value)
{
    QMutexLocker lock(&m_mutex);
    m_altitude = value;
}

int QVTAppInfo::selectedPickerIndex() const
{
    QMutexLocker lock(&m_mutex);
    return m_selectedPickerIndex;
}

void QVTAppInfo::setSelectedPickerIndex(int value)
{
    QMutexLocker lock(&m_mutex);
    m_selectedPickerIndex = value;
}

QString QVTAppInfo::exitFlag() const
{
    QMutexLocker lock(&m_mutex);
    return m_exitFlag;
}

void QVTAppInfo::setExitFlag(const QString& value)
{
    QMutexLocker lock(&m_mutex);
    m_exitFlag = value;
}

std::optional<QString> QVTAppInfo::imsiKey() const
{
    QMutexLocker lock(&m_mutex);
    return m_imsiKey;
}

void QVTAppInfo::setImsiKey(const std::optional<QString>& value)
{
    QMutexLocker lock(&m_mutex);
    m_imsiKey = value;
}

std::optional<QString> QVTAppInfo::networkStatus() const
{
    QMutexLocker lock(&m_mutex);
    return m_networkStatus;
}

void QVTAppInfo::setNetworkStatus(const std::optional<QString>& value)
{
    QMutexLocker lock(&m_mutex);
    m_networkStatus = value;
}

QSize QVTAppInfo::mainScreenSize() const
{
    QMutexLocker lock(&m_mutex);
    return m_mainScreenSize;
}

} // namespace hc
