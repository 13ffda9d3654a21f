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

// Makes dir and everything in it private to its owner, whatever their modes were: dir and every
// folder below it 0700, every other entry 0600. Symbolic links below dir are neither followed nor
// changed; dir itself given as a symbolic link has its target made private (an error naming the
// link when that cannot be done).
// Stops at the first entry whose mode cannot be set and returns false; error (when given) names
// it. dir must exist.
bool restrictTreeToOwner(const QString& dir, QString* error = nullptr);

} // namespace hc
