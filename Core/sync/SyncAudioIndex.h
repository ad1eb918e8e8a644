#pragma once

#include <QMap>
#include <QString>

// "audio-sync.json": the audio index, by the rules of the attachment index.
namespace SyncAudioIndex {

struct Entry {
    QString meeting;
    qint64 size = 0;
    double mtime = 0; // seconds since 1970

    [[nodiscard]] QString fingerprint() const;
    friend bool operator==(const Entry &, const Entry &) = default;
};

using Index = QMap<QString, Entry>; // record name to entry

inline const QString fileName = QStringLiteral("audio-sync.json");

[[nodiscard]] Index entries();
void write(const Index &index);
void forget(const QString &meeting);
void forgetAll();

} // namespace SyncAudioIndex
