#pragma once
// A web view that loads nothing and records what it is asked (requests with their bodies, scripts,
// stops, steps back); tests drive its signals, its frames and its history. A load counts as a
// main-frame document request. The factory keeps every view it made. Its widget takes the focus
// and keeps every key press, as the engine's view does.
#include "platform/ui/WebView.h"

#include <QList>
#include <QPointer>
#include <QStringList>
#include <QUrl>
#include <QVariant>

namespace hc::ui {

class FakeWebView : public WebView
{
    Q_OBJECT
public:
    explicit FakeWebView(QWidget* parent);
    QWidget* widget() const override { return m_widget; }
    void load(const WebRequest& request) override;
    void stop() override { ++stops; }
    void runScript(const QString& script, ScriptResult done = {}) override;
    QUrl url() const override { return m_url; }
    // The history is the test's: canGoBack answers backPages > 0, goBack counts down and counts.
    bool canGoBack() const override { return backPages > 0; }
    void goBack() override
    {
        --backPages;
        ++backs;
    }

    // Asks the navigation policy; an allowed navigation becomes the current address.
    bool simulateNavigation(const QUrl& url, NavigationType type = NavigationType::LinkClicked,
                            bool isMainFrame = true);
    // Asks the frame rule for a sub-frame's document, as the engine does before requesting it.
    bool simulateFrameRequest(const QUrl& url) { return decideFrame(url); }
    void simulateStarted() { Q_EMIT loadStarted(); }
    void simulateFinished() { Q_EMIT loadFinished(); }
    void simulateFailed(int code, const QString& message = QString()) { Q_EMIT loadFailed(code, message); }
    void simulateScrollEnded() { Q_EMIT scrollEnded(); }

    QList<WebRequest> loads;
    QStringList scripts;
    QVariant scriptResult;
    int stops = 0;
    int backPages = 0;
    int backs = 0;

private:
    QPointer<QWidget> m_widget;
    QUrl m_url;
};

class FakeWebViewFactory : public WebViewFactory
{
public:
    WebView* create(QWidget* parent) override;
    QList<QPointer<FakeWebView>> created;
};

} // namespace hc::ui
