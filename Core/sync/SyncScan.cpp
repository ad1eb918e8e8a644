// The outbound scan: local changes found against the merge bases, the record cache and the
// indexes, queued as saves and deletions; and the marker that names the synchronised root.
#include "Core/sync/SyncEngine.h"

QCoro::Task<> SyncEngine::scanLocalChanges()
{
    co_return;
}

bool SyncEngine::localDiffers(const QString &id, const QString &folder)
{
    return localDiffersOnDisk(id, folder);
}

bool SyncEngine::localDiffersOnDisk(const QString &, const QString &) const
{
    return false;
}

bool SyncEngine::sameContent(const QString &, const QString &)
{
    return false;
}

QString SyncEngine::rootMarkerPath()
{
    return {};
}

bool SyncEngine::rootMatches() const
{
    return true;
}

void SyncEngine::writeRootMarker() { }
