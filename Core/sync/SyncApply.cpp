// Fetched records: the batch in type order, the one entry for an arriving record, and the
// records to fetch again because applying them failed.
#include "Core/sync/SyncEngine.h"

#include "Core/base/Clock.h"
#include "Core/base/Defaults.h"
#include "Core/base/FileIO.h"
#include "Core/files/NoteHistory.h"
#include "Core/store/MeetingStore.h"
#include "Core/sync/SyncAttachmentIndex.h"
#include "Core/sync/SyncAudioIndex.h"
#include "Core/sync/SyncBases.h"
#include "Core/sync/SyncFiles.h"
#include "Core/sync/SyncRecordCache.h"
#include "Core/sync/SyncShadow.h"
#include "Core/sync/SyncStore.h"
#include "Core/sync/cloud/RecordSealer.h"
#include "Core/sync/records/SyncRecordName.h"

#include <algorithm>
#include <chrono>

namespace {

const QString kSyncRecordsToRetry = QStringLiteral("syncRecordsToRetry");
// Folder reports start no pass this long after a batch began and after it ended.
constexpr qint64 kQuietSeconds = 4;

} // namespace

int SyncEngine::rank(const QString &type)
{
    if (type == SyncRecordType::project)
        return 0;
    if (type == SyncRecordType::person)
        return 1;
    if (type == SyncRecordType::meeting)
        return 2;
    if (type == SyncRecordType::attachment)
        return 3;
    if (type == SyncRecordType::audio)
        return 4;
    return 5;
}

void SyncEngine::apply(const SyncRecord &record)
{
    // The server's tag is cached, so the next save of this record is built on it; when a local
    // write fails, the tag known before stays and the record is fetched again, so the stale local
    // text is never sent as if it were the merge.
    const QString &type = record.type();
    const std::optional<SyncRecord> previous = SyncRecordCache::base(record.name());
    // A save built on an older version than one taken here is merged against the texts it was
    // built on, where this computer still has them; merged against nothing otherwise, so that
    // every line of both sides stays.
    if (record.system().builtOnOlder) {
        if (type == SyncRecordType::meeting) {
            rebaseOnBuiltOn(record);
        } else {
            log(QStringLiteral("⚠️ %1: modifica fatta su una versione più vecchia di quella che ho: la unisco "
                               "alla mia senza perdere righe")
                    .arg(record.name()));
            SyncShadow::forget(SyncShadow::metaOwner, record.name());
        }
    }
    // The same version of the record again (a page delivered twice, the echo of our own save).
    const bool known = previous && previous->systemJson() == record.systemJson();
    Applied outcome = Applied::refused;
    if (type == SyncRecordType::meeting) {
        // A meeting's tag is cached once its files landed: a process that ends in between leaves
        // the older tag, and the version comes again. A version cached so left every base at its
        // values, so applied again it could only give each file its own text back.
        outcome = known && meetingHere(record.name()) ? Applied::applied : applyMeeting(record);
        if (outcome != Applied::writeFailed && !known)
            SyncRecordCache::remember(record);
    } else {
        if (!known)
            SyncRecordCache::remember(record);
        if (type == SyncRecordType::project) {
            outcome = applyProject(record);
            if (outcome == Applied::applied)
                SyncBases::rememberProjectBase(record);
        } else if (type == SyncRecordType::person) {
            outcome = applyPerson(record);
            if (outcome == Applied::applied)
                SyncBases::rememberPersonBase(record);
        } else if (type == SyncRecordType::settings) {
            outcome = applySettings(record);
        } else if (type == SyncRecordType::attachment) {
            outcome = applyAttachment(record);
        } else if (type == SyncRecordType::audio) {
            outcome = applyAudio(record);
        } else {
            return;
        }
    }
    if (outcome != Applied::writeFailed) {
        removeRecordToRetry(record.name());
        if (outcome == Applied::applied)
            dropSettledSave(record);
        return;
    }
    if (type != SyncRecordType::meeting) {
        if (previous)
            SyncRecordCache::remember(*previous);
        else
            SyncRecordCache::forget(record.name());
    }
    addRecordToRetry(record.name());
    log(QStringLiteral("⚠️ ") + record.name()
        + QStringLiteral(": scrittura locale non riuscita — lo riprendo dal server al prossimo giro"));
}

void SyncEngine::rebaseOnBuiltOn(const SyncRecord &record)
{
    const QString &id = record.name();
    const QByteArray &builtOn = record.system().builtOn;
    const QStringList &slots = SyncShadow::builtOnSlots();
    const std::optional<QString> folder = existingDir(id);
    QStringList missing;
    for (qsizetype i = 0; i < slots.size(); ++i) {
        const QString &slot = slots.at(i);
        const QByteArray wanted = builtOn.mid(i * RecordSealer::Lineage::digestSize, RecordSealer::Lineage::digestSize);
        const std::optional<QString> text = wanted.size() == RecordSealer::Lineage::digestSize && folder
            ? builtOnText(id, *folder, slot, wanted)
            : std::nullopt;
        if (text) {
            if (SyncShadow::base(id, slot) != *text)
                SyncShadow::record(*text, id, slot);
        } else {
            SyncShadow::forget(id, slot);
            missing.append(slot);
        }
    }
    // The chat and the places in the trash and the notebook name no digest: merged against
    // nothing, a place this computer gave the meeting stays.
    for (const QString &slot : {QStringLiteral("chat.json"), QStringLiteral("trashed"), QStringLiteral("taccuino")})
        SyncShadow::forget(id, slot);
    const QString head
        = QStringLiteral("⚠️ %1: modifica fatta su una versione più vecchia di quella che ho").arg(id);
    if (missing.isEmpty())
        log(head + QStringLiteral(": ritrovata la versione su cui è fatta, la unisco alla mia"));
    else
        log(head
            + QStringLiteral(": non ho la versione su cui è fatta (%1), la unisco alla mia senza perdere righe")
                  .arg(missing.join(QStringLiteral(", "))));
}

std::optional<QString> SyncEngine::builtOnText(
    const QString &id, const QString &folder, const QString &slot, const QByteArray &wanted)
{
    // The merge base first, then what the note files hold now and held before.
    const QString base = SyncShadow::base(id, slot);
    if (SyncShadow::digest(base) == wanted)
        return base;
    if (slot == QStringLiteral("meta"))
        return std::nullopt;
    const FileIO::TextRead read = FileIO::readText(folder + QLatin1Char('/') + slot);
    if (read.ok() && SyncShadow::digest(read.text) == wanted)
        return read.text;
    for (const NoteHistory::Version &version : NoteHistory::versions(id, slot)) {
        if (const std::optional<QString> text = FileIO::textOrNone(version.url);
            text && SyncShadow::digest(*text) == wanted)
            return text;
    }
    return std::nullopt;
}

void SyncEngine::dropSettledSave(const SyncRecord &record)
{
    // A save queued here whose content the server now holds, the record just applied having left
    // the local side as it came, would only send the same again: as after a process that ended
    // once the server had taken a save and before its confirmation was kept here.
    if (!m_engine)
        return;
    const QString &name = record.name();
    bool settled = false;
    switch (SyncRecordName::kind(name)) {
    case SyncRecordName::Kind::meeting:
        if (SyncRecordName::isMeetingID(name)) {
            const std::optional<QString> folder = existingDir(name);
            settled = folder && !localDiffers(name, *folder);
        }
        break;
    case SyncRecordName::Kind::attachment:
        if (const std::optional<SyncAttachmentIndex::Entry> entry = SyncAttachmentIndex::entry(name)) {
            const std::optional<QString> path = attachmentURL(entry->meeting, entry->name);
            settled = path && SyncFiles::isRegularFile(*path) && SyncFiles::fingerprint(*path) == entry->fingerprint();
        }
        break;
    case SyncRecordName::Kind::audio:
        if (const std::optional<SyncAudioIndex::Entry> entry = SyncAudioIndex::entry(name)) {
            const std::optional<QString> folder = existingDir(entry->meeting);
            const QString path = folder ? *folder + QStringLiteral("/audio.m4a") : QString();
            settled = folder && SyncFiles::isRegularFile(path) && SyncFiles::fingerprint(path) == entry->fingerprint();
        }
        break;
    // What the merge of these kept of this computer's own is sent again by the batch.
    case SyncRecordName::Kind::project:
        settled = m_applyingBatch && !m_resendProjects.contains(name.mid(SyncRecordName::projectPrefix.size()));
        break;
    case SyncRecordName::Kind::person:
        settled = m_applyingBatch
            && !m_resendPeople.contains(record.string(QStringLiteral("canonical")).value_or(QString()));
        break;
    case SyncRecordName::Kind::settings:
        settled = m_applyingBatch && !m_resendSettings;
        break;
    }
    if (settled)
        m_engine->state().remove(QList<PendingRecordZoneChange>{PendingRecordZoneChange::save(record.id())});
}

void SyncEngine::applyBatch(const QList<SyncRecord> &modifications, const QStringList &deletions)
{
    m_quietUntil = m_clock.now().addSecs(kQuietSeconds);
    m_arrivedOrder.clear();
    m_resendProjects.clear();
    m_resendPeople.clear();
    m_resendSettings = false;

    // Every base, cached record and index entry the batch leaves is committed at once, before
    // the batch's token moves: a crash in between fetches the batch again.
    const SyncStore::Batch batch;
    m_applyingBatch = true;
    {
        QList<SyncRecord> sorted = modifications;
        std::stable_sort(sorted.begin(), sorted.end(), [](const SyncRecord &a, const SyncRecord &b) {
            return rank(a.type()) < rank(b.type());
        });
        for (const SyncRecord &record : std::as_const(sorted))
            apply(record);
        m_applyingBatch = false;

        m_deletionsInBatch = QSet<QString>(deletions.begin(), deletions.end());
        // Whether each deleted meeting stays is settled before any deletion runs, so that its
        // attachments meet the same decision whatever the order of the list.
        m_keepInBatch.clear();
        if (m_store) {
            for (const QString &name : deletions) {
                if (SyncRecordName::kind(name) != SyncRecordName::Kind::meeting || !SyncRecordName::isMeetingID(name)
                    || m_keepInBatch.contains(name))
                    continue;
                if (const std::optional<QString> folder = existingDir(name))
                    m_keepInBatch.insert(name, keepTest(name, *folder));
            }
        }
        for (const QString &name : deletions)
            applyDeletion(name);
        m_deletionsInBatch.clear();
        m_keepInBatch.clear();
    }

    flushParkedAttachments();
    const bool orderArrived = applyProjectOrder();
    if (m_store)
        m_store->reload();
    if (orderArrived)
        SyncBases::rememberOrderBase();

    QList<PendingRecordZoneChange> resend;
    for (const QString &project : std::as_const(m_resendProjects))
        resend.append(PendingRecordZoneChange::save({.name = SyncRecordName::projectPrefix + project}));
    for (const QString &person : std::as_const(m_resendPeople))
        resend.append(PendingRecordZoneChange::save(
            {.name = SyncRecordName::personPrefix + MeetingStore::stableProjectID(person)}));
    if (m_resendSettings)
        resend.append(PendingRecordZoneChange::save({.name = SyncRecordName::settings}));
    if (!resend.isEmpty()) {
        if (m_engine)
            m_engine->state().add(resend);
        log(QStringLiteral("fusione cresciuta: rispedisco mirato ") + QString::number(resend.size())
            + QStringLiteral(" record (dizionari/alias)"));
    }

    // A root that is not the one synchronised here (another drive mounted in its place) would
    // make every base look orphaned.
    if (m_store && rootMatches()) {
        QSet<QString> keeping{SyncShadow::metaOwner};
        for (const Meeting &meeting : m_store->meetings())
            keeping.insert(meeting.id);
        for (const Meeting &meeting : m_store->trashedMeetings())
            keeping.insert(meeting.id);
        for (const Meeting &meeting : m_store->taccuinoMeetings())
            keeping.insert(meeting.id);
        SyncShadow::prune(keeping);
    }
    m_quietUntil = m_clock.now().addSecs(kQuietSeconds);
}

bool SyncEngine::meetingHere(const QString &id)
{
    if (!m_store)
        return false;
    const std::optional<QString> folder = existingDir(id);
    return folder && FileIO::isRealFolder(*folder);
}

QStringList SyncEngine::recordsToRetry() const
{
    return m_defaults.stringArray(kSyncRecordsToRetry).value_or(QStringList());
}

void SyncEngine::addRecordToRetry(const QString &recordName)
{
    QStringList names = recordsToRetry();
    if (names.contains(recordName))
        return;
    names.append(recordName);
    m_defaults.set(kSyncRecordsToRetry, names);
}

void SyncEngine::removeRecordToRetry(const QString &recordName)
{
    QStringList names = recordsToRetry();
    if (names.removeAll(recordName) == 0)
        return;
    if (names.isEmpty())
        m_defaults.remove(kSyncRecordsToRetry);
    else
        m_defaults.set(kSyncRecordsToRetry, names);
}
