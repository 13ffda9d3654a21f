#pragma once
// The platform's network activity mark: a plain flag (the desktop shows nothing). The HTTP client
// (through the application delegate) and the web screens switch it; the last call wins. Main
// thread only.
namespace hc::NetworkActivity {

void setIndicatorVisible(bool visible);
bool isIndicatorVisible();

} // namespace hc::NetworkActivity
