#pragma once

#include <QHash>
#include <QMap>
#include <QString>

#include <optional>

// The attachment index: for each attachment record this computer received and wrote, or sent
// and saw confirmed, the file's size and modification time at that moment, and the SHA-256 of
// its bytes (what the server's copy is addressed by). Kept in the sync
// store (SyncStore), in memory once read; each change is one row, committed with its batch.
namespace SyncAttachmentIndex {

struct Entry {
    QString meeting;
    QString name;
    qint64 size = 0;
    double mtime = 0; // seconds since 1970
    QByteArray sha256; // empty when not known (entries of older builds)

    // Size, "-", whole seconds of the time.
    [[nodiscard]] QString fingerprint() const;
    friend bool operator==(const Entry &, const Entry &) = default;
};

using Index = QMap<QString, Entry>; // record name to entry

// The file older versions kept the index in, taken into the store once.
inline const QString fileName = QStringLiteral("attachments.json");

// Every entry, in memory.
[[nodiscard]] const QHash<QString, Entry> &all();
[[nodiscard]] std::optional<Entry> entry(const QString &recordName);
void set(const QString &recordName, const Entry &entry);
// Whether there was an entry to remove.
bool remove(const QString &recordName);
// The whole index, sorted by record name; a copy.
[[nodiscard]] Index entries();
// Makes the index this one: entries that differ are written, the others left.
void write(const Index &index);
// Drops the meeting's entries.
void forget(const QString &meeting);
void forgetAll();

} // namespace SyncAttachmentIndex
