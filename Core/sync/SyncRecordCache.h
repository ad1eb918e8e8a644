#pragma once

#include "Core/sync/records/SyncRecord.h"

#include <QHash>
#include <QSet>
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
// The record type of every cached file by its file-safe name, empty for one that does not
// decode. Kept in memory and in step with remember, forget and forgetAll, so that a scan reads
// no file; read again whole when the folder changed behind them.
[[nodiscard]] QHash<QString, QString> recordTypes();
// The file-safe names of the cached records of one type, from the same index.
[[nodiscard]] QSet<QString> recordNamesOfType(const QString &type);
void forgetAll();
// Replaces any older entry; atomic.
void remember(const SyncRecord &record);
void forget(const QString &recordName);

// "records" in the application-support folder, created on every use.
[[nodiscard]] QString directory();

} // namespace SyncRecordCache
