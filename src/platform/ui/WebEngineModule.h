#pragma once
// The web engine module: the QtWebEngine web view lives in a library of its own, loaded when the
// first web view is made, so that starting the app does not load the engine.
//
// The module exports one C function, kWebEngineEntry, of type CreateWebViewFunction: it makes a
// web view (a WebView whose widget is a child of parent) and registers the app's URL scheme with
// the engine before its first profile. The module takes the WebView class (its meta-object and
// signals) from the app, which exports those symbols; it carries no copy of the app's libraries.
#include <QtGlobal>

class QWidget;

namespace hc::ui {

class WebView;

using CreateWebViewFunction = WebView* (*)(QWidget* parent);
inline constexpr const char* kWebEngineEntry = "hc_create_web_view";
// The module's file name in the app's folder.
inline constexpr const char* kWebEngineModuleFile = "libhc_webengine.so";

} // namespace hc::ui

#define HC_WEB_ENGINE_EXPORT Q_DECL_EXPORT
