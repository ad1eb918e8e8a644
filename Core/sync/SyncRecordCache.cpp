#include "Core/sync/SyncRecordCache.h"

#include "Core/base/FileIO.h"
#include "Core/base/Json.h"
#include "Core/files/Storage.h"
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

void forgetAll()
{
    (void)FileIO::removeTreeUnder(Storage::appSupportDirectory(), kRecords);
}

void remember(const SyncRecord &record)
{
    const std::optional<QString> file = fileOf(record.name());
    if (!file)
        return;
    (void)FileIO::writeData(*file, Json::write(record.systemJson()));
}

void forget(const QString &recordName)
{
    if (const std::optional<QString> file = fileOf(recordName))
        (void)FileIO::removeFile(*file);
}

} // namespace SyncRecordCache
