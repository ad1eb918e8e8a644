// Attachments from other computers, parked until their meeting arrives, and the downloads
// fetched again.
#include "Core/sync/SyncEngine.h"

SyncEngine::Applied SyncEngine::applyAttachment(const SyncRecord &)
{
    return Applied::refused;
}

void SyncEngine::flushParkedAttachments() { }

QCoro::Task<> SyncEngine::retryFailedDownloads()
{
    co_return;
}
