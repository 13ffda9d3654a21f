#pragma once
// The agency support page that the main screen's web bridge opens (contract and service status,
// tag applications, evaluation dates, the pages behind "title" links), with the bridge's request
// and title. Landscape is allowed while it is the main stack's top screen (the app delegate's
// orientation rule names this exact class); each appearance shows the toast "가로보기가 지원되는
// 화면입니다."; the back button pops it, then turns the device to portrait. Its (empty) scroll view
// popupScrollView is the one the keyboard handling scrolls.
#include "ui/QVTBaseWebViewController.h"
#include "ui/ScrollView.h"

#include <QPointer>

namespace hc {

class QVTAgencySupportWebViewController : public QVTBaseWebViewController
{
    Q_OBJECT
public:
    using QVTBaseWebViewController::QVTBaseWebViewController;

    ScrollView* popupScrollView() const { return m_popupScrollView; }
    void backButtonAction() override;

protected:
    void viewDidLoad() override;
    void viewDidAppear(bool animated) override;

private:
    QPointer<ScrollView> m_popupScrollView;
};

} // namespace hc
