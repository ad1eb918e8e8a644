#pragma once

#include "Core/sync/records/SyncRecord.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QHash>
#include <QString>

#include <expected>

// The JSON text a record is sealed as: {"fields":{key:[kind, value…]},"name":…,"parent":…,
// "type":…}, kinds "s" text, "i" integer (as a text), "d" number, "t" milliseconds since 1970
// (as a text) and "a" a file's SHA-256 in hex with its size (as a text). Written and read here
// directly rather than through a JSON document: for records of some tens of KB the document's
// own tree costs more than sealing itself. Any JSON of that shape reads, in any key order.
class RecordPayload
{
public:
    struct Read {
        SyncRecord record;
        QHash<QString, qint64> assetSizes; // the size each asset field stated
    };

    // Appends the record's JSON to `out`; asset fields go with their size from `assetSizes` (by
    // hash).
    static void write(const SyncRecord &record, const QHash<QByteArray, qint64> &assetSizes, QByteArray &out);
    // The record (without system fields), or why it does not read: "JSON", "senza nome", or
    // "campo " and the field's key.
    [[nodiscard]] static std::expected<Read, QString> read(QByteArrayView json);
};
