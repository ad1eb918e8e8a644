#pragma once

#include <QHash>
#include <QMap>
#include <QString>

#include <optional>

// The audio index, by the rules of the attachment index.
namespace SyncAudioIndex {

struct Entry {
    QString meeting;
    qint64 size = 0;
    double mtime = 0; // seconds since 1970
    QByteArray sha256; // empty when not known (entries of older builds)

    [[nodiscard]] QString fingerprint() const;
    friend bool operator==(const Entry &, const Entry &) = default;
};

using Index = QMap<QString, Entry>; // record name to entry

inline const QString fileName = QStringLiteral("audio-sync.json");

[[nodiscard]] const QHash<QString, Entry> &all();
[[nodiscard]] std::optional<Entry> entry(const QString &recordName);
void set(const QString &recordName, const Entry &entry);
bool remove(const QString &recordName);
[[nodiscard]] Index entries();
void write(const Index &index);
void forget(const QString &meeting);
void forgetAll();

} // namespace SyncAudioIndex
