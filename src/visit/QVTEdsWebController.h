#pragma once
// The web screen that shows one electronic form as the server's report viewer renders it: the
// web-screen base with a back button in its title bar that pops the screen; nothing else of its
// own. Main thread only.
#include "ui/QVTBaseWebViewController.h"

#include <QPointer>

class QPushButton;

namespace hc {

class QVTEdsWebController : public QVTBaseWebViewController
{
    Q_OBJECT
public:
    using QVTBaseWebViewController::QVTBaseWebViewController;

    QPushButton* backButton() const { return m_btnBack; }

protected:
    void viewDidLoad() override;

private:
    QPointer<QPushButton> m_btnBack;
};

} // namespace hc
