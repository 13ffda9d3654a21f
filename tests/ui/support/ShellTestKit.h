#pragma once
// Fakes and helpers for the tests of the screen base class and the app-wide services: installs
// fake platform services (timers driven by hand, app control, speech, accessibility, web views,
// keyboard), a phone window and a fake application delegate, and reads the popups on the window.
#include "ui/support/Settle.h"

#include "model/QVTAppInfo.h"
#include "platform/fake/FakePlatform.h"
#include "platform/ui/MainLoop.h"
#include "platform/ui/Services.h"
#include "platform/ui/TextLabel.h"
#include "platform/ui/Window.h"
#include "platform/ui/fake/FakeAccessibilityService.h"
#include "platform/ui/fake/FakeAppControl.h"
#include "platform/ui/fake/FakeKeyboardService.h"
#include "platform/ui/fake/FakeSpeechService.h"
#include "platform/ui/fake/FakeTimerService.h"
#include "platform/ui/fake/FakeWebView.h"
#include "ui/QVTBaseViewController.h"
#include "ui/QVTPopupView.h"
#include "ui/fake/FakeAppDelegate.h"

#include <QPushButton>

#include <memory>

namespace hc::test {

// The fakes of the platform services that every screen uses, as installed by
// installFakeScreenServices(); ui::Services owns them.
struct FakeScreenServices
{
    ui::FakeAppControl* control = nullptr;
    ui::FakeSpeechService* speech = nullptr;
    ui::FakeTimerService* timers = nullptr;
    ui::FakeWebViewFactory* webViews = nullptr;
};

// Sets the time scale to 0, clears ui::Services and installs fakes of the app control, speech,
// timers (driven by hand) and web views.
inline FakeScreenServices installFakeScreenServices()
{
    ui::TimeScale::setFactor(0);
    ui::Services::reset();
    FakeScreenServices fakes;
    auto controlService = std::make_unique<ui::FakeAppControl>();
    fakes.control = controlService.get();
    ui::Services::setAppControl(std::move(controlService));
    auto speechService = std::make_unique<ui::FakeSpeechService>();
    fakes.speech = speechService.get();
    ui::Services::setSpeech(std::move(speechService));
    auto timerService = std::make_unique<ui::FakeTimerService>();
    fakes.timers = timerService.get();
    ui::Services::setTimers(std::move(timerService));
    auto webService = std::make_unique<ui::FakeWebViewFactory>();
    fakes.webViews = webService.get();
    ui::Services::setWebViews(std::move(webService));
    return fakes;
}

class ShellFixture
{
public:
    ShellFixture()
    {
        const FakeScreenServices fakes = installFakeScreenServices();
        timers = fakes.timers;
        control = fakes.control;
        speech = fakes.speech;
        webViews = fakes.webViews;
        auto a11yService = std::make_unique<ui::FakeAccessibilityService>();
        accessibility = a11yService.get();
        ui::Services::setAccessibility(std::move(a11yService));
        auto keyboardService = std::make_unique<ui::FakeKeyboardService>();
        keyboard = keyboardService.get();
        ui::Services::setKeyboard(std::move(keyboardService));

        appInfo = std::make_unique<QVTAppInfo>();
        QVTBaseViewController::setServices(nullptr, appInfo.get());
        window = std::make_unique<ui::Window>();
        delegate.windowObject = window.get();
        delegate.install();
    }

    ~ShellFixture()
    {
        settle();
        setAppDelegate(nullptr);
        window.reset();
        settle();
        ui::Services::reset();
        QVTBaseViewController::setServices(nullptr, nullptr);
    }

    ShellFixture(const ShellFixture&) = delete;
    ShellFixture& operator=(const ShellFixture&) = delete;

    // The popups on the window, oldest first (closed ones are gone after settle()).
    QList<QVTPopupView*> popups() const { return window->findChildren<QVTPopupView*>(); }
    QVTPopupView* lastPopup() const
    {
        const QList<QVTPopupView*> all = popups();
        return all.isEmpty() ? nullptr : all.last();
    }

    fake::ScopedFakePlatform platform;
    ui::FakeTimerService* timers = nullptr;
    ui::FakeAppControl* control = nullptr;
    ui::FakeSpeechService* speech = nullptr;
    ui::FakeAccessibilityService* accessibility = nullptr;
    ui::FakeWebViewFactory* webViews = nullptr;
    ui::FakeKeyboardService* keyboard = nullptr;
    std::unique_ptr<QVTAppInfo> appInfo;
    std::unique_ptr<ui::Window> window;
    FakeAppDelegate delegate;
};

inline QString popupMessage(const QVTPopupView* popup)
{
    const auto* label = popup ? popup->findChild<ui::TextLabel*>(QStringLiteral("popupMessage")) : nullptr;
    return label ? label->text() : QString();
}

// Presses the popup's button and lets it close (its block runs).
inline void press(QVTPopupView* popup, int index)
{
    if (!popup || index < 0 || index >= popup->buttons().size())
        qFatal("no popup button %d", index);
    popup->buttons().at(index)->click();
    settle();
}

} // namespace hc::test
