#pragma once

#include <QString>

// One process writes a library at a time: an advisory lock (flock) on "library.lock" in the
// application-support folder, taken before the first write and kept until the process ends.
// A process that cannot take it writes nothing into the storage root and says so once.
namespace LibraryLock {

// True while this process holds the lock; tries to take it when it does not yet.
[[nodiscard]] bool ensureHeld();

// The write gate of the kit's file functions: a path under the storage root may be written
// only while the root is there and the lock is held. Installed by the store.
[[nodiscard]] bool mayWrite(const QString &path);
void install();
// The root the gate guards; the store sets it at every reload.
void setRoot(const QString &root);

} // namespace LibraryLock
