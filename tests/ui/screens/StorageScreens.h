#pragma once

#include "maintenance/StorageMigrator.h"

// Fixtures of the storage and sync pages and of the migrate sheet: panels that answer nothing,
// a file manager that shows nothing, and a library in or out of a Dropbox folder.
namespace StorageScreens {

// Notes in "~/Dropbox/Note" in a build with sync (the card) or, after a move, in the default
// root with the old folder named (the notice); old and recent audio either way.
void storage(bool inCloudFolder);
// The sync page with sync on, the engine in that state, a pass two days back and three
// items waiting.
void sync(bool failed);
// The notes in a Dropbox folder and the shared migrator at that phase.
void migrate(const StorageMigrator::Phase &phase);

} // namespace StorageScreens
