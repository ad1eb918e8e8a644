#include "Core/sync/SyncTranscriptIndex.h"

#include "Core/sync/SyncFiles.h"
#include "Core/sync/SyncStore.h"

#include <QStringList>

namespace SyncTranscriptIndex {

const QStringList &transcriptFiles()
{
    static const QStringList files{QStringLiteral("transcript.txt"),
        QStringLiteral("transcript.json"),
        QStringLiteral("transcript-formatted.txt")};
    return files;
}

Files filesOf(const QString &meeting)
{
    return SyncStore::current().transcripts().value(meeting);
}

void setFiles(const QString &meeting, const Files &files)
{
    SyncStore::current().setTranscripts(meeting, files);
}

Index entries()
{
    const QHash<QString, Files> &all = SyncStore::current().transcripts();
    Index index;
    for (auto it = all.constBegin(); it != all.constEnd(); ++it)
        index.insert(it.key(), it.value());
    return index;
}

void write(const Index &index)
{
    SyncStore &store = SyncStore::current();
    QStringList gone;
    for (auto it = store.transcripts().constBegin(); it != store.transcripts().constEnd(); ++it) {
        if (!index.contains(it.key()))
            gone.append(it.key());
    }
    const SyncStore::Batch batch;
    for (const QString &meeting : std::as_const(gone))
        store.setTranscripts(meeting, {});
    for (auto it = index.constBegin(); it != index.constEnd(); ++it)
        store.setTranscripts(it.key(), it.value());
}

Entry entryOf(const QString &path, const QByteArray &sha256)
{
    return Entry{.size = SyncFiles::fileSize(path), .mtime = SyncFiles::fileMTime(path), .sha256 = sha256};
}

bool matches(const Entry &entry, const QString &path)
{
    return SyncFiles::isRegularFile(path)
        && SyncFiles::fingerprint(path) == SyncFiles::fingerprint(entry.size, entry.mtime);
}

bool differs(const Files &files, const QString &folder)
{
    for (const QString &file : transcriptFiles()) {
        const QString path = folder + QLatin1Char('/') + file;
        const auto entry = files.constFind(file);
        if (entry == files.constEnd()) {
            if (SyncFiles::isRegularFile(path))
                return true;
        } else if (!matches(*entry, path)) {
            return true;
        }
    }
    return false;
}

bool differs(const QString &meetingID, const QString &folder)
{
    return differs(filesOf(meetingID), folder);
}

void forget(const QString &meeting)
{
    SyncStore::current().setTranscripts(meeting, {});
}

void forgetAll()
{
    SyncStore::current().forgetTranscripts();
}

} // namespace SyncTranscriptIndex
