/*
 * Asks for the user's agencies when the screen loads and, from the reply, sets the selected agency
 * in the app's user info, either at once or through a choice popup. It then posts the schedule
 * page for that agency. The selected agency is the shared state: handleAgencies writes it and
 * loadWebView reads it.
 */
#include "visit/QVTReciverScheduleWebViewController.h"

#include "model/QVTAppInfo.h"
#include "model/QVTExtensions.h"
#include "model/QVTResponse_Header.h"
#include "model/QVTUserInfo.h"
#include "model/RecordLists.h"
#include "net/QVTHTTPClient.h"
#include "net/ReplyHandling.h"
#include "platform/HiddenConfig.h"
#include "platform/Log.h"
#include "ui/QVTPopupView.h"
#include "ui/WebRequestFactory.h"
#include "visit/WebScreenCommon.h"

#include <QPointer>

namespace hc {

namespace {
QString replyString(const QVTOrderedDictionary& dictionary, const QString& key)
{
    const std::optional<QVariant> value = replyValue(dictionary, key);
    return value ? value->toString() : QString();
}
} // namespace

void QVTReciverScheduleWebViewController::viewDidLoad()
{
    QVTBaseWebViewController::viewDidLoad();
    WebScreenCommon::addBackButton(this);
    // The guard makes a reply that arrives after the screen is gone do nothing.
    QPointer<QVTReciverScheduleWebViewController> self(this);
    sendRequest(kAgencyWorkCode, std::nullopt, std::nullopt,
                [self](const QString& workCode, const std::optional<QVTOrderedDictionary>& dictionary,
                       const std::optional<QString>& error) {
                    if (!self)
                        return;
                    // Every reply, failed ones included, goes through the common reply handling
                    // first, then through the agency step.
                    self->responseAPI(workCode, dictionary, error);
                    self->handleAgencies(dictionary, error);
                });
}

void QVTReciverScheduleWebViewController::handleAgencies(
    const std::optional<QVTOrderedDictionary>& dictionary, const std::optional<QString>& error)
{
    // Without a dictionary, only the error text is shown, if there is one.
    if (!dictionary) {
        if (error)
            showReplyError(*error);
        return;
    }
    const QString headerText = replyString(*dictionary, QStringLiteral("H"));
    const QString data = replyString(*dictionary, QStringLiteral("D"));
    ::QVTResponse_Header header;
    // A header that fails to parse, a code other than "00" or an empty D ends the step silently.
    // Refusals were already handled by responseAPI.
    if (headerText.isEmpty() || !header.initWithString(headerText) ||
        header.responseCode() != QLatin1String("00") || data.isEmpty())
        return;
    const QList<QVTAgency> agencies = QVTAgency_List::initWithString(data);
    // Exactly one agency is selected without asking. None is only logged, and the page stays
    // empty.
    if (agencies.size() < 2) {
        if (agencies.isEmpty()) {
            qCInfo(lcVisit).noquote() << QStringLiteral("schedule: no agency in the reply");
            return;
        }
        appInfo().userInfo().setSelectAgencyInfo(agencies.first());
        loadWebView();
        return;
    }
    QList<QVariantMap> rows;
    for (const QVTAgency& agency : agencies)
        rows.append({{QStringLiteral("code"), agency.code()}, {QStringLiteral("title"), agency.name()}});
    QWidget* content = makeSelectContentView(rows);
    WebScreenCommon::speak(kAgencySpeech);
    QPointer<QVTReciverScheduleWebViewController> self(this);
    showAlertWithTitle(kAgencyTitle, kAgencyMessage, {QStringLiteral("취소"), QStringLiteral("확인")},
                       content)
        ->open([self, agencies](int index) {
            if (!self || index != 1)
                return;
            const QString code = self->popupContentSelectDic().value(QStringLiteral("code")).toString();
            // If no code matches, the earlier selection stays and the page still loads.
            for (const QVTAgency& agency : agencies) {
                if (agency.code() == code)
                    self->appInfo().userInfo().setSelectAgencyInfo(agency); // the last one wins
            }
            self->loadWebView();
        });
}

void QVTReciverScheduleWebViewController::loadWebView()
{
    const QString url = QStringLiteral("http://%1/vemona").arg(appInfo().serverIP()) +
                        HiddenConfig::current()->value(HiddenKey::SchedulePagePath);
    qCInfo(lcVisit).noquote() << QStringLiteral("loadWebView sUrl : %1").arg(url);
    const std::optional<QVTAgency> agency = appInfo().userInfo().selectAgencyInfo();
    // With a selected agency whose encrypted code is E and code is A, the data is "E^A^<today>^".
    // With none, it is "^^<today>^".
    const QString data = (agency ? agency->codeEnc() : QString()) + u'^' +
                         (agency ? agency->code() : QString()) + u'^' + QVTExtensions::todayString() + u'^';
    // Nothing is loaded when no web view exists.
    if (webView())
        webView()->load(
            makeWebRequestWithURL(url, httpClient().getURLBodyStringWithWorkCode(kPageWorkCode, data)));
}

void QVTReciverScheduleWebViewController::viewDidAppear(bool animated)
{
    QVTBaseWebViewController::viewDidAppear(animated);
    // The landscape toast shows on every appearance, not just the first.
    WebScreenCommon::showToast(WebScreenCommon::kLandscapeToast);
}

void QVTReciverScheduleWebViewController::backButtonAction()
{
    // The base class handles the back action first; the forced portrait comes after it.
    QVTBaseWebViewController::backButtonAction();
    WebScreenCommon::forcePortrait();
}

} // namespace hc
