// Meeting records from other computers: notes merged three-way, metadata, chat, transcripts,
// and the meeting's place in the trash or the notebook.
#include "Core/sync/SyncEngine.h"

SyncEngine::Applied SyncEngine::applyMeeting(const SyncRecord &)
{
    return Applied::refused;
}

bool SyncEngine::writeAtomically(const QString &, const QString &, const QString &)
{
    return false;
}
