#include "ui/QVTScreenFactory.h"

#include "ui/QVTPlaceholderViewController.h"

namespace hc {

namespace {
QVTScreenFactory& storage()
{
    static QVTScreenFactory factory = QVTScreenFactory::defaults();
    return factory;
}
} // namespace

QVTScreenFactory QVTScreenFactory::defaults()
{
    QVTScreenFactory f;
    f.login = [] {
        return new QVTPlaceholderViewController(QStringLiteral("QVTLoginViewController"),
                                                QStringLiteral("로그인"));
    };
    f.phoneCertification = [](bool isStartFirst) {
        return new QVTPlaceholderViewController(QStringLiteral("QVTPhoneCertificationViewController"),
                                                QStringLiteral("휴대폰 인증"),
                                                {{QStringLiteral("isStartFirst"), isStartFirst}});
    };
    f.main = [] {
        return new QVTPlaceholderViewController(QStringLiteral("QVTMainViewController"),
                                                QStringLiteral("메인"));
    };
    f.leftMenu = [] {
        return new QVTPlaceholderViewController(QStringLiteral("QVTLeftMenuViewController"),
                                                QStringLiteral("메뉴"));
    };
    f.subWeb = [](const ui::WebRequest& request, const QString& title) {
        return new QVTPlaceholderViewController(
            QStringLiteral("QVTSubWebViewController"), title,
            {{QStringLiteral("url"), request.url}, {QStringLiteral("body"), request.body}});
    };
    f.secondWeb = [](const QString& urlString) {
        return new QVTPlaceholderViewController(QStringLiteral("SecondViewController"),
                                                QStringLiteral("웹 페이지"),
                                                {{QStringLiteral("urlString"), urlString}});
    };
    f.signature = [](int signType, int serviceType, const QVariantMap& paramDic) {
        return new QVTPlaceholderViewController(QStringLiteral("QVTSignatureViewController"),
                                                QStringLiteral("서명"),
                                                {{QStringLiteral("signType"), signType},
                                                 {QStringLiteral("serviceType"), serviceType},
                                                 {QStringLiteral("paramDic"), paramDic}});
    };
    f.report = [](int serviceType, const QVTBeaconProcess_End& processInfo) {
        return new QVTPlaceholderViewController(QStringLiteral("QVTReportVisitViewController"),
                                                QStringLiteral("서비스 기록"),
                                                {{QStringLiteral("serviceType"), serviceType},
                                                 {QStringLiteral("beaconID"), processInfo.beaconID()}});
    };
    f.settings = [] {
        return new QVTPlaceholderViewController(QStringLiteral("QVTEnvSettingViewController"),
                                                QStringLiteral("환경설정"));
    };
    f.qrAttendance = [] {
        return new QVTPlaceholderViewController(QStringLiteral("QVTQRAttendanceViewController"),
                                                QStringLiteral("QR 출석"));
    };
    f.serviceHistory = [](int historyType, bool manager) {
        return new QVTPlaceholderViewController(
            manager ? QStringLiteral("QVTManagerServiceHistoryViewController")
                    : QStringLiteral("QVTServiceHistoryViewController"),
            historyType == 200 ? QStringLiteral("서비스 계획보기") : QStringLiteral("서비스 제공 내용보기"),
            {{QStringLiteral("historyType"), historyType}});
    };
    return f;
}

QVTScreenFactory& QVTScreenFactory::shared()
{
    return storage();
}

void QVTScreenFactory::reset()
{
    storage() = defaults();
}

} // namespace hc
