#pragma once
// The web screen pushed over another page (a notice or terms detail, the terms-agreement page's
// detail): it loads the request its creator gives, under the creator's title, with the web-screen
// base's navigation rule; portrait only. The back button in the title bar pops it.
#include "ui/QVTBaseWebViewController.h"

namespace hc {

class QVTSubWebViewController : public QVTBaseWebViewController
{
    Q_OBJECT
public:
    using QVTBaseWebViewController::QVTBaseWebViewController;

protected:
    void viewDidLoad() override;
};

} // namespace hc
