/*
 * Builds the whole view by hand: a grey bar with the back button, above a content area holding the
 * web view and a centred indicator. viewDidLoad wires the web view's policy and load signals to
 * this screen's methods, then starts the one GET. After that, the start and finish signals drive
 * the indicator, and each finish injects the page scripts.
 */
#include "visit/SecondViewController.h"

#include "platform/Log.h"
#include "platform/ui/Services.h"
#include "platform/ui/View.h"
#include "platform/ui/Window.h"

namespace hc {

// These run after every finished load, not just the first, so pages reached later inside the web
// view get the same changes.
const QStringList SecondViewController::kFinishScripts = {
    QStringLiteral("javascript:document.getElementsByClassName('all_menu')[0].style.display='none';"),
    QStringLiteral("document.getElementsByClassName('back')[0].style.display='none';"),
    QStringLiteral("javascript:document.getElementsByTagName('h1')[0].style.textAlign='center';"),
};

void SecondViewController::viewDidLoad()
{
    ui::ViewController::viewDidLoad();
    QWidget* root = view();
    const QRect screen = ui::mainScreenBounds();
    root->resize(screen.size());

    auto* bar = new ui::View(root);
    bar->setObjectName(QStringLiteral("navigationBar"));
    bar->setBackgroundColor(QColor(247, 247, 247));
    // The bar is kBarHeight (44) tall, so the button set 6 px from its top and 12 px shorter is 32
    // px tall, leaving 6 px below it.
    bar->setGeometry(0, 0, screen.width(), kBarHeight);
    m_prevButton = new QPushButton(QStringLiteral("이전"), bar);
    m_prevButton->setObjectName(QStringLiteral("prevButton"));
    m_prevButton->setGeometry(8, 6, 60, kBarHeight - 12);
    connect(m_prevButton, &QPushButton::clicked, this, [this] { prevAction(); });

    auto* content = new QWidget(root);
    content->setObjectName(QStringLiteral("webContent"));
    // The content area fills what the bar leaves: on an 800 px tall screen it starts at 44 and is
    // 756 px tall.
    content->setGeometry(0, kBarHeight, screen.width(), screen.height() - kBarHeight);
    m_mainWebView = ui::Services::webViews().create(content);
    m_webIndicator = new QVTActivityIndicator(content);
    m_webIndicator->setObjectName(QStringLiteral("webIndicator"));
    // Centres the indicator in the content area from its fixed kSize, before the web view exists,
    // so the result does not depend on the web view.
    m_webIndicator->move((content->width() - QVTActivityIndicator::kSize) / 2,
                         (content->height() - QVTActivityIndicator::kSize) / 2);
    // Without a web view the bar and indicator still exist, but nothing loads and prevAction can
    // only dismiss.
    if (!m_mainWebView)
        return;
    m_mainWebView->widget()->setGeometry(content->rect());
    m_mainWebView->widget()->show();
    // The web view widget is shown after the indicator was made, so raising the indicator keeps it
    // on top.
    m_webIndicator->raise();
    // The policy can be called after this screen is gone; the QPointer turns that case into
    // allowing the load instead of calling a dead object.
    QPointer<SecondViewController> self(this);
    m_mainWebView->setNavigationPolicy([self](const QUrl& url, ui::NavigationType type, bool) {
        return !self || self->shouldStartLoad(url, type);
    });
    connect(m_mainWebView, &ui::WebView::loadStarted, this, [this] { webViewDidStartLoad(); });
    connect(m_mainWebView, &ui::WebView::loadFinished, this, [this] { webViewDidFinishLoad(); });
    connect(m_mainWebView, &ui::WebView::loadFailed, this,
            [](int code, const QString& message) {
                qCInfo(lcVisit).noquote()
                    << QStringLiteral("public page load failed: %1 (%2)").arg(message).arg(code);
            });

    qCInfo(lcVisit).noquote() << QStringLiteral("url : %1").arg(m_urlString);
    ui::WebRequest request;
    request.url = QUrl(m_urlString);
    request.method = "GET";
    m_mainWebView->load(request);
}

bool SecondViewController::shouldStartLoad(const QUrl&, ui::NavigationType)
{
    return true;
}

void SecondViewController::webViewDidStartLoad()
{
    qCInfo(lcVisit).noquote() << QStringLiteral("start");
    if (m_webIndicator)
        m_webIndicator->startAnimating();
}

void SecondViewController::webViewDidFinishLoad()
{
    qCInfo(lcVisit).noquote() << QStringLiteral("Finish");
    if (m_mainWebView) {
        for (const QString& script : kFinishScripts)
            m_mainWebView->runScript(script);
    }
    if (m_webIndicator)
        m_webIndicator->stopAnimating();
}

void SecondViewController::prevAction()
{
    if (m_mainWebView && m_mainWebView->canGoBack())
        m_mainWebView->goBack();
    else
        dismiss(false);
}

} // namespace hc
