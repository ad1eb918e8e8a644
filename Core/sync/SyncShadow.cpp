#include "Core/sync/SyncShadow.h"

#include "Core/base/FileIO.h"
#include "Core/files/Storage.h"
#include "Core/sync/records/SyncRecordName.h"

#include <QDir>

namespace {

const QString kShadow = QStringLiteral("shadow");

bool safe(const QString &meeting, const QString &file)
{
    return SyncRecordName::isStoreComponent(meeting) && SyncRecordName::isStoreComponent(file);
}

} // namespace

namespace SyncShadow {

QString directory()
{
    return Storage::appSupportDirectory() + QLatin1Char('/') + kShadow;
}

QString base(const QString &meeting, const QString &file)
{
    if (!safe(meeting, file))
        return {};
    const FileIO::TextRead read = FileIO::readText(directory() + QLatin1Char('/') + meeting + QLatin1Char('/') + file);
    return read.ok() ? read.text : QString();
}

void record(const QString &text, const QString &meeting, const QString &file)
{
    if (!safe(meeting, file))
        return;
    const QString support = Storage::appSupportDirectory();
    if (!FileIO::realFolderUnder(support, kShadow + QLatin1Char('/') + meeting, true))
        return;
    const QString path = support + QLatin1Char('/') + kShadow + QLatin1Char('/') + meeting + QLatin1Char('/') + file;
    // A base that stays as it was is not written again: every record of a batch confirms one.
    if (const FileIO::TextRead current = FileIO::readText(path); current.ok() && current.text == text)
        return;
    (void)FileIO::writeText(path, text);
}

void forget(const QString &meeting, const QString &file)
{
    if (!safe(meeting, file))
        return;
    (void)FileIO::removeTreeUnder(Storage::appSupportDirectory(),
        kShadow + QLatin1Char('/') + meeting + QLatin1Char('/') + file);
}

void forget(const QString &meeting)
{
    if (!SyncRecordName::isStoreComponent(meeting))
        return;
    (void)FileIO::removeTreeUnder(Storage::appSupportDirectory(), kShadow + QLatin1Char('/') + meeting);
}

void forgetAll()
{
    (void)FileIO::removeTreeUnder(Storage::appSupportDirectory(), kShadow);
}

void prune(const QSet<QString> &keeping)
{
    const QString support = Storage::appSupportDirectory();
    if (!FileIO::realFolderUnder(support, kShadow, false))
        return;
    const QStringList entries
        = QDir(support + QLatin1Char('/') + kShadow)
              .entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Unsorted);
    for (const QString &entry : entries) {
        if (!keeping.contains(entry))
            (void)FileIO::removeTreeUnder(support, kShadow + QLatin1Char('/') + entry);
    }
}

} // namespace SyncShadow
