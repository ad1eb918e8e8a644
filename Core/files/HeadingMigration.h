#pragma once

// One-time rewrite of the actions heading of earlier AI notes ("## Azioni / To-do" became
// "## Azioni"). Runs on the main thread during start-up, before the sync engine starts.
namespace HeadingMigration {

// Runs the first time it is called on this computer; does nothing afterwards.
void runOnce();

} // namespace HeadingMigration
