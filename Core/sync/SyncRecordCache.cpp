#include "Core/sync/SyncRecordCache.h"

#include "Core/base/FileIO.h"
#include "Core/base/Json.h"
#include "Core/files/Storage.h"
#include "Core/store/FileStamp.h"
#include "Core/sync/records/SyncRecordName.h"

#include <QDir>

namespace {

const QString kRecords = QStringLiteral("records");
const QString kExtension = QStringLiteral(".ckrec");
constexpr qint64 kLimit = qint64(1) << 20;

// The file name of a record name, or none when the name may not become one.
std::optional<QString> fileNameOf(const QString &recordName)
{
    if (!SyncRecordName::isValid(recordName))
        return std::nullopt;
    QString file = SyncRecordCache::fileSafeName(recordName) + kExtension;
    if (!SyncRecordName::isStoreComponent(file))
        return std::nullopt;
    return file;
}

// The file of a record name in the folder, which is created.
std::optional<QString> fileOf(const QString &recordName)
{
    const std::optional<QString> file = fileNameOf(recordName);
    if (!file)
        return std::nullopt;
    return SyncRecordCache::directory() + QLatin1Char('/') + *file;
}

// The types of the cached records as the folder held them when it had `stamp`: a scan asks for
// the type of every record, and reading thousands of files for it at every pass is not done.
struct TypeIndex {
    bool valid = false;
    QString folder;
    FileStamp stamp;
    QHash<QString, QString> types; // file-safe name to record type
    QHash<QString, QSet<QString>> byType; // record type to file-safe names
};

TypeIndex &typeIndex()
{
    static TypeIndex index;
    return index;
}

// The record type in one cached file; empty when it does not decode or names another record.
QString typeInFile(const QString &folder, const QString &name)
{
    const FileIO::DataRead read = FileIO::readData(folder + QLatin1Char('/') + name + kExtension, kLimit);
    if (!read.ok())
        return {};
    const std::optional<QJsonObject> object = Json::parseObject(read.data);
    const std::optional<SyncRecord> record = object ? SyncRecord::fromSystemJson(*object) : std::nullopt;
    return record && record->name() == name ? record->type() : QString();
}

// After a write or removal of this module in `folder`, whose stamp was `before`: the index
// follows it when it described the folder as it was, and is read again otherwise.
void follow(const QString &folder, const FileStamp &before, const QString &name, const std::optional<QString> &type)
{
    TypeIndex &index = typeIndex();
    if (!index.valid || index.folder != folder || index.stamp != before) {
        index.valid = false;
        return;
    }
    if (const auto was = index.types.constFind(name); was != index.types.constEnd())
        index.byType[was.value()].remove(name);
    if (type) {
        index.types.insert(name, *type);
        index.byType[*type].insert(name);
    } else {
        index.types.remove(name);
    }
    index.stamp = FileStamp::of(folder);
}

// The index of the folder as it is now, read again when it changed behind this module.
const TypeIndex &freshIndex()
{
    const QString folder = SyncRecordCache::directory();
    TypeIndex &index = typeIndex();
    const FileStamp stamp = FileStamp::of(folder);
    if (index.valid && index.folder == folder && index.stamp == stamp)
        return index;
    // Stamped before the listing: a change made while it runs is read at the next call.
    index = TypeIndex{.valid = true, .folder = folder, .stamp = stamp, .types = {}, .byType = {}};
    for (const QString &name : SyncRecordCache::knownRecordNames()) {
        const QString type = typeInFile(folder, name);
        index.types.insert(name, type);
        index.byType[type].insert(name);
    }
    return index;
}

} // namespace

namespace SyncRecordCache {

QString fileSafeName(const QString &recordName)
{
    QString name = recordName;
    return name.replace(QLatin1Char('/'), QLatin1Char('_'));
}

QString directory()
{
    const QString support = Storage::appSupportDirectory();
    (void)FileIO::realFolderUnder(support, kRecords, true);
    return support + QLatin1Char('/') + kRecords;
}

std::optional<SyncRecord> base(const QString &recordName)
{
    // Asked for every record built: a read that creates no folder on its way.
    const std::optional<QString> file = fileNameOf(recordName);
    const std::optional<QString> support = Storage::appSupportPath();
    if (!file || !support)
        return std::nullopt;
    const FileIO::DataRead read
        = FileIO::readData(*support + QLatin1Char('/') + kRecords + QLatin1Char('/') + *file, kLimit);
    if (!read.ok())
        return std::nullopt;
    const std::optional<QJsonObject> object = Json::parseObject(read.data);
    if (!object)
        return std::nullopt;
    std::optional<SyncRecord> record = SyncRecord::fromSystemJson(*object);
    // A file renamed by hand must not give another record's tag.
    if (!record || record->name() != recordName)
        return std::nullopt;
    return record;
}

QStringList knownRecordNames()
{
    const QStringList entries = QDir(directory()).entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Unsorted);
    QStringList names;
    for (const QString &entry : entries) {
        if (entry.endsWith(kExtension))
            names.append(entry.chopped(kExtension.size()));
    }
    return names;
}

QHash<QString, QString> recordTypes()
{
    return freshIndex().types;
}

QSet<QString> recordNamesOfType(const QString &type)
{
    return freshIndex().byType.value(type);
}

void forgetAll()
{
    typeIndex().valid = false;
    (void)FileIO::removeTreeUnder(Storage::appSupportDirectory(), kRecords);
}

void remember(const SyncRecord &record)
{
    const std::optional<QString> file = fileOf(record.name());
    if (!file)
        return;
    const QString folder = directory();
    const FileStamp before = FileStamp::of(folder);
    const bool written = FileIO::writeData(*file, Json::write(record.systemJson())).has_value();
    const QString name = fileSafeName(record.name());
    if (written)
        follow(folder, before, name, record.name() == name ? record.type() : QString());
    else
        typeIndex().valid = false;
}

void forget(const QString &recordName)
{
    const std::optional<QString> file = fileOf(recordName);
    if (!file)
        return;
    const QString folder = directory();
    const FileStamp before = FileStamp::of(folder);
    if (FileIO::removeFile(*file))
        follow(folder, before, fileSafeName(recordName), std::nullopt);
    else
        typeIndex().valid = false;
}

} // namespace SyncRecordCache
