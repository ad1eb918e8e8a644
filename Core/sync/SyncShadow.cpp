/*
 * Puts a name check in front of the merge bases in SyncStore: with a name that is not one store
 * component, a read comes back empty and a write does nothing. Each call fetches
 * SyncStore::current() again, so nothing is held here but the constant slot list. builtOnTexts()
 * and digests() work as a pair, from a meeting's stored texts to one joined byte string.
 */
#include "Core/sync/SyncShadow.h"

#include "Core/sync/cloud/RecordSealer.h"
#include "Core/sync/records/SyncRecordName.h"
#include "platform/crypto/Crypto.h"

namespace {

bool safe(const QString &meeting, const QString &file)
{
    return SyncRecordName::isStoreComponent(meeting) && SyncRecordName::isStoreComponent(file);
}

} // namespace

namespace SyncShadow {

QString base(const QString &meeting, const QString &file)
{
    if (!safe(meeting, file))
        return {};
    return SyncStore::current().base(meeting, file).value_or(QString());
}

void record(const QString &text, const QString &meeting, const QString &file)
{
    if (!safe(meeting, file))
        return;
    SyncStore::current().setBase(meeting, file, text);
}

void recordMeeting(const QString &meeting, const SyncStore::MeetingBases &bases)
{
    // The meta owner is refused because SyncStore keeps its slots in the general table; base()
    // would not find them in a meeting row.
    if (!SyncRecordName::isStoreComponent(meeting) || meeting == metaOwner)
        return;
    SyncStore::current().setMeetingBases(meeting, bases);
}

void forget(const QString &meeting, const QString &file)
{
    if (!safe(meeting, file))
        return;
    SyncStore::current().forgetBase(meeting, file);
}

void forget(const QString &meeting)
{
    if (!SyncRecordName::isStoreComponent(meeting))
        return;
    SyncStore::current().forgetOwner(meeting);
}

void forgetAll()
{
    SyncStore::current().forgetBases();
}

void prune(const QSet<QString> &keeping)
{
    SyncStore &store = SyncStore::current();
    QStringList gone;
    // Names are gathered before anything is forgotten, since forgetOwner() changes the store's set
    // of owners. No owner is exempt: metaOwner must be in keeping for its bases to stay.
    for (const QString &owner : store.owners()) {
        if (!keeping.contains(owner))
            gone.append(owner);
    }
    if (gone.isEmpty())
        return;
    const SyncStore::Batch batch;
    for (const QString &owner : std::as_const(gone))
        store.forgetOwner(owner);
}

const QStringList &builtOnSlots()
{
    // builtOnTexts() returns its texts in this order, so the two change together.
    static const QStringList slots{QStringLiteral("notes.md"), QStringLiteral("mynotes.md"), QStringLiteral("meta")};
    return slots;
}

QByteArray digest(const QString &text)
{
    // Wraps the text's own memory without a copy. The length is in bytes: three code units make 6.
    const QByteArray units = QByteArray::fromRawData(reinterpret_cast<const char *>(text.utf16()),
        text.size() * qsizetype(sizeof(char16_t)));
    return Crypto::sha256(units).left(RecordSealer::Lineage::digestSize);
}

QStringList builtOnTexts(const QString &meeting)
{
    const std::optional<SyncStore::MeetingBases> bases
        = SyncRecordName::isStoreComponent(meeting) && meeting != metaOwner ? SyncStore::current().meetingBases(meeting)
                                                                            : std::nullopt;
    // A base never written reads as the empty text.
    return bases ? QStringList{bases->notes, bases->mynotes, bases->meta} : QStringList{{}, {}, {}};
}

QByteArray digests(const QStringList &texts)
{
    // The digests carry no separator, so the order of the texts is part of the result.
    QByteArray joined;
    for (const QString &text : texts)
        joined.append(digest(text));
    return joined;
}

} // namespace SyncShadow
