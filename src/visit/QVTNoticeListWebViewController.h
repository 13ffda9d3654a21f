#pragma once
// The notice list page (side menu, and a notice push through moveNoticeList): speaks "공지사항
// 입니다." on appearing; portrait only.
//
// Navigation rule, after the base class's (which refuses no URL, a phone link and so on): a link
// whose URL text holds the notice-detail fragment (hidden value noticeLinkPath) and whose scheme,
// host and port are the server base's opens a new QVTSubWebViewController titled "공지사항 상세보기"
// (a POST of that URL with the web body of "93", empty data) on every tap, and the list itself
// does not navigate; every other URL loads in the list (WebScreenCommon).
#include "ui/QVTBaseWebViewController.h"

namespace hc {

class QVTNoticeListWebViewController : public QVTBaseWebViewController
{
    Q_OBJECT
public:
    static inline const QString kSpokenGuide = QStringLiteral("공지사항 입니다.");
    static inline const QString kDetailTitle = QStringLiteral("공지사항 상세보기");
    static inline const QString kDetailWorkCode = QStringLiteral("93");

    using QVTBaseWebViewController::QVTBaseWebViewController;

    bool shouldStartLoad(const QUrl& url, ui::NavigationType type) override;

protected:
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
};

} // namespace hc
