#pragma once
// For tests only; the app never calls it. A call that ensurePrivateDirectory and
// ensureTrustedPrivateDirectory (PrivateFile.h) make with each folder they have just made, before
// they open it to set its mode, so that a test can put a link or another user's folder in its
// place there. Empty (the default): none. Set it while no folder is being made.
#include <QString>

#include <functional>

namespace hc {

void setFolderMadeHookForTests(std::function<void(const QString& folder)> hook);

} // namespace hc
