#pragma once
// The desktop implementations that need Qt modules beyond hc_ui: the web view on
// QtWebEngine (a module loaded on the first web view, see LazyWebViewFactory.h) and spoken
// guidance on QTextToSpeech. Built as their own library, linked by the app (other tests use the
// fakes; the speech service has a test of its own against the real engine).
namespace hc::ui {

// Installs the web-view factory and the speech service into Services. Call once the QApplication
// object exists.
void installQtPlatformServices();

} // namespace hc::ui
