#pragma once
// The process-wide app state: the logged-in flag, the mobile carrier, the chosen server address,
// the session user, the device facts, the last location and a few flags. It owns two decisions
// every request depends on: which server the app talks to (resetting()) and the request header
// (headerInfo()).
//
// Server table of resetting(): the carrier letter picks the host (hidden values "hostK", "hostS",
// "hostL") and the server set (setting "NSUserDefaultsNetworkStatus": absent or "2" real, any other
// value test, "" included) picks the port:
//     "K": real "6002", test "6012"    "S": real "6001", test "6011"    "L": real "6003", test "6013"
// Without a carrier letter, and with a letter other than "K", "S" and "L", telecom is "K" and the
// server is the fallback host (hidden value "fallbackHost") with port "8002" in either set; the
// push server address and the server set are then left alone. Every port is moved by the hidden
// value "portOffset" (0 unless configured).
//
// Thread safety: every member is guarded by one mutex (headerInfo() runs on background threads
// while resetting() may run on the main thread); userInfo() guards itself. The platform services
// come from hc::Platform, the push address and the toast go through hc::AppHooks.
#include "model/QVTDeviceInfo.h"
#include "model/QVTUserInfo.h"

#include <QMutex>
#include <QSize>
#include <QString>

#include <optional>

namespace hc {

struct QVTCoordinate
{
    double latitude = 0;
    double longitude = 0;
};

class QVTAppInfo
{
public:
    // The one instance of the process, made on the first call (thread-safe) and never released.
    static QVTAppInfo& sharedQVTAppInfo();

    // Runs the creation steps against the installed platform services. The app uses
    // sharedQVTAppInfo(); tests make their own instances.
    QVTAppInfo();
    QVTAppInfo(const QVTAppInfo&) = delete;
    QVTAppInfo& operator=(const QVTAppInfo&) = delete;

    // The request header for a two-character work code: nine fields, each followed by "^":
    // work code, telecom, user kind ("T" test user, else "R"), user type code, login ID, model,
    // "I", OS version, app version number. A non-empty "NSUserDefaultsMaterLogin" makes fields 3
    // and 4 a single blank each. An absent source gives an empty field. A "^" or a control
    // character inside a value is left out, so no value can add or shift fields.
    QString headerInfo(const QString& workCode) const;

    // Chooses the server anew by the server table above.
    void resetting();

    // "intValue" of the version text without its dots: leading white space skipped, an optional
    // sign, then the leading digits (saturating at the int range); 0 without leading digits.
    // "2.1.5" -> 215, "1.10.0" -> 1100, "02.0" -> 20.
    static int appVersionNumber(const QString& version);
    // Header code of a user type: 500000-500003 "01"-"04", 500005 "05", anything else "".
    static QString userTypeCode(int selectUserType);

    std::optional<QString> sCarrierName() const; // read once, at creation
    QString serverIP() const;                    // host ":" port
    void setServerIP(const QString& value);
    // How far the chosen server's port lies from the port its route names (8002 for the fallback
    // address): 0 for the app's own ports; a server set by setServerIP() has no route and gives 0.
    int serverPortOffset() const;
    bool isLogin() const;
    void setLogin(bool value);
    QString sessionID() const;
    void setSessionID(const QString& value);
    QVTUserInfo& userInfo() { return m_userInfo; }
    const QVTUserInfo& userInfo() const { return m_userInfo; }
    QVTDeviceInfo deviceInfo() const; // a copy
    void setDeviceInfo(const QVTDeviceInfo& value);
    void setDeviceToken(const std::optional<QString>& token);
    QVTCoordinate coordinate() const;
    void setCoordinate(QVTCoordinate value);
    double altitude() const;
    void setAltitude(double value);
    int selectedPickerIndex() const;
    void setSelectedPickerIndex(int value);
    QString exitFlag() const;
    void setExitFlag(const QString& value);
    std::optional<QString> imsiKey() const;
    void setImsiKey(const std::optional<QString>& value);
    std::optional<QString> networkStatus() const; // nothing reads or writes it; see Settings
    void setNetworkStatus(const std::optional<QString>& value);
    // The main screen's size, for the shared dimmed backdrop (view tag 9999) of the screen kit.
    QSize mainScreenSize() const;

private:
    mutable QMutex m_mutex;
    std::optional<QString> m_sCarrierName;
    QString m_serverIP;
    int m_routePort = 0; // the port the route of m_serverIP names; 0: none
    bool m_login = false;
    QString m_sessionID;
    QVTUserInfo m_userInfo;
    QVTDeviceInfo m_deviceInfo;
    QVTCoordinate m_coordinate;
    double m_altitude = 0;
    int m_selectedPickerIndex = 0;
    QString m_exitFlag;
    std::optional<QString> m_imsiKey;
    std::optional<QString> m_networkStatus;
    QSize m_mainScreenSize;
};

} // namespace hc
