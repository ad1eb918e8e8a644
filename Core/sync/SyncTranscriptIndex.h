#pragma once

#include <QByteArray>
#include <QMap>
#include <QString>

// The transcript index: for each meeting, each transcript file ("transcript.txt",
// "transcript.json", "transcript-formatted.txt") as last synchronised, set when an arrived
// transcript is written here or a sent one is confirmed: size, modification time and the
// SHA-256 of its bytes. A transcript that no longer matches its entry was changed here since, so
// an arriving copy does not replace it and the meeting counts as changed. Kept in the sync store
// (SyncStore), in memory once read. Main thread only.
namespace SyncTranscriptIndex {

struct Entry {
    qint64 size = 0;
    double mtime = 0; // seconds since 1970
    QByteArray sha256; // empty when unknown

    friend bool operator==(const Entry &, const Entry &) = default;
};

using Files = QMap<QString, Entry>; // file name to entry
using Index = QMap<QString, Files>; // meeting id to its files

// The file older versions kept the index in, taken into the store once.
inline const QString fileName = QStringLiteral("transcripts.json");

// The transcript files of a meeting folder, in the order records carry them.
[[nodiscard]] const QStringList &transcriptFiles();

// One meeting's entries; empty without any.
[[nodiscard]] Files filesOf(const QString &meeting);
// Makes one meeting's entries these (none removes them).
void setFiles(const QString &meeting, const Files &files);
// The whole index; a copy.
[[nodiscard]] Index entries();
// Makes the index this one: meetings whose entries differ are written, the others left.
void write(const Index &index);
// The file's entry as it stands on disk now, with the given digest.
[[nodiscard]] Entry entryOf(const QString &path, const QByteArray &sha256);
// Whether the file on disk is the one of the entry: same size and same whole seconds.
[[nodiscard]] bool matches(const Entry &entry, const QString &path);
// Whether the file holds the entry's bytes (by its digest) though its time moved.
[[nodiscard]] bool sameBytes(const Entry &entry, const QString &path);
// Whether any transcript of the folder differs from the meeting's entries: a file present without
// an entry, changed since its entry, or gone while it has one.
[[nodiscard]] bool differs(const QString &meetingID, const QString &folder);
// The same over entries read beforehand (for a worker thread).
[[nodiscard]] bool differs(const Files &files, const QString &folder);
// Drops the meeting's entries.
void forget(const QString &meeting);
void forgetAll();

} // namespace SyncTranscriptIndex
