#pragma once
// The recipient schedule page of the service manager (side menu), titled by the menu. It is made
// without a request, so the base class loads nothing; on load it asks for the user's agencies
// ("81", no data, with the activity indicator):
//   - no reply: the error text in an alert "알림" [확인];
//   - a reply that is not "00" (left to the common reply handling) or has an empty D: nothing;
//   - one agency: it becomes the selected agency and the page loads (loadWebView);
//   - no agency parsed: nothing, the page stays empty;
//   - two or more: "재가기관을 선택하세요." is spoken and a choice list (code, name) is shown in the
//     popup "기관 선택 알림" / "등록된 기관이 2개 이상입니다.\n재가기관을 선택하세요." [취소, 확인]; on
//     "확인" every agency whose code is the chosen one becomes the selected agency (the last one
//     wins) and the page loads; "취소" leaves the page empty.
//
// loadWebView: "http://<serverIP>/vemona" + the schedule page path (hidden value
// schedulePagePath), logged as "loadWebView sUrl : <url>", posted with the web body of "77" and the
// data codeEnc^code^<today yyyyMMdd>^ of the selected agency (empty fields when none is selected),
// loaded at once: the "81" before it already needed the mobile data network.
//
// Landscape is allowed while it is the main stack's top screen (the app delegate's orientation
// rule); each appearance shows the toast "가로보기가 지원되는 화면입니다."; the back button pops it,
// then turns the device to portrait. Main thread only.
#include "ui/QVTBaseWebViewController.h"

namespace hc {

class QVTReciverScheduleWebViewController : public QVTBaseWebViewController
{
    Q_OBJECT
public:
    static inline const QString kAgencyWorkCode = QStringLiteral("81");
    static inline const QString kPageWorkCode = QStringLiteral("77");
    static inline const QString kAgencySpeech = QStringLiteral("재가기관을 선택하세요.");
    static inline const QString kAgencyTitle = QStringLiteral("기관 선택 알림");
    static inline const QString kAgencyMessage =
        QStringLiteral("등록된 기관이 2개 이상입니다.\n재가기관을 선택하세요.");

    explicit QVTReciverScheduleWebViewController(const QString& title = QString(), QObject* parent = nullptr)
        : QVTBaseWebViewController(std::nullopt, title, parent)
    {
    }

    // Builds and loads the schedule page for the selected agency.
    void loadWebView();
    void backButtonAction() override;

protected:
    void viewDidLoad() override;
    void viewDidAppear(bool animated) override;

private:
    void handleAgencies(const std::optional<QVTOrderedDictionary>& dictionary,
                        const std::optional<QString>& error);
};

} // namespace hc
