#pragma once
// The desktop services of the screens that live in modules of their own, loaded on first use: the
// web view on QtWebEngine (LazyWebViewFactory.h) and spoken guidance on QTextToSpeech
// (SpeechModule.h). Other tests use the fakes; each service has a test of its own.
namespace hc::ui {

// Installs the web-view factory and the speech service into Services. Call once the QApplication
// object exists.
void installQtPlatformServices();

} // namespace hc::ui
