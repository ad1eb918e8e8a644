#pragma once

#include <QDateTime>
#include <QString>

#include <optional>

// How sync sees a file on disk: size and modification time (nanoseconds from stat, given as
// seconds since 1970 with their fraction), and the change signature made of them.
namespace SyncFiles {

[[nodiscard]] qint64 fileSize(const QString &path); // 0 when it cannot be read
[[nodiscard]] double fileMTime(const QString &path); // 0 when it cannot be read
[[nodiscard]] std::optional<QDateTime> modified(const QString &path);
// Size, "-", and the whole seconds of the time (fraction dropped): "0-0" for a missing file.
[[nodiscard]] QString fingerprint(const QString &path);
// The same rule over stored values; a time that has no whole-second value (not finite, out of
// range) gives a signature no file has.
[[nodiscard]] QString fingerprint(qint64 size, double mtime);

// A regular file (not a link) at the path: what a record may carry as an asset.
[[nodiscard]] bool isRegularFile(const QString &path);

} // namespace SyncFiles
