#pragma once

#include "Core/sync/cloud/CloudError.h"

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QObject>
#include <QString>

#include <QCoro/QCoroTask>

#include <expected>
#include <optional>

// What the sync engine needs of the server, over sealed rows: ids, sequences, times and sealed
// bytes, never plaintext. Implemented over libpq (platform/syncpg); tests make theirs against
// the real test server. Main thread only.
class CloudDatabase : public QObject
{
    Q_OBJECT

public:
    template <typename T> using Result = QCoro::Task<std::expected<T, CloudError>>;

    struct AccountStatus {
        int status = 0; // 0 unknown, 1 available, 2 restricted, 3 no account, 4 temporarily unavailable
        QString identity; // "server/account/keyring epoch"

        friend bool operator==(const AccountStatus &, const AccountStatus &) = default;
    };

    struct Zone {
        QByteArray zone;
        qint64 seq = 0;
    };

    // The room the account has left on the server. `known` is false when the server cannot tell
    // (a schema from before it could); `free` is none when the server sets no limit.
    struct Room {
        bool known = false;
        std::optional<qint64> free;

        friend bool operator==(const Room &, const Room &) = default;
    };

    // No sealed record or proof is larger: a row whose bytes are is left on the server, and only
    // its size comes.
    static constexpr qint64 maxRecordBytes = 32LL * 1024 * 1024;

    // A record as the server keeps it; a tombstone has no payload, and the sealed proof of its
    // deletion when the computer that deleted it wrote one.
    struct SealedRow {
        QByteArray rid;
        qint64 seq = 0; // the change tag
        QDateTime created;
        QDateTime modified;
        QString modifiedBy;
        std::optional<QByteArray> payload;
        std::optional<QByteArray> proof;
        // The size of a payload or proof over maxRecordBytes, which did not come; 0 for none.
        qint64 oversize = 0;

        friend bool operator==(const SealedRow &, const SealedRow &) = default;
    };

    struct ZonePage {
        QList<SealedRow> rows;
        qint64 zoneSeq = 0; // the zone's last change when the page was read
    };

    struct Save {
        QByteArray rid;
        qint64 tag = 0; // 0: this computer holds no tag
        QByteArray op; // 16 bytes: recognises a retry whose first attempt committed
        QByteArray payload;
    };
    struct Delete {
        QByteArray rid;
        qint64 tag = 0;
        QByteArray op;
        QByteArray proof; // the sealed tombstone
    };
    // One per item, saves first: code 0 and the new seq, or the item's error; for 14 the
    // server's row.
    struct ItemResult {
        QByteArray rid;
        int code = 0;
        std::optional<SealedRow> serverRow;
        qint64 seq = 0;
    };

    struct DatabaseChange {
        qint64 seq = 0;
        QByteArray zone;
        QString kind; // "save", "delete" or "purge"

        friend bool operator==(const DatabaseChange &, const DatabaseChange &) = default;
    };

    // The root key wrapped under the passphrase, one per epoch; append-only.
    struct WrappedKey {
        int epoch = 0;
        QByteArray wrapped;
        QByteArray params; // salt and scrypt parameters as the writer put them

        friend bool operator==(const WrappedKey &, const WrappedKey &) = default;
    };

    struct AssetChunk {
        QByteArray data;
    };

    struct Subscription {
        QString id;
        QByteArray zone;
        QString channel; // where its notices go; empty when an older build made it

        friend bool operator==(const Subscription &, const Subscription &) = default;
    };

    using QObject::QObject;
    ~CloudDatabase() override = default;

    virtual Result<AccountStatus> accountStatus() = 0;
    virtual Result<Room> room() = 0;
    virtual Result<QList<Zone>> listZones() = 0;
    virtual Result<void> saveZone(QByteArray zone) = 0;
    virtual Result<void> deleteZone(QByteArray zone) = 0;
    virtual Result<ZonePage> zoneChanges(QByteArray zone, qint64 token, int limit) = 0;
    virtual Result<std::optional<SealedRow>> fetchRow(QByteArray zone, QByteArray rid) = 0;
    virtual Result<QList<ItemResult>> modify(QByteArray zone, QList<Save> saves, QList<Delete> deletes) = 0;
    virtual Result<QList<DatabaseChange>> databaseChanges(qint64 token) = 0;

    // Assets, content-addressed and sent in chunks: those of the ids the server lacks whole,
    // the chunks it holds of one (a resumed upload sends only the others), one chunk, the
    // check that all are there (17 otherwise), and one chunk back.
    virtual Result<QList<QByteArray>> assetsMissing(QList<QByteArray> ids) = 0;
    virtual Result<QList<int>> assetChunksPresent(QByteArray id) = 0;
    virtual Result<void> putAssetChunk(QByteArray id, qint64 size, int chunks, int index, QByteArray data) = 0;
    virtual Result<void> completeAsset(QByteArray id) = 0;
    virtual Result<AssetChunk> readAssetChunk(QByteArray id, int index) = 0;

    virtual Result<QList<Subscription>> subscriptions() = 0;
    virtual Result<void> saveSubscription(QString id, QByteArray zone, QString channel) = 0;
    virtual Result<QList<WrappedKey>> keyring() = 0;
    // False when the epoch was taken first by another computer.
    virtual Result<bool> addKey(WrappedKey key) = 0;

    // The listening connection on the zone's channel, which reports other computers' saves as
    // they happen and comes back by itself after a loss. A layer without one reports nothing.
    // NOLINTNEXTLINE(performance-unnecessary-value-param): the layers that listen keep both.
    virtual void startListening(QByteArray zone, QString channel)
    {
        Q_UNUSED(zone)
        Q_UNUSED(channel)
    }
    virtual void stopListening() { }

Q_SIGNALS:
    // A change saved by another computer (this computer's own saves are not reported): the
    // zone's change counter after it.
    void zoneChanged(const QByteArray &zone, qint64 seq, const QString &device);
    // The listening connection is in place, the first time or again after a loss (notices sent
    // while it was down are lost).
    void listening();
    // One attempt to listen failed; it is tried again later.
    void listeningFailed(const QString &reason);
};
