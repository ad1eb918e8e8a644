#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QString>

#include <expected>
#include <functional>
#include <mutex>

// "meta.json" of a meeting folder: the one reader and the one read-modify-write path
// that every writer of the file goes through.
namespace MetaFile {

enum class LoadError {
    damaged, // present, but unreadable, not UTF-8, not JSON or not an object
};

[[nodiscard]] QString path(const QString &folder);

// The reading rule: anything but a readable JSON object reads as the empty object.
[[nodiscard]] QJsonObject read(const QString &folder);

// For writers: a missing file is the empty object; a damaged one is an error, so that
// its keys are never replaced by a writer's own keys alone.
[[nodiscard]] std::expected<QJsonObject, LoadError> load(const QString &folder);

// The stored byte form: compact, keys sorted, "/" written as "\/".
[[nodiscard]] QByteArray bytes(const QJsonObject &object);

// Writes the whole object atomically, or deletes the file when the object is empty.
// Refused (false, one sync log line) when the file on disk is damaged.
bool write(const QString &folder, const QJsonObject &object);

// Reads, lets `change` edit the object and writes it back when `change` returns true.
// False when the file is damaged, nothing changed, or the write failed.
bool update(const QString &folder, const std::function<bool(QJsonObject &)> &change);

// Held by write() and update() while they read and replace a folder's file: writers of one
// folder in this process (the store's write thread, the main thread, sync) take turns, so two
// never start from the same bytes and one's change is never lost under the other's. A writer
// that replaces the file by other means holds it too.
[[nodiscard]] std::unique_lock<std::mutex> lockFor(const QString &folder);

} // namespace MetaFile
