#include "Core/sync/SyncRecordCache.h"

#include "Core/sync/SyncStore.h"
#include "Core/sync/records/SyncRecordName.h"

namespace {

// Whether a record name may be cached: the shape of its kind, and a name that older versions
// could have made a file of.
bool cacheable(const QString &recordName)
{
    return SyncRecordName::isValid(recordName)
        && SyncRecordName::isStoreComponent(SyncRecordCache::fileSafeName(recordName) + QStringLiteral(".ckrec"));
}

} // namespace

namespace SyncRecordCache {

QString fileSafeName(const QString &recordName)
{
    QString name = recordName;
    return name.replace(QLatin1Char('/'), QLatin1Char('_'));
}

std::optional<SyncRecord> base(const QString &recordName, SyncStore &store)
{
    if (!cacheable(recordName))
        return std::nullopt;
    return store.record(recordName);
}

std::optional<SyncRecord> base(const QString &recordName)
{
    // The store is looked up only for a name it can hold.
    if (!cacheable(recordName))
        return std::nullopt;
    return base(recordName, SyncStore::current());
}

QStringList knownRecordNames()
{
    const QHash<QString, SyncStore::RecordInfo> &records = SyncStore::current().records();
    return QStringList(records.keyBegin(), records.keyEnd());
}

QHash<QString, QString> recordTypes()
{
    QHash<QString, QString> types;
    const QHash<QString, SyncStore::RecordInfo> &records = SyncStore::current().records();
    types.reserve(records.size());
    for (auto it = records.constBegin(); it != records.constEnd(); ++it)
        types.insert(it.key(), it->type);
    return types;
}

QSet<QString> recordNamesOfType(const QString &type)
{
    return SyncStore::current().namesOfType(type);
}

QString tag(const QString &recordName)
{
    return SyncStore::current().records().value(recordName).tag;
}

void forgetAll()
{
    SyncStore::current().forgetRecords();
}

void remember(const SyncRecord &record)
{
    if (!cacheable(record.name()))
        return;
    SyncStore::current().setRecord(record);
}

void forget(const QString &recordName)
{
    SyncStore::current().forgetRecord(recordName);
}

} // namespace SyncRecordCache
