// The engine's events: state updates, account changes, fetched and sent changes.
#include "Core/sync/SyncEngine.h"

QCoro::Task<std::expected<void, CloudError>> SyncEngine::handleEvent(const CloudEvent &event, CloudEngine &engine)
{
    // Events of an engine that is no longer ours change nothing here.
    if (&engine != m_engine.get())
        co_return std::unexpected(CloudError{.code = CloudError::cancelled});
    switch (event.kind) {
    case CloudEvent::Kind::StateUpdate:
        saveState(event.stateSerialization);
        break;
    case CloudEvent::Kind::WillFetchChanges:
    case CloudEvent::Kind::WillSendChanges:
        setStatus(Status::syncing);
        break;
    case CloudEvent::Kind::DidFetchChanges:
    case CloudEvent::Kind::DidSendChanges:
        if (m_status == Status::syncing)
            setStatus(Status::idle);
        refreshPendingCount();
        break;
    default:
        log(event.describe());
        break;
    }
    co_return {};
}
