// What starts a pass by itself: changes in the storage root and in the synced settings, the
// poll, and the notices of the server.
#include "Core/sync/SyncEngine.h"

void SyncEngine::startWatching() { }

void SyncEngine::stopWatching() { }
