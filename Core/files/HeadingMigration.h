#pragma once

// One-time rewrite of the actions heading of earlier AI notes ("## Azioni / To-do" became
// "## Azioni"). The first time, it reads every note of the library: the application runs that
// part off the main thread once the library is shown, and starts the sync engine after it.
namespace HeadingMigration {

// Marks the migration done on this computer and says whether it was still to do: true the first
// time only. Marked before any note is touched, so an interrupted run is never repeated.
[[nodiscard]] bool claim();
// Rewrites the notes of the storage root; returns how many changed (and logs one line when any
// did). Blocking, and reads every note: call it off the main thread.
int rewriteNotes();
// Both, here, the first time it is called on this computer; nothing afterwards.
void runOnce();

} // namespace HeadingMigration
