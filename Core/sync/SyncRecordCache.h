#pragma once

#include "Core/sync/records/SyncRecord.h"

#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>

#include <optional>

class SyncStore;

// The records the server is known to hold, system fields only (identity, type, change tag,
// times), kept in the sync store (SyncStore). Outgoing records are built on the cached copy so
// that they carry the server's tag. Nothing fails; a record whose name has not the exact shape
// of its kind is never cached.
namespace SyncRecordCache {

// The record name with every "/" made "_": the name older versions gave its file.
[[nodiscard]] QString fileSafeName(const QString &recordName);

// None when there is no entry or it does not decode.
[[nodiscard]] std::optional<SyncRecord> base(const QString &recordName);
// The same from a store already looked up, for many names in a row.
[[nodiscard]] std::optional<SyncRecord> base(const QString &recordName, SyncStore &store);
// The names of every entry; also those that do not decode.
[[nodiscard]] QStringList knownRecordNames();
// The record type of every entry by name, empty for one that does not decode. In memory.
[[nodiscard]] QHash<QString, QString> recordTypes();
// The names of the cached records of one type.
[[nodiscard]] QSet<QString> recordNamesOfType(const QString &type);
// The server's change tag of the cached record; empty without one.
[[nodiscard]] QString tag(const QString &recordName);
void forgetAll();
// Replaces any older entry.
void remember(const SyncRecord &record);
void forget(const QString &recordName);

} // namespace SyncRecordCache
