// People, projects, the project order and the settings snapshot from other computers.
#include "Core/sync/SyncEngine.h"

SyncEngine::Applied SyncEngine::applyPerson(const SyncRecord &)
{
    return Applied::refused;
}

SyncEngine::Applied SyncEngine::applyProject(const SyncRecord &)
{
    return Applied::refused;
}

bool SyncEngine::applyProjectOrder()
{
    return false;
}

SyncEngine::Applied SyncEngine::applySettings(const SyncRecord &)
{
    return Applied::refused;
}
