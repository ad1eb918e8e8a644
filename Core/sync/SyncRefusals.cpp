// Rows the engine would not take as they came: an older version of a record, a deletion that no
// computer of the account proved, a row that does not open. The local files stay the truth.
#include "Core/sync/SyncEngine.h"

#include "Core/files/NoteHistory.h"
#include "Core/sync/SyncDamaged.h"
#include "Core/sync/SyncRecordCache.h"
#include "Core/sync/cloud/RecordVersions.h"
#include "Core/sync/records/SyncRecordName.h"

#include <QPointer>

namespace {

// The record type a name has the shape of.
QString typeOfName(const QString &recordName)
{
    switch (SyncRecordName::kind(recordName)) {
    case SyncRecordName::Kind::settings:
        return SyncRecordType::settings;
    case SyncRecordName::Kind::project:
        return SyncRecordType::project;
    case SyncRecordName::Kind::attachment:
        return SyncRecordType::attachment;
    case SyncRecordName::Kind::audio:
        return SyncRecordType::audio;
    case SyncRecordName::Kind::person:
        return SyncRecordType::person;
    case SyncRecordName::Kind::meeting:
        break;
    }
    return SyncRecordType::meeting;
}

// The cached system fields of the record with the server's tag in place of their own: the next
// save of it goes over the row the server holds now.
void cacheServerTag(const QString &recordName, const QString &type, qint64 tag)
{
    std::optional<SyncRecord> cached = SyncRecordCache::base(recordName);
    // A later row of the record, taken in the same page, stands.
    if (cached && cached->type() == type && cached->system().tag.toLongLong() > tag)
        return;
    SyncRecord system = cached && cached->type() == type ? std::move(*cached) : SyncRecord(type, recordName);
    system.system().tag = QString::number(tag);
    SyncRecordCache::remember(system);
}

} // namespace

RecordVersions &SyncEngine::versions()
{
    if (!m_versions)
        m_versions = std::make_unique<RecordVersions>(RecordVersions::defaultPath());
    return *m_versions;
}

QStringList SyncEngine::damagedRecords() const
{
    return m_damaged->all().keys();
}

QString SyncEngine::damagedText(int meetings, int others)
{
    if (meetings + others <= 0)
        return {};
    if (others == 0)
        return tr("%n nota non si può sincronizzare: la copia sul server è danneggiata", nullptr, meetings);
    return tr("%n elemento non si può sincronizzare: la copia sul server è danneggiata", nullptr, meetings + others);
}

QString SyncEngine::refusedText(int count)
{
    return tr("Il server ha proposto %n modifica che nessun tuo computer ha fatto: l'ho rifiutata e ho rimandato "
              "la copia di questo computer.",
        nullptr,
        count);
}

void SyncEngine::handleRefused(const QList<RefusedRecord> &refused)
{
    for (const RefusedRecord &row : refused) {
        const QString &name = row.id.name;
        if (!SyncRecordName::checked(name, QStringLiteral("rifiuto")))
            continue;
        const QString type = row.type.isEmpty() ? typeOfName(name) : row.type;
        switch (row.reason) {
        case RefusedRecord::Reason::rollback:
            log(QStringLiteral(
                "⚠️ %1: il server ha rimandato una versione più vecchia (v%2, qui già vista la v%3): "
                "rifiutata, rimando la copia di questo computer")
                    .arg(name)
                    .arg(row.version)
                    .arg(row.seenVersion));
            // Over the row the server holds now: the newer version this computer has goes back.
            cacheServerTag(name, type, row.serverTag);
            queueSave(name);
            ++m_refusedInPass;
            break;
        case RefusedRecord::Reason::unprovenDeletion:
            log(QStringLiteral("⚠️ %1: il server l'ha cancellato senza la prova di un computer dell'account "
                               "(v%2, qui già vista la v%3): cancellazione rifiutata, lo rimando")
                    .arg(name)
                    .arg(row.version)
                    .arg(row.seenVersion));
            // Over a tombstone a save goes without a tag, as a new record; an item gone here
            // meanwhile is dropped from the queue by its builder.
            SyncRecordCache::forget(name);
            queueSave(name);
            ++m_refusedInPass;
            break;
        case RefusedRecord::Reason::damaged:
            log(QStringLiteral(
                "⚠️ %1: la copia sul server è danneggiata (non si apre con le chiavi dell'account): "
                "resta com'è finché non scegli di sostituirla con quella di questo computer")
                    .arg(name));
            if (m_engine)
                m_engine->state().remove(QList<PendingRecordZoneChange>{PendingRecordZoneChange::save(row.id)});
            if (m_damaged->mark(name, row.serverTag))
                Q_EMIT damagedChanged();
            break;
        }
    }
}

void SyncEngine::clearDamaged(const QString &recordName)
{
    if (m_damaged->clear(recordName))
        Q_EMIT damagedChanged();
}

QCoro::Task<> SyncEngine::replaceServerCopy(const QString &recordName)
{
    if (!m_damaged->contains(recordName) || !SyncRecordName::checked(recordName, QStringLiteral("sostituzione")))
        co_return;
    // The save must be queued in a running engine: without one the record would stay held.
    if (!m_engine) {
        QPointer<SyncEngine> self(this);
        co_await start();
        if (!self || !m_engine)
            co_return;
    }
    const QMap<QString, qint64> damaged = m_damaged->all();
    const auto found = damaged.constFind(recordName);
    if (found == damaged.constEnd())
        co_return;
    // The note as it is here goes into the history first: whatever the send does, it is kept.
    if (SyncRecordName::kind(recordName) == SyncRecordName::Kind::meeting) {
        if (const std::optional<QString> folder = existingDir(recordName)) {
            for (const QString &file : {QStringLiteral("notes.md"), QStringLiteral("mynotes.md")})
                NoteHistory::snapshotBeforeWriting(*folder + QLatin1Char('/') + file,
                    recordName,
                    NoteHistory::Reason::edit,
                    true);
        }
    }
    log(QStringLiteral("«Sostituisci la copia del server»: ") + recordName
        + QStringLiteral(" riparte da questo computer, sopra la riga danneggiata"));
    cacheServerTag(recordName, typeOfName(recordName), found.value());
    clearDamaged(recordName);
    queueSave(recordName);
    refreshPendingCount();
    co_await syncNow();
}
