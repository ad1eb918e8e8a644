#pragma once

#include "Core/sync/cloud/CloudDatabase.h"
#include "Core/sync/cloud/CloudError.h"
#include "Core/sync/cloud/Keyring.h"
#include "Core/sync/records/SyncRecord.h"

#include <QByteArray>
#include <QHash>
#include <QString>

#include <expected>

// Seals records for the server and opens what it sends back. A record travels as AES-256-GCM
// under the record subkey of the current epoch, with a random nonce, the account, zone and
// record id bound in as additional data, its JSON padded to a multiple of 256 bytes. Sealed
// with it are what it is (a record, or the tombstone that proves its deletion) and its
// version, a number that grows with every save or deletion of the record, so that a server
// cannot pass an older version off as the current one, nor delete a record without the key.
// Ids on the server are HMACs of the zone and name, so the server never sees a name. Files
// are sealed in chunks under a key derived from their SHA-256, the chunk index as nonce.
//
// Format 1 (older builds) sealed the JSON alone: it opens as a record of version 0. Format 2
// binds the format into the additional data, so an older build takes it for a newer format
// and leaves it alone. A save of format 2 may carry its lineage after the JSON, where older
// builds of format 2 read only padding: who sealed it, the version of the record that computer
// had last taken from the others, which it was built on, and the digests of the texts it merged
// against.
class RecordSealer
{
public:
    // What a save was built on. `author`: the sealing computer's lineage id (8 bytes), new
    // whenever it forgot the versions it had seen; `took`: the version of the record it last
    // took from another computer (0 for none); `builtOn`: the digests (8 bytes each, at most
    // `maxTexts`) of the texts its merge bases held, so that a computer that knows a newer
    // version finds what it was built on (empty in saves of earlier builds).
    struct Lineage {
        static constexpr qsizetype digestSize = 8;
        static constexpr qsizetype maxTexts = 8;

        QByteArray author;
        qint64 took = 0;
        QByteArray builtOn;

        friend bool operator==(const Lineage &, const Lineage &) = default;
    };

    static constexpr int formatVersion = 2;
    static constexpr int legacyFormatVersion = 1;
    static constexpr qint64 assetChunkSize = 4 * 1024 * 1024;

    struct Sealed {
        QByteArray rid;
        QByteArray payload;
        QByteArray digest; // SHA-256 of the plaintext: the same content sealed twice has one digest
        qint64 version = 0;
    };
    // What a sealed payload holds besides the record: the version sealed with it, the digest of
    // its plaintext, and whether it is a tombstone (then the record has its identity only).
    struct Opened {
        SyncRecord record;
        qint64 version = 0;
        QByteArray digest;
        bool tombstone = false;
        std::optional<Lineage> lineage; // none in saves of older builds
    };

    // `account`: the server and account part of the account identity.
    RecordSealer(Keyring keyring, QString account);

    [[nodiscard]] const Keyring &keyring() const { return m_keyring; }
    [[nodiscard]] const QString &account() const { return m_account; }

    [[nodiscard]] QByteArray zoneID(const QString &zone) const;
    [[nodiscard]] QByteArray recordID(const SyncRecordID &id) const;
    // The name of the channel the zone's notices go to: "norvane_" and 32 hex digits of an HMAC
    // under the account's key, which only the account's computers can name.
    [[nodiscard]] QString channel(const QString &zone) const;

    // Asset fields go as the SHA-256 of their file with its size from `assetSizes` (by hash):
    // the caller hashed the files before. `version` is the one after the highest seen of it.
    // `rid`: the record's id when the caller has it already (else it is made here).
    [[nodiscard]] std::expected<Sealed, CloudError> seal(const SyncRecord &record,
        const QHash<QByteArray, qint64> &assetSizes = {},
        qint64 version = 1,
        QByteArray rid = {},
        const std::optional<Lineage> &lineage = std::nullopt) const;
    // The proof that this computer deleted the record: its identity and the version after the
    // last one seen, sealed like a record.
    [[nodiscard]] std::expected<Sealed, CloudError> sealTombstone(
        const SyncRecordID &id, const QString &type, qint64 version) const;
    // Where an opened record keeps the size an asset field stated until the engine downloaded
    // the file (a key no record field has), and that size.
    [[nodiscard]] static QString assetSizeField(const QString &key);
    // The size an opened record's asset field stated.
    [[nodiscard]] static qint64 assetSize(const SyncRecord &record, const QString &key);
    // The record with its system fields from the row; 101 when it does not open (altered, for
    // another record id, a newer format, a tombstone), 102 when its epoch's key is not on this
    // computer.
    [[nodiscard]] std::expected<SyncRecord, CloudError> open(const QString &zone,
        const CloudDatabase::SealedRow &row) const;
    // The same, with the version and digest sealed with it; also a tombstone's proof.
    [[nodiscard]] std::expected<Opened, CloudError> openSealed(
        const QString &zone, const QByteArray &rid, const QByteArray &payload) const;
    // Whether the payload names a format newer than this build's: nothing is wrong with it.
    [[nodiscard]] static bool isNewerFormat(const QByteArray &payload);

    // Files.
    [[nodiscard]] QByteArray assetID(const QByteArray &sha256) const;
    [[nodiscard]] static int chunkCount(qint64 size);
    // The bytes chunk `index` of a file of `size` takes on the server, sealed.
    [[nodiscard]] static qint64 sealedChunkSize(qint64 size, int index);
    // The bytes a whole file of `size` takes there.
    [[nodiscard]] static qint64 sealedFileSize(qint64 size);
    [[nodiscard]] QByteArray sealChunk(const QByteArray &sha256, int index, int chunks, const QByteArray &plain) const;
    [[nodiscard]] std::optional<QByteArray> openChunk(
        const QByteArray &sha256, int index, int chunks, const QByteArray &sealed) const;

private:
    [[nodiscard]] QByteArray aad(const QString &zone, const QByteArray &rid, int format) const;
    // `plain`: the head's room, the JSON of `length` bytes, and what follows it.
    [[nodiscard]] std::expected<Sealed, CloudError> sealPlain(
        const SyncRecordID &id, QByteArray plain, qsizetype length, qint64 version, QByteArray rid = {}) const;

    Keyring m_keyring;
    QString m_account;
};
