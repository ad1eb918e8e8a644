#pragma once

#include "Core/sync/records/SyncRecord.h"

#include <QString>
#include <QStringList>

#include <optional>

// The records the server is known to hold, system fields only (identity, type, change tag,
// times), one JSON file each: "records/<file-safe name>.ckrec" in the application-support
// folder. Outgoing records are built on the cached copy so that they carry the server's tag.
// Nothing fails; a record whose name has not the exact shape of its kind is never cached.
namespace SyncRecordCache {

// The record name with every "/" made "_".
[[nodiscard]] QString fileSafeName(const QString &recordName);

// None when the file is missing or cannot be decoded.
[[nodiscard]] std::optional<SyncRecord> base(const QString &recordName);
// The file-safe names of every cached file, in listing order; also those that do not decode.
[[nodiscard]] QStringList knownRecordNames();
void forgetAll();
// Replaces any older entry; atomic.
void remember(const SyncRecord &record);
void forget(const QString &recordName);

// "records" in the application-support folder, created on every use.
[[nodiscard]] QString directory();

} // namespace SyncRecordCache
