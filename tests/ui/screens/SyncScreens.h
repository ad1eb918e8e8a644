#pragma once

// Fixtures of the sync page before it is set up and with records whose copy on the server is
// damaged.
namespace SyncScreens {

// No server set up: the form, over a set-up that answers with the statements the server's
// administrator must run.
void setup();
// Sync on, with a meeting and the shared settings held back as damaged.
void damaged();

} // namespace SyncScreens
