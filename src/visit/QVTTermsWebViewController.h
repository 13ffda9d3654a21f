#pragma once
// The terms page of the side menu. Made without a title, so its title label keeps the layout's
// text "이용약관"; speaks "이용약관 입니다." on appearing; portrait only.
//
// Navigation rule, after the base class's: "about:blank" loads; a link whose URL text holds the
// terms-detail fragment (hidden value termsLinkText) and whose scheme, host and port are the server
// base's opens a new QVTSubWebViewController titled "약관 상세보기" (a POST of that URL with the web
// body of "Z1", empty data) and the page does not navigate; every other URL loads
// (WebScreenCommon).
#include "ui/QVTBaseWebViewController.h"

namespace hc {

class QVTTermsWebViewController : public QVTBaseWebViewController
{
    Q_OBJECT
public:
    static inline const QString kLayoutTitle = QStringLiteral("이용약관");
    static inline const QString kSpokenGuide = QStringLiteral("이용약관 입니다.");
    static inline const QString kDetailTitle = QStringLiteral("약관 상세보기");
    static inline const QString kDetailWorkCode = QStringLiteral("Z1");

    explicit QVTTermsWebViewController(const std::optional<ui::WebRequest>& request = std::nullopt,
                                       QObject* parent = nullptr)
        : QVTBaseWebViewController(request, QString(), parent)
    {
    }

    bool shouldStartLoad(const QUrl& url, ui::NavigationType type) override;

protected:
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
};

} // namespace hc
