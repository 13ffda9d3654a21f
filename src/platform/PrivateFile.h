#pragma once
// Files readable only by their owner, written atomically.
#include <QByteArray>
#include <QString>

namespace hc {

// Writes data to path atomically: a new temporary file next to it is created with mode 0600 from
// the start (never widened and narrowed later), filled, flushed to disk and renamed over path.
// On failure path keeps its previous content, the temporary file is removed and error (when given)
// receives a description. The directory must exist.
bool writePrivateFileAtomically(const QString& path, const QByteArray& data, QString* error = nullptr);

// Creates dir (and missing parents) when absent; the last component is created with mode 0700.
bool ensurePrivateDirectory(const QString& dir, QString* error = nullptr);

} // namespace hc
