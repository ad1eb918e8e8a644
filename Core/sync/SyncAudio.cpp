// Meeting audio from other computers, and audio held back here while the server is full.
#include "Core/sync/SyncEngine.h"

SyncEngine::Applied SyncEngine::applyAudio(const SyncRecord &)
{
    return Applied::refused;
}

bool SyncEngine::dropQueuedAudio()
{
    return false;
}

void SyncEngine::releaseAudio(const QString &) { }
