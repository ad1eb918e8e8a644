// The engine's events: state updates, account changes, fetched and sent changes.
#include "Core/sync/SyncEngine.h"

#include "Core/base/Defaults.h"
#include "Core/base/FileIO.h"
#include "Core/files/Storage.h"
#include "Core/store/MeetingStore.h"
#include "Core/sync/SyncAttachmentIndex.h"
#include "Core/sync/SyncAudioIndex.h"
#include "Core/sync/SyncDamaged.h"
#include "Core/sync/SyncRecordCache.h"
#include "Core/sync/SyncRecords.h"
#include "Core/sync/SyncShadow.h"
#include "Core/sync/SyncStore.h"
#include "Core/sync/SyncTranscriptIndex.h"
#include "Core/sync/cloud/RecordVersions.h"
#include "Core/sync/records/SyncRecordName.h"

namespace {

const QString kPendingAttachments = QStringLiteral("pending-attachments");
const QString kSyncUploadAll = QStringLiteral("syncUploadAll");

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
    if (event.kind == CloudEvent::Kind::StateUpdate) {
        keepState(event);
        co_return {};
    }
    // The state that waited for this event is committed with what its handler writes, when
    // the handler writes at once; else on its own before it.
    // A sent batch's confirmations commit in the background while the next batch is made: the
    // state file that needs them waits for that commit, and so does any read of the store.
    std::optional<SyncStore::Batch> together;
    if (event.kind == CloudEvent::Kind::SentRecordZoneChanges)
        together.emplace(SyncStore::Commit::inBackground);
    else if (event.kind == CloudEvent::Kind::FetchedRecordZoneChanges)
        together.emplace();
    writeStateRows();
    if (!together)
        finishStateWrite();
    if (event.kind == CloudEvent::Kind::WillFetchChanges || event.kind == CloudEvent::Kind::WillSendChanges)
        m_inOperation = true;
    else if (event.kind == CloudEvent::Kind::DidFetchChanges || event.kind == CloudEvent::Kind::DidSendChanges)
        m_inOperation = false;
    switch (event.kind) {
    case CloudEvent::Kind::StateUpdate:
        break;
    case CloudEvent::Kind::AccountChange:
        handleAccountChange(event);
        break;
    case CloudEvent::Kind::FetchedDatabaseChanges:
        m_fetchedInPass += int(event.modifiedZones.size() + event.deletedZones.size() + event.purgedZones.size());
        if (event.deletedZones.contains(kSyncZone) || event.purgedZones.contains(kSyncZone)) {
            handleZoneDeletion(event, engine);
            co_await scanLocalChanges();
        } else if (event.lostZones.contains(kSyncZone)) {
            handleLostZone(engine);
        }
        break;
    case CloudEvent::Kind::FetchedRecordZoneChanges: {
        m_fetchedInPass += int(event.modifications.size() + event.deletions.size() + event.refused.size());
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
        // A readable version of a damaged record, or its deletion, ends its hold.
        for (const SyncRecord &record : std::as_const(modifications))
            clearDamaged(record.name());
        for (const QString &name : std::as_const(deletions))
            clearDamaged(name);
        applyBatch(modifications, deletions);
        handleRefused(event.refused);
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
        for (const SyncRecord &record : event.savedRecords)
            clearDamaged(record.name());
        for (const SyncRecordID &id : event.deletedRecordIDs)
            clearDamaged(id.name);
        handleRefused(event.refused);
        break;
    case CloudEvent::Kind::WillSendChanges:
        m_askedInSend.clear();
        // A first sync asks for every queued record once.
        m_askedInSend.reserve(engine.state().pendingRecordZoneChanges().size());
        SyncStore::current().expectRecords(engine.state().pendingRecordZoneChanges().size());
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
    if (together) {
        together.reset();
        finishStateWrite(false);
    }
    co_return {};
}

void SyncEngine::settleStatus()
{
    if (m_status != Status::syncing)
        return;
    // A root that is not the synchronised one keeps saying so after the pass, and so do the
    // rows held back as damaged and those the pass refused.
    if (m_rootMismatch) {
        setStatus(Status::failed, rootMismatchText());
        return;
    }
    int meetings = 0;
    int others = 0;
    for (const QString &name : damagedRecords())
        ++(SyncRecordName::kind(name) == SyncRecordName::Kind::meeting ? meetings : others);
    if (meetings + others > 0)
        setStatus(Status::failed, damagedText(meetings, others));
    else if (m_refusedInPass > 0)
        setStatus(Status::failed, refusedText(m_refusedInPass));
    else
        setStatus(Status::idle);
}

void SyncEngine::handleAccountChange(const CloudEvent &event)
{
    const QString forgetting = QStringLiteral(" — dimentico segnalibro, ombre, buste e indici");
    switch (event.accountChange) {
    case CloudEvent::AccountChangeType::signOut:
        log(QStringLiteral("⚠️ server di sincronizzazione: account uscito") + forgetting);
        forgetServerMemory();
        return;
    case CloudEvent::AccountChangeType::switchAccounts:
        log(QStringLiteral("⚠️ server di sincronizzazione: cambio di account") + forgetting);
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

void SyncEngine::forgetServerCopies(bool bases, bool versions)
{
    {
        const SyncStore::Batch batch;
        if (bases)
            SyncShadow::forgetAll();
        SyncRecordCache::forgetAll();
        SyncAttachmentIndex::forgetAll();
        SyncAudioIndex::forgetAll();
        SyncTranscriptIndex::forgetAll();
    }
    if (versions)
        this->versions().forgetAll();
    m_localDiffersMemo.clear();
}

void SyncEngine::forgetServerMemory()
{
    stopWatching();
    dropEngine();
    setStatus(Status::off);
    // Another account's history: no version seen of the old one holds for it. The state file
    // goes last: until it does, the next start sees the old account and forgets again.
    forgetServerCopies(true, true);
    (void)FileIO::removeFile(stateFilePath());
    if (SyncDamaged(m_defaults).clearAll())
        Q_EMIT damagedChanged();
    m_localDiffersMemo.clear();
    if (m_records)
        m_records->setOrderInFlight({}, {});
    m_oversizeLogged.clear();
    m_deleteLogged.clear();
}

void SyncEngine::handleZoneDeletion(const CloudEvent &, CloudEngine &engine)
{
    log(QStringLiteral("⚠️ la zona non esiste più sul server: dimentico le ombre e ricarico tutto"));
    // The versions seen stay: they only grow, and a zone made again from an old copy is refused.
    forgetServerCopies(true, false);
    // A zone made again holds no damaged row: what was held back goes with everything else.
    if (m_damaged->clearAll())
        Q_EMIT damagedChanged();
    (void)FileIO::removeTreeUnder(Storage::appSupportDirectory(), kPendingAttachments);
    engine.state().add(QList<PendingDatabaseChange>{{PendingDatabaseChange::Kind::saveZone, kSyncZone}});
}

void SyncEngine::handleLostZone(CloudEngine &engine)
{
    log(QStringLiteral(
        "⚠️ la zona sul server non è più quella sincronizzata (persa, rinominata o tornata indietro): "
        "la rifaccio e ricarico tutto da questo computer"));
    // The server's tags and files are gone with it; the merge bases stay, so that what the other
    // computers send again is merged against what was last agreed, and so does the transcript
    // index; so do the versions seen, against a zone put back from an old copy.
    {
        const SyncStore::Batch batch;
        SyncRecordCache::forgetAll();
        SyncAttachmentIndex::forgetAll();
        SyncAudioIndex::forgetAll();
    }
    m_localDiffersMemo.clear();
    if (m_damaged->clearAll())
        Q_EMIT damagedChanged();
    // Until the scan has queued every item, also across a restart.
    m_defaults.set(kSyncUploadAll, true);
    engine.state().add(QList<PendingDatabaseChange>{{PendingDatabaseChange::Kind::saveZone, kSyncZone}});
}

void SyncEngine::handleSentRecords(const CloudEvent &event)
{
    // What the server confirmed of one batch becomes durable together: one commit.
    const SyncStore::Batch batch;
    m_confirmedInPass = m_confirmedInPass || !event.savedRecords.isEmpty() || !event.deletedRecordIDs.isEmpty();
    for (const SyncRecord &record : event.savedRecords) {
        if (record.type() == SyncRecordType::meeting)
            m_notesSentInPass = true;
        m_releasedAtRoom.remove(record.name());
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
    // A file whose entry went is applied as it comes. A meeting whose folder went was removed here
    // since (by hand, from the file manager): its echo must not bring it back, and the scan sends
    // its deletion.
    switch (SyncRecordName::kind(id.name)) {
    case SyncRecordName::Kind::meeting:
        return true;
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
        if (!m_engine)
            return;
        // A copy that did not land here (a file of it still to download) comes with the next
        // fetch: sent again before, the save would meet the same row at every attempt.
        if (recordsToRetry().contains(name))
            m_engine->state().remove(change);
        else
            m_engine->state().add(change);
        return;
    }
    if (error.code == CloudError::unknownItem) {
        // The row this save was built on is gone (a zone made again, a row removed): it goes
        // again as a new record, after the next fetch brings whatever deletion took its place.
        log(QStringLiteral("⚠️ %1: il server non ha più la riga su cui l'avevo costruito: la rimando come nuova")
                .arg(name));
        SyncRecordCache::forget(name);
        return;
    }
    const QString code = QStringLiteral("code %1 (%2)").arg(error.code).arg(codeName(error.code));
    log(QStringLiteral("⚠️ salvataggio fallito — ") + name + QStringLiteral(": ") + code + QStringLiteral(" — ")
        + QStringLiteral("CloudError %1: %2").arg(error.code).arg(error.message));
    switch (SyncRecordName::kind(name)) {
    case SyncRecordName::Kind::attachment:
        m_failedAttachments.insert(name);
        if (error.code == CloudError::quotaExceeded)
            holdForRoom(name, error.bytesWanted, failure.record.asset(QStringLiteral("file")));
        if (m_engine)
            m_engine->state().remove(change);
        setStatus(Status::failed, tr("un allegato non è stato accettato dal server di sincronizzazione"));
        return;
    case SyncRecordName::Kind::audio:
        m_failedAudio.insert(name);
        if (error.code == CloudError::quotaExceeded)
            holdForRoom(name, error.bytesWanted, failure.record.asset(QStringLiteral("file")));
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
    if (error.code == CloudError::quotaExceeded) {
        setQuotaBlocksAll(true);
        setStatus(Status::failed, spiega(error));
        return;
    }
    setStatus(Status::failed,
        tr("«%1» non è stato accettato dal server di sincronizzazione (codice %2).").arg(name).arg(error.code));
}
