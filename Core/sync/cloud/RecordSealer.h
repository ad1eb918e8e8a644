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
// record id bound in as additional data, its JSON padded to a multiple of 256 bytes. Ids on the
// server are HMACs of the zone and name, so the server never sees a name. Files are sealed in
// chunks under a key derived from their SHA-256, the chunk index as nonce.
class RecordSealer
{
public:
    static constexpr int formatVersion = 1;
    static constexpr qint64 assetChunkSize = 4 * 1024 * 1024;

    struct Sealed {
        QByteArray rid;
        QByteArray payload;
        QByteArray digest; // SHA-256 of the plaintext: the same content sealed twice has one digest
    };

    // `account`: the server and account part of the account identity.
    RecordSealer(Keyring keyring, QString account);

    [[nodiscard]] const Keyring &keyring() const { return m_keyring; }
    [[nodiscard]] const QString &account() const { return m_account; }

    [[nodiscard]] QByteArray zoneID(const QString &zone) const;
    [[nodiscard]] QByteArray recordID(const SyncRecordID &id) const;

    // Asset fields go as the SHA-256 of their file with its size from `assetSizes` (by hash):
    // the caller hashed the files before.
    [[nodiscard]] std::expected<Sealed, CloudError> seal(const SyncRecord &record,
        const QHash<QByteArray, qint64> &assetSizes = {}) const;
    // Where an opened record keeps the size an asset field stated until the engine downloaded
    // the file (a key no record field has), and that size.
    [[nodiscard]] static QString assetSizeField(const QString &key);
    // The size an opened record's asset field stated.
    [[nodiscard]] static qint64 assetSize(const SyncRecord &record, const QString &key);
    // The record with its system fields from the row; 101 when it does not open (altered, for
    // another record id, a newer format), 102 when its epoch's key is not on this computer.
    [[nodiscard]] std::expected<SyncRecord, CloudError> open(const QString &zone,
        const CloudDatabase::SealedRow &row) const;

    // Files.
    [[nodiscard]] QByteArray assetID(const QByteArray &sha256) const;
    [[nodiscard]] static int chunkCount(qint64 size);
    [[nodiscard]] QByteArray sealChunk(const QByteArray &sha256, int index, int chunks, const QByteArray &plain) const;
    [[nodiscard]] std::optional<QByteArray> openChunk(
        const QByteArray &sha256, int index, int chunks, const QByteArray &sealed) const;

private:
    [[nodiscard]] QByteArray aad(const QString &zone, const QByteArray &rid) const;

    Keyring m_keyring;
    QString m_account;
};
