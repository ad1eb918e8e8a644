// Fetched records: the batch in type order, the one entry for an arriving record, and the
// records to fetch again because applying them failed.
#include "Core/sync/SyncEngine.h"

#include "Core/base/Defaults.h"
#include "Core/sync/SyncBases.h"
#include "Core/sync/SyncRecordCache.h"

namespace {

const QString kSyncRecordsToRetry = QStringLiteral("syncRecordsToRetry");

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
    // The server's tag is cached first, so the next save of this record is built on it; when
    // a local write then fails, the tag known before comes back and the record is fetched
    // again, so the stale local text is never sent as if it were the merge.
    const std::optional<SyncRecord> previous = SyncRecordCache::base(record.name());
    SyncRecordCache::remember(record);
    const QString &type = record.type();
    Applied outcome = Applied::refused;
    if (type == SyncRecordType::meeting) {
        outcome = applyMeeting(record);
    } else if (type == SyncRecordType::project) {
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
    if (outcome != Applied::writeFailed) {
        removeRecordToRetry(record.name());
        return;
    }
    if (previous)
        SyncRecordCache::remember(*previous);
    else
        SyncRecordCache::forget(record.name());
    addRecordToRetry(record.name());
    log(QStringLiteral("⚠️ ") + record.name()
        + QStringLiteral(": scrittura locale non riuscita — lo riprendo dal server al prossimo giro"));
}

void SyncEngine::applyBatch(const QList<SyncRecord> &modifications, const QStringList &deletions)
{
    for (const SyncRecord &record : modifications)
        apply(record);
    for (const QString &name : deletions)
        applyDeletion(name);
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
