// Deletions made on other computers, sparing local work that was never sent.
#include "Core/sync/SyncEngine.h"

void SyncEngine::applyDeletion(const QString &) { }
