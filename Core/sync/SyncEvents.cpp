// The engine's events: state updates, account changes, fetched and sent changes.
#include "Core/sync/SyncEngine.h"

#include "Core/base/FileIO.h"
#include "Core/files/Storage.h"
#include "Core/store/MeetingStore.h"
#include "Core/sync/SyncAttachmentIndex.h"
#include "Core/sync/SyncAudioIndex.h"
#include "Core/sync/SyncRecordCache.h"
#include "Core/sync/SyncRecords.h"
#include "Core/sync/SyncShadow.h"
#include "Core/sync/SyncStore.h"
#include "Core/sync/records/SyncRecordName.h"

namespace {

const QString kPendingAttachments = QStringLiteral("pending-attachments");

QString codeName(int code)
{
    switch (code) {
    case CloudError::partialFailure:
        return QStringLiteral("partialFailure");
    case CloudError::cannotConnect:
        return QStringLiteral("cannotConnect");
    case CloudError::connectionLost:
        return QStringLiteral("connectionLost");
    case CloudError::serverUnavailable:
        return QStringLiteral("serverUnavailable");
    case CloudError::notAuthenticated:
        return QStringLiteral("notAuthenticated");
    case CloudError::permission:
        return QStringLiteral("permission");
    case CloudError::unknownItem:
        return QStringLiteral("unknownItem");
    case CloudError::invalidArguments:
        return QStringLiteral("invalidArguments");
    case CloudError::serverRecordChanged:
        return QStringLiteral("serverRecordChanged");
    case CloudError::assetChanged:
        return QStringLiteral("assetChanged");
    case CloudError::cancelled:
        return QStringLiteral("cancelled");
    case CloudError::changeTokenExpired:
        return QStringLiteral("changeTokenExpired");
    case CloudError::quotaExceeded:
        return QStringLiteral("quotaExceeded");
    case CloudError::zoneNotFound:
        return QStringLiteral("zoneNotFound");
    case CloudError::limitExceeded:
        return QStringLiteral("limitExceeded");
    case CloudError::zoneDeletedByUser:
        return QStringLiteral("zoneDeletedByUser");
    case CloudError::unreadableRecord:
        return QStringLiteral("unreadableRecord");
    case CloudError::noKey:
        return QStringLiteral("noKey");
    default:
        break;
    }
    return QStringLiteral("unknown");
}

} // namespace

bool SyncEngine::hasApplier(const QString &type)
{
    // The types whose appliers are built, added one by one as they come. Fetched records and
    // the server's copies of refused saves of the others are not taken in.
    static const QSet<QString> built{SyncRecordType::meeting,
        SyncRecordType::project,
        SyncRecordType::person,
        SyncRecordType::settings,
        SyncRecordType::attachment,
        SyncRecordType::audio};
    return built.contains(type);
}

QCoro::Task<std::expected<void, CloudError>> SyncEngine::handleEvent(const CloudEvent &event, CloudEngine &engine)
{
    // Events of an engine that is no longer ours change nothing here.
    if (&engine != m_engine.get())
        co_return std::unexpected(CloudError{.code = CloudError::cancelled});
    log(QStringLiteral("evento: ") + event.describe());
    switch (event.kind) {
    case CloudEvent::Kind::StateUpdate:
        saveState(event.stateSerialization);
        break;
    case CloudEvent::Kind::AccountChange:
        handleAccountChange(event);
        break;
    case CloudEvent::Kind::FetchedDatabaseChanges:
        if (event.deletedZones.contains(kSyncZone) || event.purgedZones.contains(kSyncZone)) {
            handleZoneDeletion(event, engine);
            co_await scanLocalChanges();
        }
        break;
    case CloudEvent::Kind::FetchedRecordZoneChanges: {
        // A record whose type has no applier yet is left as it came. Cached, its tag would let
        // this computer's next save go over it unmerged, and the scan would take a meeting that
        // was never written here for one deleted here.
        QList<SyncRecord> modifications;
        for (const SyncRecord &record : event.modifications) {
            if (hasApplier(record.type()))
                modifications.append(record);
        }
        QStringList deletions;
        for (const SyncRecordID &id : event.deletions)
            deletions.append(id.name);
        applyBatch(modifications, deletions);
        break;
    }
    case CloudEvent::Kind::SentDatabaseChanges:
        log(QStringLiteral("zone salvate: %1 · fallite: %2")
                .arg(event.savedZones.size())
                .arg(event.failedZones.size()));
        for (const QString &zone : event.failedZones) {
            log(QStringLiteral("⚠️ zona ") + zone + QStringLiteral(": ")
                + (event.error ? spiega(*event.error) : QStringLiteral("errore sconosciuto")));
        }
        break;
    case CloudEvent::Kind::SentRecordZoneChanges:
        handleSentRecords(event);
        break;
    case CloudEvent::Kind::WillSendChanges:
        m_askedInSend.clear();
        if (m_records)
            m_records->dropPrepared();
        setStatus(Status::syncing);
        break;
    case CloudEvent::Kind::WillFetchChanges:
        setStatus(Status::syncing);
        break;
    case CloudEvent::Kind::DidFetchChanges:
    case CloudEvent::Kind::DidSendChanges:
        log(QStringLiteral("giro concluso"));
        settleStatus();
        refreshPendingCount();
        break;
    case CloudEvent::Kind::WillFetchRecordZoneChanges:
    case CloudEvent::Kind::DidFetchRecordZoneChanges:
        break;
    }
    co_return {};
}

void SyncEngine::settleStatus()
{
    if (m_status != Status::syncing)
        return;
    // A root that is not the synchronised one keeps saying so after the pass.
    if (m_rootMismatch)
        setStatus(Status::failed, rootMismatchText());
    else
        setStatus(Status::idle);
}

void SyncEngine::handleAccountChange(const CloudEvent &event)
{
    const QString forgetting = QStringLiteral(" — dimentico segnalibro, ombre, buste e indici");
    switch (event.accountChange) {
    case CloudEvent::AccountChangeType::signOut:
        log(QStringLiteral("⚠️ iCloud: uscita") + forgetting);
        forgetServerMemory();
        return;
    case CloudEvent::AccountChangeType::switchAccounts:
        log(QStringLiteral("⚠️ iCloud: cambio di account") + forgetting);
        forgetServerMemory();
        return;
    case CloudEvent::AccountChangeType::signIn:
        break;
    }
    // Nothing is deleted: a later start makes the engine again.
    dropEngine();
    setStatus(Status::off);
    m_droppedBySignIn = true;
}

void SyncEngine::forgetServerMemory()
{
    stopWatching();
    dropEngine();
    setStatus(Status::off);
    (void)FileIO::removeFile(stateFilePath());
    SyncShadow::forgetAll();
    SyncRecordCache::forgetAll();
    SyncAttachmentIndex::forgetAll();
    SyncAudioIndex::forgetAll();
    m_localDiffersMemo.clear();
    if (m_records)
        m_records->setOrderInFlight({}, {});
    m_oversizeLogged.clear();
    m_deleteLogged.clear();
}

void SyncEngine::handleZoneDeletion(const CloudEvent &, CloudEngine &engine)
{
    log(QStringLiteral("⚠️ la zona non esiste più sul server: dimentico le ombre e ricarico tutto"));
    SyncShadow::forgetAll();
    SyncRecordCache::forgetAll();
    SyncAttachmentIndex::forgetAll();
    SyncAudioIndex::forgetAll();
    m_localDiffersMemo.clear();
    (void)FileIO::removeTreeUnder(Storage::appSupportDirectory(), kPendingAttachments);
    engine.state().add(QList<PendingDatabaseChange>{{PendingDatabaseChange::Kind::saveZone, kSyncZone}});
}

void SyncEngine::handleSentRecords(const CloudEvent &event)
{
    // What the server confirmed of one batch becomes durable together: one commit.
    const SyncStore::Batch batch;
    for (const SyncRecord &record : event.savedRecords) {
        if (m_records)
            m_records->recordShadow(record);
        else
            SyncRecordCache::remember(record);
    }
    for (const SyncRecordID &id : event.deletedRecordIDs) {
        const QString &name = id.name;
        log(QStringLiteral("cancellazione confermata sul server: ") + name);
        SyncRecordCache::forget(name);
        SyncShadow::forget(name);
        SyncShadow::forget(SyncShadow::metaOwner, name);
        SyncAttachmentIndex::remove(name);
        SyncAudioIndex::remove(name);
        m_deleteLogged.remove(name);
    }
    for (const FailedRecordSave &failure : event.failedRecordSaves)
        handleRefusedSave(failure);
}

bool SyncEngine::holdsVersion(const SyncRecordID &id, qint64 seq)
{
    if (id.zone != kSyncZone || seq <= 0)
        return false;
    const QHash<QString, SyncStore::RecordInfo> &cached = SyncStore::current().records();
    const auto known = cached.constFind(id.name);
    if (known == cached.constEnd() || !hasApplier(known->type) || known->tag != QString::number(seq))
        return false;
    // Held only while what it brought is still here: a meeting whose folder went, or a file whose
    // entry went, is applied as it comes.
    switch (SyncRecordName::kind(id.name)) {
    case SyncRecordName::Kind::meeting:
        return meetingHere(id.name);
    case SyncRecordName::Kind::attachment:
        return SyncAttachmentIndex::all().contains(id.name);
    case SyncRecordName::Kind::audio:
        return SyncAudioIndex::all().contains(id.name);
    case SyncRecordName::Kind::settings:
    case SyncRecordName::Kind::project:
    case SyncRecordName::Kind::person:
        break;
    }
    return true;
}

void SyncEngine::handleRefusedSave(const FailedRecordSave &failure)
{
    const QString &name = failure.record.name();
    const CloudError &error = failure.error;
    const QList<PendingRecordZoneChange> change{PendingRecordZoneChange::save(failure.record.id())};
    if (error.serverRecord) {
        log(QStringLiteral("↻ ") + name
            + QStringLiteral(": il server aveva una versione più nuova; fondo il suo contenuto prima di ri-accodare"));
        // Without its applier the server's copy is not taken in: the save keeps its old tag and
        // stays refused rather than going over the newer version.
        if (hasApplier(error.serverRecord->type()))
            apply(*error.serverRecord);
        if (m_engine)
            m_engine->state().add(change);
        return;
    }
    const QString code = QStringLiteral("code %1 (%2)").arg(error.code).arg(codeName(error.code));
    log(QStringLiteral("⚠️ salvataggio fallito — ") + name + QStringLiteral(": ") + code + QStringLiteral(" — ")
        + QStringLiteral("CloudError %1: %2").arg(error.code).arg(error.message));
    switch (SyncRecordName::kind(name)) {
    case SyncRecordName::Kind::attachment:
        m_failedAttachments.insert(name);
        if (m_engine)
            m_engine->state().remove(change);
        setStatus(Status::failed, tr("un allegato non è stato accettato dal server di sincronizzazione"));
        return;
    case SyncRecordName::Kind::audio:
        m_failedAudio.insert(name);
        if (m_engine)
            m_engine->state().remove(change);
        if (error.code != CloudError::quotaExceeded) {
            setStatus(Status::failed,
                tr("l'audio di una riunione non è stato accettato dal server di sincronizzazione"));
            return;
        }
        if (const std::optional<QString> meeting = failure.record.string(QStringLiteral("meeting"))) {
            QSet<QString> held = audioHeld();
            held.insert(*meeting);
            setAudioHeld(held);
            if (const std::optional<QString> folder = existingDir(*meeting))
                (void)MeetingStore::setAudioHeld(true, *folder);
        }
        setStatus(Status::failed,
            tr("lo spazio sul server di sincronizzazione è esaurito: l'audio non sale, le note sì"));
        return;
    case SyncRecordName::Kind::settings:
    case SyncRecordName::Kind::project:
    case SyncRecordName::Kind::person:
    case SyncRecordName::Kind::meeting:
        break;
    }
    if (error.code == CloudError::quotaExceeded)
        setQuotaBlocksAll(true);
    setStatus(Status::failed, name + QStringLiteral(": ") + code);
}
