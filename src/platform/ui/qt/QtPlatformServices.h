#pragma once
// The desktop implementations that need Qt modules beyond the core library: the web view on
// QtWebEngine and spoken guidance on QTextToSpeech. Built as their own library, linked by the app
// only (tests use the fakes).
namespace hc::ui {

// Registers the app's own URL scheme ("vemo") with the web engine. Call before the QApplication
// object is made.
void registerWebSchemes();

// Installs the web-view factory and the speech service into Services. Call once the QApplication
// object exists.
void installQtPlatformServices();

} // namespace hc::ui
