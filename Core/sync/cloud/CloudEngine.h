#pragma once

#include "Core/sync/cloud/CloudDatabase.h"
#include "Core/sync/cloud/CloudError.h"
#include "Core/sync/cloud/CloudState.h"
#include "Core/sync/cloud/RecordSealer.h"
#include "Core/sync/cloud/RecordVersions.h"
#include "Core/sync/records/SyncRecord.h"

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QTemporaryDir>

#include <QCoro/QCoroTask>

#include <expected>
#include <functional>
#include <memory>
#include <optional>
#include <utility>

class CloudEngine;

// Which pending changes a send covers, or which zones a fetch reads: all, some zones, or some
// record ids.
struct CloudScope {
    enum class Kind { all, zones, recordIDs };
    Kind kind = Kind::all;
    QSet<QString> zones;
    QList<SyncRecordID> recordIDs;

    [[nodiscard]] static CloudScope all() { return {}; }
    [[nodiscard]] static CloudScope ofZones(QSet<QString> zones) { return {Kind::zones, std::move(zones), {}}; }
    [[nodiscard]] static CloudScope ofRecords(QList<SyncRecordID> ids) { return {Kind::recordIDs, {}, std::move(ids)}; }
    [[nodiscard]] bool contains(const PendingRecordZoneChange &change) const;
    [[nodiscard]] bool containsZone(const QString &zone) const;
};

struct FetchChangesOptions {
    CloudScope scope;
};
struct SendChangesOptions {
    CloudScope scope;
};
struct SendChangesContext {
    SendChangesOptions options;
};

// The records to save and delete in one request, made by `CloudEngine::makeBatch`.
struct RecordZoneChangeBatch {
    QList<SyncRecord> recordsToSave;
    QList<SyncRecordID> recordIDsToDelete;

    [[nodiscard]] bool isEmpty() const { return recordsToSave.isEmpty() && recordIDsToDelete.isEmpty(); }
};

// One record fetched by its id, its files downloaded and verified into a folder that lives as
// long as this answer (appliers copy them out).
struct FetchedRecord {
    SyncRecord record;
    std::shared_ptr<QTemporaryDir> downloads;
};

// A row the engine did not take as it came: told to the delegate, never applied.
struct RefusedRecord {
    enum class Reason {
        rollback, // sealed with a version older than one seen here, or another content under one
        unprovenDeletion, // a tombstone without a proof sealed by the account, or an older one
        damaged, // a row that does not open with the account's keys
    };
    SyncRecordID id;
    QString type; // as last seen here; empty when never seen
    Reason reason = Reason::damaged;
    qint64 serverTag = 0; // the row's change tag on the server
    qint64 version = 0; // sealed in the row (0 for older builds' rows, and for rows that do not open)
    qint64 seenVersion = 0; // the highest seen here
};

struct FailedRecordSave {
    SyncRecord record;
    CloudError error;
};
struct FailedRecordDelete {
    SyncRecordID id;
    CloudError error;
};

// One event of the engine, delivered to the delegate one at a time.
struct CloudEvent {
    enum class Kind {
        StateUpdate,
        AccountChange,
        FetchedDatabaseChanges,
        FetchedRecordZoneChanges,
        SentDatabaseChanges,
        SentRecordZoneChanges,
        WillFetchChanges,
        WillFetchRecordZoneChanges,
        DidFetchRecordZoneChanges,
        DidFetchChanges,
        WillSendChanges,
        DidSendChanges,
    };
    enum class AccountChangeType { signIn, signOut, switchAccounts };

    Kind kind = Kind::StateUpdate;
    // StateUpdate
    QByteArray stateSerialization;
    CloudState::Changes stateChanges; // with rowsApart
    // AccountChange
    AccountChangeType accountChange = AccountChangeType::signIn;
    QString previousAccount;
    QString currentAccount;
    // FetchedDatabaseChanges: zones made or brought back, and zones deleted or purged.
    QStringList modifiedZones;
    QStringList deletedZones;
    QStringList purgedZones;
    // Zones this computer had that the server lost without a word in its feed: gone from its
    // list (a row removed, a zone renamed, a database restored from before it), or gone back
    // to an earlier change than this computer fetched. Their tokens start over.
    QStringList lostZones;
    // FetchedRecordZoneChanges
    QList<SyncRecord> modifications;
    QList<SyncRecordID> deletions;
    QList<QString> deletionTypes; // the record type of each deletion, as last seen here
    int unreadable = 0; // records that did not open and were left alone
    // FetchedRecordZoneChanges and SentRecordZoneChanges: rows refused rather than delivered (for
    // a refused save, its server copy)
    QList<RefusedRecord> refused;
    // SentDatabaseChanges
    QStringList savedZones;
    QStringList failedZones;
    // SentRecordZoneChanges
    QList<SyncRecord> savedRecords;
    QList<FailedRecordSave> failedRecordSaves;
    QList<SyncRecordID> deletedRecordIDs;
    QList<FailedRecordDelete> failedRecordDeletes;
    // Will/DidFetchRecordZoneChanges; the error also of SentDatabaseChanges' failed zones
    QString zone;
    std::optional<CloudError> error;

    [[nodiscard]] QString describe() const;
};

// What the diagnostics read of the server, writing nothing: the zones, the live records of the
// zone counted by type (those that do not open apart), and the type and parent of some records.
struct CloudProbe {
    struct Count {
        int pages = 0;
        int total = 0;
        int unreadable = 0;
        QMap<QString, int> byType;
    };
    struct Found {
        QString type;
        std::optional<QString> parent;
    };

    std::expected<QStringList, CloudError> zones; // ours by name, any other by the start of its id
    std::expected<Count, CloudError> records;
    QList<std::pair<QString, std::expected<Found, CloudError>>> lookups; // in the order asked
};

// What the engine asks of its owner.
class CloudEngineDelegate
{
public:
    virtual ~CloudEngineDelegate() = default;
    // An error ends the operation that delivered the event with it; for fetched records the
    // zone's token then stays where it was, so the page comes again.
    virtual QCoro::Task<std::expected<void, CloudError>> handleEvent(const CloudEvent &event, CloudEngine &engine) = 0;
    virtual QCoro::Task<std::optional<RecordZoneChangeBatch>>
    nextRecordZoneChangeBatch(const SendChangesContext &context, CloudEngine &engine) = 0;
    // Whether this computer already holds this version of the record: the server's change
    // counter is the one it last saw confirmed or applied here. A fetched row so held is the echo
    // of this computer's own save, unchanged since, and is neither opened nor delivered.
    virtual bool holdsVersion(const SyncRecordID &id, qint64 seq)
    {
        Q_UNUSED(id)
        Q_UNUSED(seq)
        return false;
    }
};

// The sync engine over the backend: its state with the pending changes, fetching and sending
// with scopes, batches, sealing, and the transfer of files. Nothing runs by itself
// (automaticallySync is off): passes ask for fetches and sends. Held by a shared pointer;
// a running operation keeps the engine alive, and `invalidate()` ends it with code 20 and no
// further event. Main thread only.
class CloudEngine : public std::enable_shared_from_this<CloudEngine>
{
public:
    // A record to save as the delegate builds it, or none when its item no longer exists.
    using RecordProvider = std::function<QCoro::Task<std::optional<SyncRecord>>(const SyncRecordID &)>;

    struct Configuration {
        CloudDatabase *database = nullptr;
        std::optional<QByteArray> stateSerialization;
        // A state read already; over the serialization.
        std::optional<CloudState> state;
        // The owner keeps the per-record part of the state itself: a state update then carries
        // the small serialization and the rows changed since the last one.
        bool rowsApart = false;
        CloudEngineDelegate *delegate = nullptr;
        bool automaticallySync = false;
        Keyring keyring;
        // The versions seen of each record; the engine keeps its own in memory when none.
        RecordVersions *versions = nullptr;
        // This build's limits of one request; tests lower them.
        int maxBatchRecords = 200;
        qint64 maxBatchBytes = 32LL * 1024 * 1024;
        int pageSize = 200;
    };

    [[nodiscard]] static std::shared_ptr<CloudEngine> make(Configuration configuration);
    ~CloudEngine();
    CloudEngine(const CloudEngine &) = delete;
    CloudEngine &operator=(const CloudEngine &) = delete;

    [[nodiscard]] CloudState &state() { return m_state; }
    [[nodiscard]] const CloudState &state() const { return m_state; }

    QCoro::Task<std::expected<void, CloudError>> fetchChanges(FetchChangesOptions options = {});
    QCoro::Task<std::expected<void, CloudError>> sendChanges(SendChangesOptions options = {});
    // The server's live copy of one record, opened, with its files; 11 when the server holds
    // none (never saved, or deleted), 101 when it does not open. Delivers no event.
    QCoro::Task<std::expected<FetchedRecord, CloudError>> fetchRecord(SyncRecordID id);

    // The batch builder: from these pending changes in their order, deletions as they are and
    // saves through the provider, until 200 items or 32 MiB of sealed records; a save whose
    // record is gone is left out (the provider removes it from the queue). None when empty.
    QCoro::Task<std::optional<RecordZoneChangeBatch>> makeBatch(QList<PendingRecordZoneChange> pending,
        RecordProvider provider);

    // The diagnostics, with no engine made: read-only over the database for an account identity
    // ("server/account/epoch") and its keys, `pageSize` rows a page.
    [[nodiscard]] static QCoro::Task<CloudProbe> probe(
        CloudDatabase *database, Keyring keyring, QString account, QStringList recordNames, int pageSize = 200);
    // The zone reset: deletes the zone on the server with everything in it.
    [[nodiscard]] static QCoro::Task<std::expected<void, CloudError>> deleteZone(
        CloudDatabase *database, Keyring keyring, QString account, QString zone);

    // Every running operation ends with code 20; no event comes after this call.
    void invalidate();
    [[nodiscard]] bool isInvalidated() const { return m_invalidated; }

    // The last account status seen, for the start's log.
    [[nodiscard]] QString account() const { return m_state.account(); }
    // The id the server knows a zone by (notices and subscriptions name it so).
    [[nodiscard]] QByteArray zoneID(const QString &zone) const { return sealer().zoneID(zone); }
    // The channel of the zone's notices, named from the account's key.
    [[nodiscard]] QString channel(const QString &zone) const { return sealer().channel(zone); }
    // The change token this computer holds for a zone: notices of changes up to it were fetched.
    [[nodiscard]] qint64 zoneToken(const QString &zone) const { return m_state.zoneToken(zone); }

private:
    explicit CloudEngine(Configuration configuration);

    struct Prepared {
        QList<CloudDatabase::Save> saves;
        QList<CloudDatabase::Delete> deletes;
        QList<SyncRecord> saveRecords;
        QList<RecordVersions::Seen> saveVersions; // what each save was sealed with
        QList<SyncRecordID> deleteIDs;
        QList<RecordVersions::Seen> deleteVersions;
        QList<FailedRecordSave> failedSaves;
    };
    // A row opened with its version and system fields, or why not.
    [[nodiscard]] std::expected<RecordSealer::Opened, CloudError> openRow(
        const RecordSealer &seal, const QString &zone, const CloudDatabase::SealedRow &row) const;
    // Whether the version sealed in an opened row may be taken: not older than one seen here,
    // nor another content under a version seen. Takes it when so, and marks its record when it
    // was built on an older version than one taken here.
    bool admit(const QByteArray &rid, RecordSealer::Opened &opened);
    // What a save of the record is sealed on top of: the versions, and the texts its builder
    // merged against.
    [[nodiscard]] RecordSealer::Lineage lineage(const QByteArray &rid, const SyncRecord &record) const;

    QCoro::Task<std::expected<void, CloudError>> checkAccount();
    QCoro::Task<std::expected<void, CloudError>> deliver(CloudEvent event);
    QCoro::Task<std::expected<void, CloudError>> flushState();
    QCoro::Task<std::expected<void, CloudError>> fetchZone(const QString &zone);
    // Tells the delegate of zones the server lost, whose tokens start over.
    QCoro::Task<std::expected<void, CloudError>> tellLost(QStringList zones);
    QCoro::Task<std::expected<void, CloudError>> sendDatabaseChanges();
    // One request's answers, taken in once the next request is on its way.
    struct Answered {
        QString zone;
        Prepared prepared;
        QList<CloudDatabase::ItemResult> results;
    };
    // Sends one batch and fills its event, which the caller delivers, with the answers of every
    // request but the last; those are left in `last` for the caller to settle.
    QCoro::Task<std::expected<void, CloudError>> sendBatch(const RecordZoneChangeBatch &batch,
        QMap<QString, int> &failed,
        CloudEvent &event,
        std::optional<Answered> &last);
    // Takes one request's answers into the queue, the versions and the batch's event.
    void settle(const Answered &answered, const RecordSealer &seal, QMap<QString, int> &failed, CloudEvent &event);
    // Hashes and uploads what is missing of one file; 17 when it is not the file the record named.
    QCoro::Task<std::expected<std::pair<QByteArray, qint64>, CloudError>> uploadAsset(const SyncAsset &asset);
    // Every file of an opened record downloaded into `folder`, as far as it goes.
    QCoro::Task<> downloadFiles(SyncRecord &record, QString folder);
    // A sent batch's event, with the files of the server's copies it carries.
    QCoro::Task<std::expected<void, CloudError>> deliverSent(CloudEvent event);
    // The verified file of a fetched asset in `folder`, or an asset without a file.
    QCoro::Task<SyncAsset> downloadAsset(const SyncAsset &asset, qint64 size, const QString &folder);
    [[nodiscard]] std::optional<CloudError> stopped() const;
    [[nodiscard]] RecordSealer sealer() const;
    [[nodiscard]] QString zoneFor(const QByteArray &zoneID) const;

    QPointer<CloudDatabase> m_database;
    CloudEngineDelegate *m_delegate = nullptr;
    Keyring m_keyring;
    CloudState m_state;
    int m_maxBatchRecords;
    qint64 m_maxBatchBytes;
    int m_pageSize;
    bool m_invalidated = false;
    bool m_stateDirty = false;
    bool m_flushScheduled = false;
    bool m_accountChecked = false;
    int m_delivering = 0;
    // Within one send: the changes already tried, so that a failed item is not sent again
    // until the next send.
    QSet<QString> m_attempted;
    // A save as the batch made last sealed it, by record key: the payload (empty when it did not
    // seal: then the digest holds the error's code), its digest, version and record id.
    struct SealedSave {
        QByteArray payload;
        QByteArray digest;
        qint64 version = 0;
        QByteArray rid;
        // The fields that carry a file, found as it was made.
        std::optional<QStringList> files;
    };
    QHash<QString, SealedSave> m_sealedInBatch;
    QHash<QByteArray, qint64> m_assetSizes;
    std::unique_ptr<RecordVersions> m_ownVersions;
    RecordVersions *m_versions = nullptr;
    bool m_rowsApart = false;
};
