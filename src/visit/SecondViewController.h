#pragma once
// A plain web view with a back button ("prevButton") that shows a public page. It is not one of
// the app's screens (no idle-timer restart, no mobile-data check, no app request body): on load it
// logs "url : <urlString>" and loads urlString by GET. Every navigation is allowed. A load start
// logs "start" and starts webIndicator; a finished load logs "Finish", runs, in this order and
// verbatim, three scripts that hide the page's menu and back elements and centre its heading
// (their results and failures are ignored: a missing element changes nothing), and stops
// webIndicator. Load failures are ignored (only logged). prevAction goes back in the page history
// when there is a page to go back to, else dismisses the screen without animation. Main thread
// only.
#include "platform/ui/ViewController.h"
#include "platform/ui/WebView.h"
#include "ui/QVTActivityIndicator.h"

#include <QPointer>
#include <QPushButton>
#include <QStringList>

namespace hc {

class SecondViewController : public ui::ViewController
{
    Q_OBJECT
public:
    static const QStringList kFinishScripts;
    static constexpr int kBarHeight = 44;

    explicit SecondViewController(const QString& urlString = QString(), QObject* parent = nullptr)
        : ui::ViewController(parent), m_urlString(urlString)
    {
    }

    QString urlString() const { return m_urlString; }
    void setUrlString(const QString& urlString) { m_urlString = urlString; }
    ui::WebView* mainWebView() const { return m_mainWebView; }
    QPushButton* prevButton() const { return m_prevButton; }
    QVTActivityIndicator* webIndicator() const { return m_webIndicator; }

    bool shouldStartLoad(const QUrl& url, ui::NavigationType type);
    void webViewDidStartLoad();
    void webViewDidFinishLoad();
    void prevAction();

protected:
    void viewDidLoad() override;

private:
    QString m_urlString;
    QPointer<ui::WebView> m_mainWebView;
    QPointer<QPushButton> m_prevButton;
    QPointer<QVTActivityIndicator> m_webIndicator;
};

} // namespace hc
