/*
 * Turns records, deletion proofs and file chunks into AES-GCM envelopes and back, and derives the
 * keyed ids they are stored under. seal and sealTombstone each lay out a plaintext with a blank
 * head, then hand it to sealPlain, which pads it, fills in the head and encrypts. openSealed walks
 * the same layout backwards, checking each part before it relies on it, and open adds the row's
 * system fields. Files take a separate path, with one key per file and one nonce per chunk. The
 * methods are const and share only the keyring and the account, so calls need no order among
 * themselves.
 */
#include "Core/sync/cloud/RecordSealer.h"

#include "Core/sync/cloud/RecordPayload.h"
#include "platform/crypto/Crypto.h"

#include <QtEndian>

#include <algorithm>
#include <cstring>
#include <utility>

namespace {

constexpr int kPadding = 256;
// These bytes travel unencrypted, since openSealed needs the format and the epoch before it can
// choose the additional data and the key.
constexpr int kHeaderSize = 1 + 4; // format version, epoch
// Inside format 2, before the JSON's length: what it is, and its version.
constexpr int kKindSize = 1;
constexpr int kVersionSize = 8;
constexpr char kRecordKind = 'R';
constexpr char kTombstoneKind = 'T';
// After the JSON of a save: the lineage's mark, its author and the version it took; then, when
// it names them, the mark of the texts it was built on, their count and their digests.
constexpr char kLineageMark = 'L';
constexpr qsizetype kAuthorSize = 8;
// 17 bytes: the mark, 8 of author and 8 of version. The digests are not counted, as they may be
// absent.
constexpr qsizetype kLineageSize = 1 + kAuthorSize + 8;
constexpr char kBuiltOnMark = 'B';

// Big-endian, so that the header and the chunk count have the same bytes on every machine.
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

// The plaintext's head, filled in once the JSON after it is written.
constexpr int kPlainHead = kKindSize + kVersionSize + 4;

} // namespace

RecordSealer::RecordSealer(Keyring keyring, QString account)
    : m_keyring(std::move(keyring))
    , m_account(std::move(account))
{
}

// The label keeps zone, record and channel ids apart although they share one key. Its length is
// given explicitly because the terminating zero is part of it and would otherwise be cut off.
QByteArray RecordSealer::zoneID(const QString &zone) const
{
    return Crypto::hmacSha256(m_keyring.idKey(), QByteArray("zone\0", 5) + zone.toUtf8()).left(16);
}

// The zero between zone and name keeps the pairs distinct: zone "ab" with name "c" and zone "a"
// with name "bc" would otherwise hash the same text.
QByteArray RecordSealer::recordID(const SyncRecordID &id) const
{
    return Crypto::hmacSha256(m_keyring.idKey(),
        QByteArray("record\0", 7) + id.zone.toUtf8() + '\0' + id.name.toUtf8());
}

QString RecordSealer::channel(const QString &zone) const
{
    const QByteArray mac = Crypto::hmacSha256(m_keyring.idKey(), QByteArray("channel\0", 8) + zone.toUtf8());
    return QStringLiteral("norvane_") + QString::fromLatin1(mac.left(16).toHex());
}

// Sealing and opening must build exactly the same bytes here, or the tag does not match. Any
// change to this layout therefore needs a new format number, with the old branch kept for payloads
// already stored.
QByteArray RecordSealer::aad(const QString &zone, const QByteArray &rid, int format) const
{
    QByteArray data = m_account.toUtf8() + '\0' + zone.toUtf8() + '\0' + rid;
    // Format 1 bound nothing more; from format 2 on the format itself is bound in.
    if (format >= 2)
        data += '\0' + QByteArray(1, char(format));
    return data;
}

// Expects `plain` to start with kPlainHead bytes of which only the kind is set; the version and
// length are written here. `length` covers the JSON alone, so whatever follows it stays outside
// what the JSON reader sees.
std::expected<RecordSealer::Sealed, CloudError> RecordSealer::sealPlain(
    const SyncRecordID &id, QByteArray plain, qsizetype length, qint64 version, QByteArray rid) const
{
    const int epoch = m_keyring.currentEpoch();
    const QByteArray key = m_keyring.recordKey(epoch);
    if (key.isEmpty())
        return std::unexpected(CloudError{.code = CloudError::noKey, .message = QStringLiteral("nessuna chiave")});
    const qsizetype unpadded = plain.size();
    // The outer remainder keeps an exact multiple from growing by a whole block: 300 bytes become
    // 512 (300 % 256 = 44, plus 212), while 512 stay 512.
    const qsizetype padded = unpadded + (kPadding - unpadded % kPadding) % kPadding;
    plain.resize(padded);
    // resize leaves the new bytes undefined. They must be zero, because openSealed tells a lineage
    // from padding by the byte after the JSON, and because the digest covers them.
    std::memset(plain.data() + unpadded, 0, size_t(padded - unpadded));
    qToBigEndian(version, plain.data() + kKindSize);
    qToBigEndian(qint32(length), plain.data() + kKindSize + kVersionSize);

    if (rid.isEmpty())
        rid = recordID(id);
    const std::optional<Crypto::SealedBox> box = Crypto::aesGcmSeal(key, plain, {}, aad(id.zone, rid, formatVersion));
    if (!box)
        return std::unexpected(CloudError{.code = CloudError::invalidArguments, .message = QStringLiteral("sigillo")});
    QByteArray payload;
    payload.reserve(kHeaderSize + box->nonce.size() + box->ciphertext.size() + box->tag.size());
    payload.append(char(formatVersion));
    payload.append(int32Bytes(qint32(epoch)));
    payload.append(box->nonce);
    payload.append(box->ciphertext);
    payload.append(box->tag);
    return Sealed{.rid = rid, .payload = std::move(payload), .digest = Crypto::sha256(plain), .version = version};
}

std::expected<RecordSealer::Sealed, CloudError> RecordSealer::seal(const SyncRecord &record,
    const QHash<QByteArray, qint64> &assetSizes,
    qint64 version,
    QByteArray rid,
    const std::optional<Lineage> &lineage) const
{
    // The head, the JSON and its padding in one buffer made once: a record of some tens of KB
    // copied several times makes the allocator take pages from the system and give them back at
    // every record.
    QByteArray plain(kPlainHead, Qt::Uninitialized);
    plain[0] = kRecordKind;
    RecordPayload::write(record, assetSizes, plain);
    // Measured before the lineage is appended, so that the stated length ends with the JSON.
    const qsizetype length = plain.size() - kPlainHead;
    if (lineage) {
        plain.append(kLineageMark);
        QByteArray author = lineage->author.left(kAuthorSize);
        // Author ids are cut or zero-filled to exactly 8 bytes, as the fields after them are found
        // by fixed offsets.
        author.resize(kAuthorSize, '\0');
        plain.append(author);
        char took[8];
        qToBigEndian(lineage->took, took);
        plain.append(took, 8);
        // Whole digests only: 20 bytes give 2 texts and the last 4 bytes are dropped. With none,
        // or more than maxTexts, the block is left out and the lineage ends after `took`.
        const qsizetype texts = lineage->builtOn.size() / Lineage::digestSize;
        if (texts > 0 && texts <= Lineage::maxTexts) {
            plain.append(kBuiltOnMark);
            plain.append(char(texts));
            plain.append(lineage->builtOn.left(texts * Lineage::digestSize));
        }
    }
    return sealPlain(record.id(), std::move(plain), length, version, std::move(rid));
}

std::expected<RecordSealer::Sealed, CloudError> RecordSealer::sealTombstone(
    const SyncRecordID &id, const QString &type, qint64 version) const
{
    QByteArray plain(kPlainHead, Qt::Uninitialized);
    plain[0] = kTombstoneKind;
    // The JSON names the record; its zone and id are bound in through the additional data.
    RecordPayload::write(SyncRecord(type.isEmpty() ? QStringLiteral("Record") : type, id.name), {}, plain);
    const qsizetype length = plain.size() - kPlainHead;
    return sealPlain(id, std::move(plain), length, version);
}

bool RecordSealer::isNewerFormat(const QByteArray &payload)
{
    // Through quint8, since a plain char may be signed and a byte from 128 up would compare as
    // negative.
    return !payload.isEmpty() && int(quint8(payload.at(0))) > formatVersion;
}

std::expected<RecordSealer::Opened, CloudError> RecordSealer::openSealed(
    const QString &zone, const QByteArray &rid, const QByteArray &payload) const
{
    // Guarantees that the fixed offsets below stay inside the payload and that sealedSize is not
    // negative.
    if (payload.size() < kHeaderSize + Crypto::gcmNonceSize + Crypto::gcmTagSize)
        return std::unexpected(unreadable(QStringLiteral("troppo corto")));
    const int format = int(quint8(payload.at(0)));
    if (format > formatVersion)
        return std::unexpected(unreadable(QStringLiteral("formato più recente")));
    if (format != formatVersion && format != legacyFormatVersion)
        return std::unexpected(unreadable(QStringLiteral("formato sconosciuto")));
    const int epoch = qFromBigEndian<qint32>(payload.constData() + 1);
    // A missing key has its own error code, so a caller can tell it from a payload that does not
    // read.
    if (!m_keyring.hasEpoch(epoch))
        return std::unexpected(CloudError{.code = CloudError::noKey, .message = QStringLiteral("chiave assente")});
    // The box's parts read in place from the payload, which outlives them: a slice would be one
    // more copy of the record.
    const qsizetype sealedSize = payload.size() - kHeaderSize - Crypto::gcmNonceSize - Crypto::gcmTagSize;
    const char *parts = payload.constData() + kHeaderSize;
    const Crypto::SealedBox box{.nonce = QByteArray::fromRawData(parts, Crypto::gcmNonceSize),
        .ciphertext = QByteArray::fromRawData(parts + Crypto::gcmNonceSize, sealedSize),
        .tag = QByteArray::fromRawData(parts + Crypto::gcmNonceSize + sealedSize, Crypto::gcmTagSize)};
    const std::optional<QByteArray> plain = Crypto::aesGcmOpen(m_keyring.recordKey(epoch), box, aad(zone, rid, format));
    // Format 1 has only the 4-byte length before its JSON; format 2 has 13 bytes: kind, version
    // and length.
    const int head = format == legacyFormatVersion ? 4 : kPlainHead;
    if (!plain || plain->size() < head)
        return std::unexpected(unreadable(QStringLiteral("non si apre")));
    Opened opened;
    if (format != legacyFormatVersion) {
        const char kind = plain->at(0);
        if (kind != kRecordKind && kind != kTombstoneKind)
            return std::unexpected(unreadable(QStringLiteral("tipo")));
        opened.tombstone = kind == kTombstoneKind;
        opened.version = qFromBigEndian<qint64>(plain->constData() + kKindSize);
        // Sealed versions start at 1, which leaves 0 to mean format 1. sealPlain does not check
        // this, so a record sealed with version 0 would not open again.
        if (opened.version < 1)
            return std::unexpected(unreadable(QStringLiteral("versione")));
    }
    // The length is the last 4 bytes of either head: offset 0 in format 1, offset 9 in format 2.
    const qint32 length = qFromBigEndian<qint32>(plain->constData() + head - 4);
    if (length < 0 || length > plain->size() - head)
        return std::unexpected(unreadable(QStringLiteral("lunghezza")));
    std::expected<RecordPayload::Read, QString> read
        = RecordPayload::read(QByteArrayView(plain->constData() + head, length));
    if (!read)
        return std::unexpected(unreadable(read.error()));
    SyncRecord &record = read->record;
    // The zone is bound in through the additional data; the JSON names the record only.
    record.setZone(zone);
    // Needs the zone set just above, as the id is computed from zone and name. It ties the name
    // inside the JSON to the id the row was stored under.
    if (recordID(record.id()) != rid)
        return std::unexpected(unreadable(QStringLiteral("id diverso")));
    // Padding is zeros: a mark after the JSON is a lineage.
    const qsizetype after = head + length;
    // With 100 bytes of JSON, `after` is 113 and the plaintext must reach 130. The size test comes
    // first because a JSON of 243 bytes fills the block exactly, leaving no byte at `after` to
    // look at.
    if (format != legacyFormatVersion && !opened.tombstone && plain->size() >= after + kLineageSize
        && plain->at(after) == kLineageMark) {
        opened.lineage = Lineage{.author = plain->mid(after + 1, kAuthorSize),
            .took = qFromBigEndian<qint64>(plain->constData() + after + 1 + kAuthorSize)};
        // Saves of builds before the digests end here.
        const qsizetype built = after + kLineageSize;
        if (plain->size() >= built + 2 && plain->at(built) == kBuiltOnMark) {
            const qsizetype texts = quint8(plain->at(built + 1));
            // A count that is too large or runs past the end leaves builtOn empty but keeps the
            // author and version.
            if (texts <= Lineage::maxTexts && plain->size() >= built + 2 + texts * Lineage::digestSize)
                opened.lineage->builtOn = plain->mid(built + 2, texts * Lineage::digestSize);
        }
    }
    for (auto it = read->assetSizes.constBegin(); it != read->assetSizes.constEnd(); ++it)
        record.setInt(RecordSealer::assetSizeField(it.key()), it.value());
    opened.record = std::move(record);
    opened.digest = Crypto::sha256(*plain);
    return opened;
}

std::expected<SyncRecord, CloudError> RecordSealer::open(const QString &zone, const CloudDatabase::SealedRow &row) const
{
    if (!row.payload)
        return std::unexpected(unreadable(QStringLiteral("lapide")));
    std::expected<Opened, CloudError> opened = openSealed(zone, row.rid, *row.payload);
    if (!opened)
        return std::unexpected(opened.error());
    // A deletion's proof where a record should be is no record.
    if (opened->tombstone)
        return std::unexpected(unreadable(QStringLiteral("lapide fuori posto")));
    SyncRecord &record = opened->record;
    record.system().tag = QString::number(row.seq);
    record.system().created = row.created.isValid() ? std::optional<QDateTime>(row.created) : std::nullopt;
    record.system().modified = row.modified.isValid() ? std::optional<QDateTime>(row.modified) : std::nullopt;
    record.system().modifiedBy = row.modifiedBy;
    // `record` is a reference into `opened`, so without the move the return would copy it.
    return std::move(record);
}

QString RecordSealer::assetSizeField(const QString &key)
{
    return QStringLiteral("#size:") + key;
}

// Gives 0 both for an empty file and for a field with no stated size.
qint64 RecordSealer::assetSize(const SyncRecord &record, const QString &key)
{
    return record.integer(RecordSealer::assetSizeField(key)).value_or(0);
}

QByteArray RecordSealer::assetID(const QByteArray &sha256) const
{
    return Crypto::hmacSha256(m_keyring.fileKey(), QByteArray("asset\0", 6) + sha256);
}

// An empty file still takes one chunk, so it has something sealed to store. One byte over 4 MiB
// takes two.
int RecordSealer::chunkCount(qint64 size)
{
    return size <= 0 ? 1 : int((size + assetChunkSize - 1) / assetChunkSize);
}

qint64 RecordSealer::sealedChunkSize(qint64 size, int index)
{
    // For 5 MiB, chunk 0 holds 4 MiB and chunk 1 holds 1 MiB; an index past the end clamps to 0,
    // leaving the tag's size alone.
    const qint64 plain = std::clamp<qint64>(size - qint64(index) * assetChunkSize, 0, assetChunkSize);
    return plain + Crypto::gcmTagSize;
}

qint64 RecordSealer::sealedFileSize(qint64 size)
{
    const int chunks = chunkCount(size);
    return std::max<qint64>(size, 0) + qint64(chunks) * Crypto::gcmTagSize;
}

namespace {

// A counter in the last 4 bytes, the rest zero. It can be predictable because the key differs for
// each file hash, so a nonce repeats under a key only for the same chunk of the same content.
QByteArray chunkNonce(int index)
{
    QByteArray nonce(Crypto::gcmNonceSize, '\0');
    qToBigEndian(qint32(index), nonce.data() + Crypto::gcmNonceSize - 4);
    return nonce;
}

} // namespace

// `sha256` must be the hash of the whole file and `plain` its chunk at `index`; neither is checked
// here. The chunk count is bound in, so a chunk does not open under a different total. An empty
// result means failure, since even an empty chunk yields a tag.
QByteArray RecordSealer::sealChunk(const QByteArray &sha256, int index, int chunks, const QByteArray &plain) const
{
    const QByteArray key = Crypto::hkdfSha256(m_keyring.fileKey(), sha256, QByteArray("chunk"), Keyring::keySize);
    const std::optional<Crypto::SealedBox> box
        = Crypto::aesGcmSeal(key, plain, chunkNonce(index), assetID(sha256) + int32Bytes(chunks));
    return box ? box->ciphertext + box->tag : QByteArray();
}

// Needs the same hash, index and count as sealChunk. An empty file opens to an empty array, which
// differs from nullopt, the failure.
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
