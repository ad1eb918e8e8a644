#include "Core/sync/cloud/RecordSealer.h"

#include "platform/crypto/Crypto.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QtEndian>

#include <cstring>
#include <utility>

namespace {

constexpr int kPadding = 256;
constexpr int kHeaderSize = 1 + 4; // format version, epoch

QByteArray int32Bytes(qint32 value)
{
    QByteArray out(4, Qt::Uninitialized);
    qToBigEndian(value, out.data());
    return out;
}

CloudError unreadable(const QString &why)
{
    return CloudError{.code = CloudError::unreadableRecord, .message = why};
}

QJsonValue encodeValue(const SyncRecord::Value &value, const QHash<QByteArray, qint64> &sizes)
{
    if (const auto *text = std::get_if<QString>(&value))
        return QJsonArray{QStringLiteral("s"), *text};
    if (const auto *integer = std::get_if<qint64>(&value))
        return QJsonArray{QStringLiteral("i"), QString::number(*integer)};
    if (const auto *real = std::get_if<double>(&value))
        return QJsonArray{QStringLiteral("d"), *real};
    if (const auto *date = std::get_if<QDateTime>(&value))
        return QJsonArray{QStringLiteral("t"), QString::number(date->toMSecsSinceEpoch())};
    const auto &asset = std::get<SyncAsset>(value);
    return QJsonArray{QStringLiteral("a"),
        QString::fromLatin1(asset.sha256.toHex()),
        QString::number(sizes.value(asset.sha256))};
}

std::optional<SyncRecord::Value> decodeValue(const QJsonValue &json)
{
    const QJsonArray pair = json.toArray();
    if (pair.size() != 2 && !(pair.size() == 3 && pair.at(0).toString() == u"a"))
        return std::nullopt;
    const QString kind = pair.at(0).toString();
    const QJsonValue value = pair.at(1);
    bool ok = false;
    if (kind == u"s" && value.isString())
        return value.toString();
    if (kind == u"i") {
        const qint64 integer = value.toString().toLongLong(&ok);
        return ok ? std::optional<SyncRecord::Value>(integer) : std::nullopt;
    }
    if (kind == u"d" && value.isDouble())
        return value.toDouble();
    if (kind == u"t") {
        const qint64 ms = value.toString().toLongLong(&ok);
        return ok ? std::optional<SyncRecord::Value>(QDateTime::fromMSecsSinceEpoch(ms, Qt::UTC)) : std::nullopt;
    }
    if (kind == u"a" && value.isString()) {
        const QByteArray sha = QByteArray::fromHex(value.toString().toLatin1());
        if (sha.size() == 32)
            return SyncAsset{.path = {}, .sha256 = sha};
    }
    return std::nullopt;
}

} // namespace

RecordSealer::RecordSealer(Keyring keyring, QString account)
    : m_keyring(std::move(keyring))
    , m_account(std::move(account))
{
}

QByteArray RecordSealer::zoneID(const QString &zone) const
{
    return Crypto::hmacSha256(m_keyring.idKey(), QByteArray("zone\0", 5) + zone.toUtf8()).left(16);
}

QByteArray RecordSealer::recordID(const SyncRecordID &id) const
{
    return Crypto::hmacSha256(m_keyring.idKey(),
        QByteArray("record\0", 7) + id.zone.toUtf8() + '\0' + id.name.toUtf8());
}

QByteArray RecordSealer::aad(const QString &zone, const QByteArray &rid) const
{
    return m_account.toUtf8() + '\0' + zone.toUtf8() + '\0' + rid;
}

std::expected<RecordSealer::Sealed, CloudError> RecordSealer::seal(const SyncRecord &record,
    const QHash<QByteArray, qint64> &assetSizes) const
{
    const int epoch = m_keyring.currentEpoch();
    const QByteArray key = m_keyring.recordKey(epoch);
    if (key.isEmpty())
        return std::unexpected(CloudError{.code = CloudError::noKey, .message = QStringLiteral("nessuna chiave")});
    QJsonObject fields;
    for (auto it = record.fields().constBegin(); it != record.fields().constEnd(); ++it)
        fields.insert(it.key(), encodeValue(it.value(), assetSizes));
    QJsonObject object{{QStringLiteral("type"), record.type()},
        {QStringLiteral("name"), record.name()},
        {QStringLiteral("fields"), fields}};
    if (record.parent())
        object.insert(QStringLiteral("parent"), *record.parent());
    // Each large buffer is made once at its final size: a record of some tens of KB copied
    // several times makes the allocator take pages from the system and give them back at
    // every record.
    const QByteArray json = QJsonDocument(object).toJson(QJsonDocument::Compact);
    const qsizetype unpadded = 4 + json.size();
    QByteArray plain(unpadded + (kPadding - unpadded % kPadding) % kPadding, '\0');
    qToBigEndian(qint32(json.size()), plain.data());
    std::memcpy(plain.data() + 4, json.constData(), size_t(json.size()));

    const QByteArray rid = recordID(record.id());
    const std::optional<Crypto::SealedBox> box = Crypto::aesGcmSeal(key, plain, {}, aad(record.id().zone, rid));
    if (!box)
        return std::unexpected(CloudError{.code = CloudError::invalidArguments, .message = QStringLiteral("sigillo")});
    QByteArray payload;
    payload.reserve(kHeaderSize + box->nonce.size() + box->ciphertext.size() + box->tag.size());
    payload.append(char(formatVersion));
    payload.append(int32Bytes(qint32(epoch)));
    payload.append(box->nonce);
    payload.append(box->ciphertext);
    payload.append(box->tag);
    return Sealed{.rid = rid, .payload = std::move(payload), .digest = Crypto::sha256(plain)};
}

std::expected<SyncRecord, CloudError> RecordSealer::open(const QString &zone, const CloudDatabase::SealedRow &row) const
{
    if (!row.payload)
        return std::unexpected(unreadable(QStringLiteral("lapide")));
    const QByteArray &payload = *row.payload;
    if (payload.size() < kHeaderSize + Crypto::gcmNonceSize + Crypto::gcmTagSize)
        return std::unexpected(unreadable(QStringLiteral("troppo corto")));
    if (int(quint8(payload.at(0))) != formatVersion)
        return std::unexpected(unreadable(QStringLiteral("formato più recente")));
    const int epoch = qFromBigEndian<qint32>(payload.constData() + 1);
    if (!m_keyring.hasEpoch(epoch))
        return std::unexpected(CloudError{.code = CloudError::noKey, .message = QStringLiteral("chiave assente")});
    // The box's parts straight from the payload: the combined form copied whole first would be
    // one more copy of the record.
    const qsizetype sealedSize = payload.size() - kHeaderSize - Crypto::gcmNonceSize - Crypto::gcmTagSize;
    const Crypto::SealedBox box{.nonce = payload.sliced(kHeaderSize, Crypto::gcmNonceSize),
        .ciphertext = payload.sliced(kHeaderSize + Crypto::gcmNonceSize, sealedSize),
        .tag = payload.last(Crypto::gcmTagSize)};
    const std::optional<QByteArray> plain = Crypto::aesGcmOpen(m_keyring.recordKey(epoch), box, aad(zone, row.rid));
    if (!plain || plain->size() < 4)
        return std::unexpected(unreadable(QStringLiteral("non si apre")));
    const qint32 length = qFromBigEndian<qint32>(plain->constData());
    if (length < 0 || length > plain->size() - 4)
        return std::unexpected(unreadable(QStringLiteral("lunghezza")));
    QJsonParseError error{};
    const QJsonDocument document
        = QJsonDocument::fromJson(QByteArray::fromRawData(plain->constData() + 4, length), &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return std::unexpected(unreadable(QStringLiteral("JSON")));
    const QJsonObject object = document.object();
    const QString type = object.value(QStringLiteral("type")).toString();
    const QString name = object.value(QStringLiteral("name")).toString();
    if (type.isEmpty() || name.isEmpty())
        return std::unexpected(unreadable(QStringLiteral("senza nome")));
    SyncRecord record(type, name);
    if (record.id().zone != zone || recordID(SyncRecordID{.zone = zone, .name = name}) != row.rid)
        return std::unexpected(unreadable(QStringLiteral("id diverso")));
    if (object.contains(QStringLiteral("parent")))
        record.setParent(object.value(QStringLiteral("parent")).toString());
    const QJsonObject fields = object.value(QStringLiteral("fields")).toObject();
    QHash<QString, qint64> assetSizes;
    for (auto it = fields.constBegin(); it != fields.constEnd(); ++it) {
        const std::optional<SyncRecord::Value> value = decodeValue(it.value());
        if (!value)
            return std::unexpected(unreadable(QStringLiteral("campo ") + it.key()));
        std::visit(
            [&](const auto &v) {
                using T = std::decay_t<decltype(v)>;
                if constexpr (std::is_same_v<T, QString>)
                    record.setString(it.key(), v);
                else if constexpr (std::is_same_v<T, qint64>)
                    record.setInt(it.key(), v);
                else if constexpr (std::is_same_v<T, double>)
                    record.setDouble(it.key(), v);
                else if constexpr (std::is_same_v<T, QDateTime>)
                    record.setDate(it.key(), v);
                else
                    record.setAsset(it.key(), v);
            },
            *value);
        if (std::holds_alternative<SyncAsset>(*value))
            assetSizes.insert(it.key(), it.value().toArray().at(2).toString().toLongLong());
    }
    for (auto it = assetSizes.constBegin(); it != assetSizes.constEnd(); ++it)
        record.setInt(RecordSealer::assetSizeField(it.key()), it.value());
    record.system().tag = QString::number(row.seq);
    record.system().created = row.created.isValid() ? std::optional<QDateTime>(row.created) : std::nullopt;
    record.system().modified = row.modified.isValid() ? std::optional<QDateTime>(row.modified) : std::nullopt;
    record.system().modifiedBy = row.modifiedBy;
    return record;
}

QString RecordSealer::assetSizeField(const QString &key)
{
    return QStringLiteral("#size:") + key;
}

qint64 RecordSealer::assetSize(const SyncRecord &record, const QString &key)
{
    return record.integer(RecordSealer::assetSizeField(key)).value_or(0);
}

QByteArray RecordSealer::assetID(const QByteArray &sha256) const
{
    return Crypto::hmacSha256(m_keyring.fileKey(), QByteArray("asset\0", 6) + sha256);
}

int RecordSealer::chunkCount(qint64 size)
{
    return size <= 0 ? 1 : int((size + assetChunkSize - 1) / assetChunkSize);
}

namespace {

QByteArray chunkNonce(int index)
{
    QByteArray nonce(Crypto::gcmNonceSize, '\0');
    qToBigEndian(qint32(index), nonce.data() + Crypto::gcmNonceSize - 4);
    return nonce;
}

} // namespace

QByteArray RecordSealer::sealChunk(const QByteArray &sha256, int index, int chunks, const QByteArray &plain) const
{
    const QByteArray key = Crypto::hkdfSha256(m_keyring.fileKey(), sha256, QByteArray("chunk"), Keyring::keySize);
    const std::optional<Crypto::SealedBox> box
        = Crypto::aesGcmSeal(key, plain, chunkNonce(index), assetID(sha256) + int32Bytes(chunks));
    return box ? box->ciphertext + box->tag : QByteArray();
}

std::optional<QByteArray> RecordSealer::openChunk(
    const QByteArray &sha256, int index, int chunks, const QByteArray &sealed) const
{
    if (sealed.size() < Crypto::gcmTagSize)
        return std::nullopt;
    const QByteArray key = Crypto::hkdfSha256(m_keyring.fileKey(), sha256, QByteArray("chunk"), Keyring::keySize);
    const Crypto::SealedBox box{.nonce = chunkNonce(index),
        .ciphertext = sealed.left(sealed.size() - Crypto::gcmTagSize),
        .tag = sealed.right(Crypto::gcmTagSize)};
    return Crypto::aesGcmOpen(key, box, assetID(sha256) + int32Bytes(chunks));
}
