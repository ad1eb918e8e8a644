// Deletions made on other computers, sparing local work that was never sent.
#include "Core/sync/SyncEngine.h"

#include "Core/base/Clock.h"
#include "Core/base/FileIO.h"
#include "Core/files/Storage.h"
#include "Core/store/FoldersManifest.h"
#include "Core/store/MeetingStore.h"
#include "Core/store/ProjectNames.h"
#include "Core/sync/SyncAttachmentIndex.h"
#include "Core/sync/SyncAudioIndex.h"
#include "Core/sync/SyncConflicts.h"
#include "Core/sync/SyncFiles.h"
#include "Core/sync/SyncRecordCache.h"
#include "Core/sync/SyncRecords.h"
#include "Core/sync/SyncShadow.h"
#include "Core/sync/SyncTranscriptIndex.h"
#include "Core/sync/records/SyncRecordName.h"

#include <QFileInfo>

namespace {

// Name of the trash folder; a meeting folder directly inside it counts as thrown away.
const QString kTrash = QStringLiteral("_Cestino");

void dropAttachmentEntry(const QString &recordName)
{
    SyncAttachmentIndex::remove(recordName);
}

} // namespace

// Sends a deletion to the handler for its kind. The names come from the server and end up in paths
// and lookups, so each handler relies on the check made here and does not repeat it. Without a
// store nothing is applied.
void SyncEngine::applyDeletion(const QString &recordName)
{
    if (!m_store)
        return;
    switch (SyncRecordName::kind(recordName)) {
    // A person's deletion changes nothing here, not even the cached record.
    case SyncRecordName::Kind::person:
        return;
    case SyncRecordName::Kind::audio:
        if (SyncRecordName::isValid(recordName))
            applyAudioDeletion(recordName);
        return;
    case SyncRecordName::Kind::attachment:
        if (SyncRecordName::isValid(recordName))
            applyAttachmentDeletion(recordName);
        return;
    case SyncRecordName::Kind::project:
        if (SyncRecordName::isValid(recordName))
            applyProjectDeletion(recordName);
        return;
    case SyncRecordName::Kind::settings:
        // No folder is ever named after it; the server no longer holds it.
        SyncRecordCache::forget(recordName);
        return;
    case SyncRecordName::Kind::meeting:
        // A name that may not be a folder of the root never finds or removes one.
        if (SyncRecordName::isMeetingID(recordName))
            applyMeetingDeletion(recordName);
        return;
    }
}

// Decides whether a meeting deleted elsewhere must stay because of work done here. A folder in the
// trash does not stay: for root/_Cestino/m1 the parent's name is _Cestino. Without a cached base
// there is nothing to compare with, so it does not stay either. Otherwise localDiffers decides.
bool SyncEngine::keepTest(const QString &id, const QString &folder)
{
    if (QFileInfo(folder).dir().dirName() == kTrash)
        return false;
    if (!SyncRecordCache::base(id))
        return false;
    return localDiffers(id, folder);
}

bool SyncEngine::keeps(const QString &id, const QString &folder)
{
    // Within a batch every meeting it deletes was weighed before the first deletion: the order
    // of the server's list cannot decide whether its attachments stay.
    if (const auto decided = m_keepInBatch.constFind(id); decided != m_keepInBatch.constEnd())
        return decided.value();
    // A meeting that was not weighed for the batch is tested as it stands now.
    return keepTest(id, folder);
}

// Either keeps the meeting and drops only its cached record, or removes the folder and everything
// remembered under its ID.
void SyncEngine::applyMeetingDeletion(const QString &id)
{
    const std::optional<QString> folder = existingDir(id);
    if (folder && keeps(id, *folder)) {
        // keepTest needs this cached base, so from here on it would answer no for this meeting.
        // Attachments and audio deleted later in the same batch get the right answer from
        // m_keepInBatch.
        SyncRecordCache::forget(id);
        log(QStringLiteral("⚠️ nota ") + id
            + QStringLiteral(
                ": cancellata su un altro computer, ma qui è viva e ha modifiche mai inviate — non la butto, "
                "la rispedisco"));
        return;
    }
    if (folder)
        (void)removeItem(*folder);
    // Runs with or without a folder, so a meeting already gone from this disk still has its
    // shadow, cached record and index entries dropped.
    SyncShadow::forget(id);
    SyncRecordCache::forget(id);
    MeetingStore::clearNoteDeleted(id);
    SyncAttachmentIndex::forget(id);
    SyncAudioIndex::forget(id);
    SyncTranscriptIndex::forget(id);
    m_conflicts->clearConflict(id);
    m_localDiffersMemo.remove(id);
}

// Finds the file, decides whether local work spares it, and otherwise removes it with what is
// remembered of it. A spared file returns early, before the parked copy is touched.
void SyncEngine::applyAttachmentDeletion(const QString &recordName)
{
    const std::optional<SyncAttachmentIndex::Entry> entry = SyncAttachmentIndex::entry(recordName);
    std::optional<std::pair<QString, QString>> target; // meeting, file
    // The stored name is joined to a path below, so it must be a plain file name; if it is not,
    // the entry does not give the target.
    if (entry && SyncRecordName::isFileName(entry->name)) {
        if (const std::optional<QString> folder = existingDir(entry->meeting))
            target = {entry->meeting, *folder + QStringLiteral("/attachments/") + entry->name};
    }
    // With no usable entry or no folder for it, the file is looked up by its record name among the
    // local records.
    if (!target && m_records) {
        if (const std::optional<SyncRecords::FoundAttachment> found = m_records->findAttachment(recordName))
            target = {found->meeting, found->path};
    }
    if (target) {
        const auto &[meeting, path] = *target;
        // Forgets the index entry and the cached record but leaves the file, so that it no longer
        // counts as already sent.
        const auto spare = [&](const QString &line) {
            dropAttachmentEntry(recordName);
            SyncRecordCache::forget(recordName);
            log(QStringLiteral("allegato di ") + meeting + QStringLiteral(": ") + line);
        };
        // The note's own changes matter only when the note is deleted in the same batch. An
        // attachment deleted alone is judged by its own file further down.
        if (m_deletionsInBatch.contains(meeting)) {
            if (const std::optional<QString> folder = existingDir(meeting); folder && keeps(meeting, *folder)) {
                spare(QStringLiteral(
                    "cancellato su un altro computer, ma la nota qui è viva e ha modifiche mai inviate — "
                    "tengo il file e lo ricarico"));
                return;
            }
        }
        // Changed here since it was last synchronised: that change was never sent, so the file
        // stays and goes out again as a new record.
        if (entry && SyncFiles::isRegularFile(path) && SyncFiles::fingerprint(path) != entry->fingerprint()) {
            spare(
                QStringLiteral("cancellato su un altro computer, ma qui è cambiato dall'ultimo invio — tengo il file e "
                               "lo ricarico"));
            return;
        }
        // The file may already be gone; the cleanup below still has to run.
        if (FileIO::exists(path))
            (void)removeItem(path);
        log(QStringLiteral("allegato rimosso su un altro computer: ") + meeting + QLatin1Char('/')
            + QFileInfo(path).fileName());
    }
    // A copy may be parked under the record name, as a .bin and a .json file. Both go even when no
    // target was found, or a deleted attachment could still be waiting there.
    const QString parked = Storage::appSupportDirectory() + QStringLiteral("/pending-attachments/") + recordName;
    (void)FileIO::removeFile(parked + QStringLiteral(".bin"));
    (void)FileIO::removeFile(parked + QStringLiteral(".json"));
    dropAttachmentEntry(recordName);
    SyncRecordCache::forget(recordName);
}

// The owner is known only through the index; with no entry no file is touched. If the meeting is
// kept, audio.m4a stays, but the index entry and cached record are dropped in every case.
void SyncEngine::applyAudioDeletion(const QString &recordName)
{
    if (const std::optional<SyncAudioIndex::Entry> entry = SyncAudioIndex::entry(recordName)) {
        const QString meeting = entry->meeting;
        if (const std::optional<QString> folder = existingDir(meeting); folder && !keeps(meeting, *folder)) {
            const QString audio = *folder + QStringLiteral("/audio.m4a");
            if (FileIO::exists(audio)) {
                (void)removeItem(audio);
                log(QStringLiteral("audio rimosso su un altro computer: ") + meeting);
            }
        }
    }
    SyncAudioIndex::remove(recordName);
    SyncRecordCache::forget(recordName);
}

// Removes a project from the manifest, which uses two names for it: ids and tombstones go by the
// key, folders and colors by the display name. ids maps key to project ID, so the key is found by
// searching the values.
void SyncEngine::applyProjectDeletion(const QString &recordName)
{
    // Cuts the prefix off: "prj-42" gives "42".
    const QString projectID = recordName.mid(SyncRecordName::projectPrefix.size());
    FoldersManifest manifest = FoldersManifest::read();
    QString key;
    for (auto it = manifest.ids.constBegin(); it != manifest.ids.constEnd(); ++it) {
        if (it.value() == projectID) {
            key = it.key();
            break;
        }
    }
    if (!key.isEmpty()) {
        // The display name is taken before the folders are filtered, since colors needs it and no
        // matching name is left afterwards.
        std::optional<QString> display;
        for (const QString &name : std::as_const(manifest.folders)) {
            if (ProjectNames::key(name) == key) {
                display = name;
                break;
            }
        }
        // Removes every name that reduces to this key, not just the one found above.
        manifest.folders.removeIf([&](const QString &name) { return ProjectNames::key(name) == key; });
        manifest.ids.remove(key);
        if (display)
            manifest.colors.remove(*display);
        // The tombstone keeps the time of the removal under the key, and goes out in the same
        // write as the removal itself.
        manifest.tombstones.insert(key, m_clock.now());
        (void)FoldersManifest::write(manifest);
        log(QStringLiteral("progetto cancellato su un altro computer: rimosso «") + display.value_or(key)
            + QStringLiteral("»"));
    }
    // Done even when the manifest does not know the project, so the base and the rename and colour
    // marks do not outlive it.
    SyncRecordCache::forget(recordName);
    SyncShadow::forget(SyncShadow::metaOwner, recordName);
    MeetingStore::clearProjectRenamed(projectID);
    MeetingStore::clearProjectColored(projectID);
}
