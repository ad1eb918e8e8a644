// Meeting audio from other computers, and audio held back here while the server is full.
#include "Core/sync/SyncEngine.h"

#include "Core/base/FileIO.h"
#include "Core/store/MeetingStore.h"
#include "Core/sync/SyncAttachmentID.h"
#include "Core/sync/SyncAudioIndex.h"
#include "Core/sync/SyncConflicts.h"
#include "Core/sync/SyncFiles.h"
#include "Core/sync/SyncRecordCache.h"
#include "Core/sync/SyncRecords.h"
#include "Core/sync/records/SyncRecordName.h"

#include <QFileInfo>

#include <algorithm>

namespace {

// Name of the recording inside a meeting's folder, and the name freeName starts from when an
// arrived copy is put aside among the attachments.
const QString kAudio = QStringLiteral("audio.m4a");

} // namespace

// Puts one arrived recording into its meeting's folder. The checks go from the record's name to
// its fields, the meeting ID and the folder, and no audio is written until they all pass. Cases
// that time or another download can mend put the name on the retry list; a bad record name or
// meeting ID does not, since the same record would fail again.
SyncEngine::Applied SyncEngine::applyAudio(const SyncRecord &record)
{
    const QString &recordName = record.name();
    if (SyncRecordName::kind(recordName) != SyncRecordName::Kind::audio
        || !SyncRecordName::checked(recordName, QStringLiteral("audio")))
        return Applied::refused;
    const std::optional<QString> meeting = record.string(QStringLiteral("meeting"));
    const std::optional<SyncAsset> file = record.asset(QStringLiteral("file"));
    // A record can arrive with its fields but without the downloaded file, and there is then
    // nothing to copy. The cached record is dropped along with the request to retry.
    if (!meeting || !file || !file->hasFile()) {
        SyncRecordCache::forget(recordName);
        addAttachmentToRetry(recordName);
        log(QStringLiteral("⚠️ audio ") + recordName
            + QStringLiteral(": record incompleto o asset non scaricato, lo ri-chiederò"));
        return Applied::refused;
    }
    // The ID comes from the record and is about to pick a folder, so it is checked before
    // existingDir sees it. The log gets it through forLog because at this point it may hold
    // anything.
    if (!SyncRecordName::isMeetingID(*meeting)) {
        log(QStringLiteral("⚠️ audio ") + recordName + QStringLiteral(": riunione «")
            + SyncRecordName::forLog(*meeting) + QStringLiteral("» non valida, lo scarto"));
        SyncRecordCache::forget(recordName);
        return Applied::refused;
    }
    // Audio is not parked: it is fetched again by every pass until its meeting is here.
    const std::optional<QString> folder = existingDir(*meeting);
    if (!folder) {
        SyncRecordCache::forget(recordName);
        addAttachmentToRetry(recordName);
        log(QStringLiteral("audio di ") + *meeting + QStringLiteral(" rimandato: la nota non è ancora atterrata qui"));
        return Applied::refused;
    }

    const QString target = *folder + QLatin1Char('/') + kAudio;
    if (FileIO::exists(target)) {
        // mayReplace weighs the file here, the arrived one and the fingerprint last indexed. With
        // no index entry it gets nullopt, so there is no earlier state to compare the local file
        // with.
        const std::optional<SyncAudioIndex::Entry> entry = SyncAudioIndex::entry(recordName);
        const std::optional<QString> indexed = entry ? std::optional<QString>(entry->fingerprint()) : std::nullopt;
        if (!mayReplace(target, file->path, indexed)) {
            // Audio imported or compressed again here since the last sync: it stays (the scan
            // sends it), and the arrived one is kept beside the attachments.
            const std::optional<QString> attachments = attachmentsFolder(*folder);
            // An empty path stands in when there is no attachments folder. It is never written to,
            // because the test below stops at !attachments before it reaches writeAtomically.
            const QString aside = attachments ? freeName(*attachments + QLatin1Char('/') + kAudio) : QString();
            if (!attachments
                || !writeAtomically(file->path, aside, *meeting + QLatin1Char('/') + QFileInfo(aside).fileName())) {
                addAttachmentToRetry(recordName);
                return Applied::writeFailed;
            }
            // The index is not touched on this path: audio.m4a did not change, and an entry for
            // the arrived copy would describe a file that is not under that name. The record still
            // counts as applied, since its content is now on disk.
            m_conflicts->markAttachmentConflict(*meeting);
            log(QStringLiteral("⚠️ ") + *meeting + QStringLiteral(": «") + kAudio
                + QStringLiteral("» esisteva già ed è un file DIVERSO — il mio resta, quello arrivato diventa «")
                + QFileInfo(aside).fileName() + QStringLiteral("» negli allegati, li tengo entrambi"));
            return Applied::applied;
        }
    }
    // The file goes first and the index after it. If the write fails, the old entry still stands
    // and the record is asked for again.
    if (!writeAtomically(file->path, target, *meeting + QStringLiteral("/audio"))) {
        addAttachmentToRetry(recordName);
        return Applied::writeFailed;
    }
    // Size and modification time are read back from the file just written, so the entry matches
    // what is on this disk; the digest is the one the asset carries and is not computed here.
    const qint64 size = SyncFiles::fileSize(target);
    SyncAudioIndex::set(recordName,
        SyncAudioIndex::Entry{.meeting = *meeting,
            .size = size,
            .mtime = SyncFiles::fileMTime(target),
            .sha256 = file->sha256});
    log(QStringLiteral("audio ricevuto: ") + *meeting + QStringLiteral(" (") + QString::number(size)
        + QStringLiteral(" byte)"));
    return Applied::applied;
}

// A record name cannot be turned back into its meeting, so each ID's record name is worked out
// until one matches. That costs up to one computation per meeting; with no match nothing is held.
void SyncEngine::holdAudio(const QString &recordName, const QStringList &allMeetingIDs)
{
    const auto it = std::find_if(allMeetingIDs.begin(), allMeetingIDs.end(), [&](const QString &id) {
        return SyncAudioID::recordName(id) == recordName;
    });
    if (it != allMeetingIDs.end())
        holdAudioOf(*it);
}

// The hold lives in two places, the engine's saved set and a flag in the meeting's folder. The set
// is saved even when the folder is not here, and holding a meeting twice changes nothing.
void SyncEngine::holdAudioOf(const QString &meeting)
{
    QSet<QString> held = audioHeld();
    held.insert(meeting);
    setAudioHeld(held);
    if (const std::optional<QString> folder = existingDir(meeting))
        (void)MeetingStore::setAudioHeld(true, *folder);
}

// Undoes holdAudioOf in the same two places. A meeting that is not in the set returns at once, so
// its folder's flag is not rewritten.
void SyncEngine::releaseAudio(const QString &meeting)
{
    QSet<QString> held = audioHeld();
    if (!held.remove(meeting))
        return;
    setAudioHeld(held);
    if (const std::optional<QString> folder = existingDir(meeting))
        (void)MeetingStore::setAudioHeld(false, *folder);
}

// Takes the audio uploads out of the queue so that the notes can still go up. Returns true only
// when something was removed; with no engine or no queued audio it changes nothing.
bool SyncEngine::dropQueuedAudio()
{
    if (!m_engine)
        return false;
    // Only saves are gathered: a queued audio deletion stays, as it uploads no recording. They are
    // listed first and removed together after the loops, so the pending list is not changed while
    // it is being read.
    QList<PendingRecordZoneChange> audio;
    for (const PendingRecordZoneChange &change : m_engine->state().pendingRecordZoneChanges()) {
        if (change.kind == PendingRecordZoneChange::Kind::saveRecord
            && change.id.name.startsWith(SyncRecordName::audioPrefix))
            audio.append(change);
    }
    if (audio.isEmpty())
        return false;
    // Each record's meeting from the lookup table of the last scan, not one digest for every
    // meeting for every record.
    for (const PendingRecordZoneChange &change : std::as_const(audio)) {
        // Marked even when the meeting behind the record is unknown; in that case there is no
        // meeting to hold and holdForRoom gets no asset.
        m_failedAudio.insert(change.id.name);
        const std::optional<QString> meeting = m_records ? m_records->audioOwner(change.id.name) : std::nullopt;
        if (meeting)
            holdAudioOf(*meeting);
        // Never tried: it waits for room for the whole recording.
        const std::optional<QString> folder = meeting ? existingDir(*meeting) : std::nullopt;
        holdForRoom(change.id.name,
            0,
            folder ? std::optional<SyncAsset>(SyncAsset{.path = *folder + QStringLiteral("/audio.m4a")})
                   : std::nullopt);
    }
    // The count is refreshed after the removal, so that it no longer includes these uploads.
    m_engine->state().remove(audio);
    refreshPendingCount();
    log(QStringLiteral("spazio sul server esaurito: tolgo %1 audio dalla coda — le note continuano a salire")
            .arg(audio.size()));
    return true;
}
