/*
 * Keeps, per meeting, the size, time and digest of the transcript files as last synchronised, and
 * tells whether a folder still holds them. Reads and writes go straight to the current SyncStore;
 * nothing is cached here. A check goes from the cheap test to the dear one: size and time first,
 * then the digest of the whole file when they disagree.
 */
#include "Core/sync/SyncTranscriptIndex.h"

#include "Core/base/FileIO.h"
#include "Core/sync/SyncFiles.h"
#include "Core/sync/SyncStore.h"
#include "platform/crypto/Crypto.h"

#include <QStringList>

#include <algorithm>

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
    // The store's hash has no order; inserting into the map sorts the copy by meeting id.
    for (auto it = all.constBegin(); it != all.constEnd(); ++it)
        index.insert(it.key(), it.value());
    return index;
}

void write(const Index &index)
{
    SyncStore &store = SyncStore::current();
    QStringList gone;
    // The meetings to drop are gathered first: removing them during this walk would change the
    // hash under its iterators.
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
    // Size and time are read now but the digest is taken as given, so it must be that of the bytes
    // on disk at this moment.
    return Entry{.size = SyncFiles::fileSize(path), .mtime = SyncFiles::fileMTime(path), .sha256 = sha256};
}

bool matches(const Entry &entry, const QString &path)
{
    return SyncFiles::isRegularFile(path)
        && SyncFiles::fingerprint(path) == SyncFiles::fingerprint(entry.size, entry.mtime);
}

bool sameBytes(const Entry &entry, const QString &path)
{
    // A file whose time alone moved (the clock, or a disk that keeps local times across a change
    // of time zone) holds what was synchronised: read whole to be sure, as this is rare.
    if (entry.sha256.isEmpty() || !SyncFiles::isRegularFile(path) || SyncFiles::fileSize(path) != entry.size)
        return false;
    const FileIO::DataRead read = FileIO::readData(path, std::max<qint64>(entry.size, 1));
    return read.ok() && read.data.size() == entry.size && Crypto::sha256(read.data) == entry.sha256;
}

bool differs(const Files &files, const QString &folder)
{
    for (const QString &file : transcriptFiles()) {
        const QString path = folder + QLatin1Char('/') + file;
        const auto entry = files.constFind(file);
        if (entry == files.constEnd()) {
            // With no entry, a file on disk is a difference and an absent one is not.
            if (SyncFiles::isRegularFile(path))
                return true;
        } else if (!matches(*entry, path) && !sameBytes(*entry, path)) {
            // An entry whose file is gone fails both tests, as neither accepts a path without a
            // regular file.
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
