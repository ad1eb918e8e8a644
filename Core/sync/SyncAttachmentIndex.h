#pragma once

#include <QMap>
#include <QString>

// "attachments.json": for each attachment record this computer received and wrote, or sent and
// saw confirmed, the file's size and modification time at that moment. Read whole at every use;
// a missing file, or one of which any entry lacks a key, reads as empty.
namespace SyncAttachmentIndex {

struct Entry {
    QString meeting;
    QString name;
    qint64 size = 0;
    double mtime = 0; // seconds since 1970

    // Size, "-", whole seconds of the time.
    [[nodiscard]] QString fingerprint() const;
    friend bool operator==(const Entry &, const Entry &) = default;
};

using Index = QMap<QString, Entry>; // record name to entry

inline const QString fileName = QStringLiteral("attachments.json");

[[nodiscard]] Index entries();
void write(const Index &index);
// Drops the meeting's entries; writes only when one went.
void forget(const QString &meeting);
void forgetAll();

} // namespace SyncAttachmentIndex
