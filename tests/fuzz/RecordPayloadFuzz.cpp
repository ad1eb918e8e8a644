// The sealed form of a sync record, read and written without a JSON document: whatever bytes
// arrive read without harm, a record that reads writes back to a text that reads as the same
// record, and a record made of any texts writes as JSON Qt's own parser reads the same way.
#include "Core/sync/cloud/RecordPayload.h"
#include "tests/fuzz/FuzzSupport.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <cmath>
#include <cstddef>
#include <cstdint>

namespace {

bool hasNan(const SyncRecord &record)
{
    for (const SyncRecord::Value &value : record.fields())
        if (const double *number = std::get_if<double>(&value); number && std::isnan(*number))
            return true;
    return false;
}

// The sizes to write with: what the reading stated, by the file's hash.
QHash<QByteArray, qint64> sizesByHash(const RecordPayload::Read &read)
{
    QHash<QByteArray, qint64> sizes;
    for (auto it = read.assetSizes.constBegin(); it != read.assetSizes.constEnd(); ++it)
        if (const std::optional<SyncAsset> asset = read.record.asset(it.key()))
            sizes.insert(asset->sha256, it.value());
    return sizes;
}

void checkRead(const QByteArray &bytes)
{
    const std::expected<RecordPayload::Read, QString> read = RecordPayload::read(bytes);
    if (!read || hasNan(read->record))
        return;
    QByteArray written;
    RecordPayload::write(read->record, sizesByHash(*read), written);
    const std::expected<RecordPayload::Read, QString> again = RecordPayload::read(written);
    if (!again)
        Fuzz::fail("record-payload", "a record that read does not read once written", again.error());
    if (again->record != read->record)
        Fuzz::fail("record-payload", "a record reads back differently once written", QString::fromUtf8(written));
}

// A record made of the input's texts: its type, name and parent, then key and value pairs
// (a record read without a type or a name is refused, so none is written without them).
void checkWrite(const QByteArray &bytes)
{
    const QString text = QString::fromUtf8(bytes);
    const QStringList parts = text.split(QChar(u'\x1f'));
    if (parts.size() < 2 || parts.at(0).isEmpty() || parts.at(1).isEmpty())
        return;
    SyncRecord record(parts.at(0), parts.at(1));
    if (parts.size() > 2 && !parts.at(2).isEmpty())
        record.setParent(parts.at(2));
    for (qsizetype i = 3; i + 1 < parts.size(); i += 2)
        record.setString(parts.at(i), parts.at(i + 1));
    QByteArray written;
    RecordPayload::write(record, {}, written);

    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(written, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        Fuzz::fail("record-payload", "written text Qt cannot read", QString::fromUtf8(written));
    // Qt's lookup by key can miss keys that mix characters beyond U+FFFF with ones above
    // U+E000 (it sorts and searches in different orders): its members are walked instead.
    // Qt reads a lone surrogate as U+FFFD, as the encoder writes it.
    const auto asQtReads = [](const QString &text) { return QString::fromUtf8(text.toUtf8()); };
    QMap<QString, QString> expected;
    for (const QString &key : record.keys())
        expected.insert(asQtReads(key), asQtReads(*record.string(key)));
    QMap<QString, QString> seen;
    const QJsonObject fields = document.object().value(QStringLiteral("fields")).toObject();
    for (auto it = fields.begin(); it != fields.end(); ++it)
        seen.insert(it.key(), it.value().toArray().at(1).toString());
    // Two keys that differ only in lone surrogates are one key once read.
    if (expected.size() == record.keys().size() && seen != expected)
        Fuzz::fail("record-payload", "Qt reads other fields", QString::fromUtf8(written));
    const std::expected<RecordPayload::Read, QString> read = RecordPayload::read(written);
    if (!read)
        Fuzz::fail("record-payload", "a written record does not read", read.error());
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes = Fuzz::bytes(data, size);
    checkRead(bytes);
    checkWrite(bytes);
    return 0;
}
