/*
 * Builds the placeholder screen makers and keeps the one process-wide set of makers that callers
 * read and replace. storage() holds a function-local static made from defaults() on first use.
 * shared() hands out a reference to that object, and reset() overwrites it with a fresh
 * defaults(), so makers that the app or a test assigns stay in force until the next reset. Each
 * default maker builds a new QVTPlaceholderViewController from a screen class name, a title and a
 * map of the arguments it received, so a caller can see which screen was asked for and with which
 * values.
 */
#include "ui/QVTScreenFactory.h"

#include "ui/QVTPlaceholderViewController.h"

namespace hc {

namespace {
QVTScreenFactory& storage()
{
    // A function-local static is initialised once, on the first call, from a copy of defaults().
    // Every later call returns the same object, which is why assignments made through shared()
    // persist.
    static QVTScreenFactory factory = QVTScreenFactory::defaults();
    return factory;
}
} // namespace

QVTScreenFactory QVTScreenFactory::defaults()
{
    // Every maker of the struct is assigned below, so no maker in the returned factory is empty
    // and callers can invoke any of them without checking. useNativeTermsAgreement keeps its
    // default, false.
    QVTScreenFactory f;
    f.login = [] {
        return new QVTPlaceholderViewController(QStringLiteral("QVTLoginViewController"),
                                                QStringLiteral("로그인"));
    };
    // The flag is stored under the key isStartFirst. For example, phoneCertification(true) gives a
    // placeholder whose values hold isStartFirst = true.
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
    // Only the request's url and body are stored. The title becomes the placeholder's own title
    // and, unlike in commonWeb and noticeListWeb, is not stored as a value as well.
    f.subWeb = [](const ui::WebRequest& request, const QString& title) {
        return new QVTPlaceholderViewController(
            QStringLiteral("QVTSubWebViewController"), title,
            {{QStringLiteral("url"), request.url}, {QStringLiteral("body"), request.body}});
    };
    // This is the only web maker that also records the request's method, next to url, body and
    // title.
    f.agencySupportWeb = [](const ui::WebRequest& request, const QString& title) {
        return new QVTPlaceholderViewController(QStringLiteral("QVTAgencySupportWebViewController"), title,
                                                {{QStringLiteral("url"), request.url},
                                                 {QStringLiteral("method"), request.method},
                                                 {QStringLiteral("body"), request.body},
                                                 {QStringLiteral("title"), title}});
    };
    // The class name here has no QVT prefix, unlike the other makers. The title is fixed, and the
    // URL string is stored as given.
    f.secondWeb = [](const QString& urlString) {
        return new QVTPlaceholderViewController(QStringLiteral("SecondViewController"),
                                                QStringLiteral("웹 페이지"),
                                                {{QStringLiteral("urlString"), urlString}});
    };
    // All three arguments are kept, with paramDic stored as a nested map rather than merged into
    // the values.
    f.signature = [](int signType, int serviceType, const QVariantMap& paramDic) {
        return new QVTPlaceholderViewController(QStringLiteral("QVTSignatureViewController"),
                                                QStringLiteral("서명"),
                                                {{QStringLiteral("signType"), signType},
                                                 {QStringLiteral("serviceType"), serviceType},
                                                 {QStringLiteral("paramDic"), paramDic}});
    };
    f.settings = [] {
        return new QVTPlaceholderViewController(QStringLiteral("QVTEnvSettingViewController"),
                                                QStringLiteral("환경설정"));
    };
    // The scanner reference is not used. The placeholder records only the screen name and the
    // title, so nothing here keeps hold of the scanner.
    f.qrAttendance = [](ui::QrScanner&) {
        return new QVTPlaceholderViewController(QStringLiteral("QVTQRAttendanceViewController"),
                                                QStringLiteral("QR 출석"));
    };
    f.paySelect = [](const QVariantMap& paramDic, const QString& accessType) {
        return new QVTPlaceholderViewController(
            QStringLiteral("QVTPaySelectViewController"), QStringLiteral("서비스 시작"),
            {{QStringLiteral("paramDic"), paramDic}, {QStringLiteral("accessType"), accessType}});
    };
    // Here the class name comes from the caller, so the placeholder stands for whichever report
    // class the service type selected. The title is the same for every report class.
    f.report = [](const QString& className, int serviceType, const QVariantMap& processInfo) {
        return new QVTPlaceholderViewController(
            className, QStringLiteral("서비스 보고"),
            {{QStringLiteral("serviceType"), serviceType}, {QStringLiteral("processInfo"), processInfo}});
    };
    // Both history makers share the same title and store the history type as given; only their
    // class names differ.
    f.serviceHistory = [](int historyType) {
        return new QVTPlaceholderViewController(QStringLiteral("QVTServiceHistoryViewController"),
                                                QStringLiteral("서비스 내역"),
                                                {{QStringLiteral("historyType"), historyType}});
    };
    f.managerServiceHistory = [](int historyType) {
        return new QVTPlaceholderViewController(QStringLiteral("QVTManagerServiceHistoryViewController"),
                                                QStringLiteral("서비스 내역"),
                                                {{QStringLiteral("historyType"), historyType}});
    };
    f.commonWeb = [](const ui::WebRequest& request, const QString& title) {
        return new QVTPlaceholderViewController(QStringLiteral("QVTCommonWebViewController"), title,
                                                {{QStringLiteral("url"), request.url},
                                                 {QStringLiteral("body"), request.body},
                                                 {QStringLiteral("title"), title}});
    };
    // Only the title is passed in and stored, since this maker takes no request.
    f.receiverScheduleWeb = [](const QString& title) {
        return new QVTPlaceholderViewController(QStringLiteral("QVTReciverScheduleWebViewController"), title,
                                                {{QStringLiteral("title"), title}});
    };
    f.formsList = [] {
        return new QVTPlaceholderViewController(QStringLiteral("QVTEdsTableViewController"),
                                                QStringLiteral("전자문서"));
    };
    f.noticeListWeb = [](const ui::WebRequest& request, const QString& title) {
        return new QVTPlaceholderViewController(QStringLiteral("QVTNoticeListWebViewController"), title,
                                                {{QStringLiteral("url"), request.url},
                                                 {QStringLiteral("body"), request.body},
                                                 {QStringLiteral("title"), title}});
    };
    // The title is fixed here because termsWeb takes no title argument.
    f.termsWeb = [](const ui::WebRequest& request) {
        return new QVTPlaceholderViewController(
            QStringLiteral("QVTTermsWebViewController"), QStringLiteral("이용약관"),
            {{QStringLiteral("url"), request.url}, {QStringLiteral("body"), request.body}});
    };
    f.pinChange = [] {
        return new QVTPlaceholderViewController(QStringLiteral("QVTPWChangeViewController"),
                                                QStringLiteral("비밀번호 변경"));
    };
    f.termsAgreeNative = [] {
        return new QVTPlaceholderViewController(QStringLiteral("QVTTermsAgree"),
                                                QStringLiteral("이용약관 동의"));
    };
    return f;
}

// Returns a reference rather than a copy, so callers can assign single makers in place and every
// later caller sees the change.
QVTScreenFactory& QVTScreenFactory::shared()
{
    return storage();
}

void QVTScreenFactory::reset()
{
    // Replaces every maker with its default and sets useNativeTermsAgreement back to false. A
    // std::function that a caller copied out of shared() earlier is a separate copy and keeps
    // working.
    storage() = defaults();
}

} // namespace hc
