#pragma once

#include "Core/sync/records/SyncRecord.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QSet>
#include <QString>

#include <functional>
#include <optional>

// A record to save or delete on the server.
struct PendingRecordZoneChange {
    enum class Kind { saveRecord, deleteRecord };
    Kind kind = Kind::saveRecord;
    SyncRecordID id;

    [[nodiscard]] static PendingRecordZoneChange save(const SyncRecordID &id) { return {Kind::saveRecord, id}; }
    [[nodiscard]] static PendingRecordZoneChange remove(const SyncRecordID &id) { return {Kind::deleteRecord, id}; }
    friend bool operator==(const PendingRecordZoneChange &, const PendingRecordZoneChange &) = default;
};

// A zone to make or delete on the server.
struct PendingDatabaseChange {
    enum class Kind { saveZone, deleteZone };
    Kind kind = Kind::saveZone;
    QString zone;

    friend bool operator==(const PendingDatabaseChange &, const PendingDatabaseChange &) = default;
};

// What the engine carries from one launch to the next: the account it last saw, the change
// tokens, the pending changes in queue order, the operation ids of sends not yet confirmed and
// the record names behind the server's ids. Its serialization is the engine's own; the owner
// writes it back as it is handed over. Main thread only.
class CloudState
{
public:
    struct Operation {
        QByteArray op;
        QByteArray digest; // the sealed content the op was first sent with
        qint64 version = 0; // the version it was sealed under: a retry seals the same one
    };
    struct Known {
        QString zone;
        QString name;
        QString type;
    };

    // The per-record part for an owner that keeps it apart from the rest (in a database, written
    // row by row): a queue entry with its place, known records, operations. None: the row goes.
    struct PendingRow {
        qint64 position = 0;
        PendingRecordZoneChange change;
    };
    struct Changes {
        bool all = false; // every row is below: the others go
        QHash<QString, std::optional<PendingRow>> pending;
        QHash<QByteArray, std::optional<Known>> known;
        QHash<QString, std::optional<Operation>> operations;

        [[nodiscard]] bool isEmpty() const
        {
            return !all && pending.isEmpty() && known.isEmpty() && operations.isEmpty();
        }
        // Later changes over earlier ones.
        void merge(Changes later);
    };

    CloudState() = default;
    // None when the bytes do not decode. Reads the whole form, and the small one as long as
    // the rows come with it (none when they do not belong to it).
    [[nodiscard]] static std::optional<CloudState> fromSerialization(const QByteArray &bytes);
    [[nodiscard]] static std::optional<CloudState> fromSerialization(const QByteArray &bytes, const Changes &rows);
    // Whether the bytes are the small form, which needs its rows.
    [[nodiscard]] static bool isSmallSerialization(const QByteArray &bytes);
    // The whole state in one text.
    [[nodiscard]] QByteArray serialization() const;
    // Without the per-record part: account, tokens and zone changes.
    [[nodiscard]] QByteArray smallSerialization() const;
    // The rows changed since the last call, and every row.
    [[nodiscard]] Changes takeChanges();
    // Room for `records` more records known and operations, as a first sync confirms them.
    void reserveFor(qsizetype records);
    [[nodiscard]] Changes allRows() const;

    // Adding a change already queued keeps one entry at its place; a save cancels a queued
    // deletion of the same record and the reverse: the latest intent wins.
    void add(const QList<PendingRecordZoneChange> &changes);
    void remove(const QList<PendingRecordZoneChange> &changes);
    [[nodiscard]] const QList<PendingRecordZoneChange> &pendingRecordZoneChanges() const { return m_pending; }
    void add(const QList<PendingDatabaseChange> &changes);
    void remove(const QList<PendingDatabaseChange> &changes);
    [[nodiscard]] const QList<PendingDatabaseChange> &pendingDatabaseChanges() const { return m_pendingDatabase; }

    // Engine-side bookkeeping.
    [[nodiscard]] const QString &account() const { return m_account; }
    void setAccount(const QString &account);
    [[nodiscard]] qint64 databaseToken() const { return m_databaseToken; }
    void setDatabaseToken(qint64 token);
    [[nodiscard]] qint64 zoneToken(const QString &zone) const { return m_zoneTokens.value(zone); }
    void setZoneToken(const QString &zone, qint64 token);
    // Whether this computer had the zone on the server: it fetched from it, or saved into it.
    [[nodiscard]] bool hadZone(const QString &zone) const;
    // The zone is gone from the server: its token and the names of its records go.
    void forgetZone(const QString &zone);
    [[nodiscard]] std::optional<Operation> operation(const QString &key) const;
    void setOperation(const QString &key, const Operation &operation);
    [[nodiscard]] std::optional<Known> known(const QByteArray &rid) const;
    void setKnown(const QByteArray &rid, const Known &known);
    void forget(const QByteArray &rid);
    // A new account: tokens, operations and names go; pending changes stay.
    void resetForAccount(const QString &account);

    [[nodiscard]] static QString key(const PendingRecordZoneChange &change);

    // The owner keeps the per-record part apart and reads it as rows: the whole serialization is
    // then rare, and the known records' texts are made only when it is asked for.
    void setRowsApart(bool apart);

    // Called after every change (the engine coalesces them into one state update).
    void setOnChange(std::function<void()> onChange) { m_onChange = std::move(onChange); }

private:
    // The serializations' common parts: version, account and tokens; the zone changes queued.
    void appendHead(QByteArray &out, int version) const;
    void appendPendingDatabase(QByteArray &out) const;
    [[nodiscard]] static std::optional<CloudState> parse(const QByteArray &bytes, const Changes *rows);
    void changed();
    void reindex();
    void pendingChanged(const QString &changeKey, const std::optional<PendingRow> &row);
    void operationChanged(const QString &changeKey, const std::optional<Operation> &operation);
    void knownChanged(const QByteArray &rid, const std::optional<Known> &known);
    void allChanged();
    [[nodiscard]] static QByteArray knownText(const QByteArray &rid, const Known &known);
    [[nodiscard]] bool isPending(const PendingRecordZoneChange &change) const;

    QString m_account;
    qint64 m_databaseToken = 0;
    QHash<QString, qint64> m_zoneTokens;
    QList<PendingRecordZoneChange> m_pending;
    // The kind of the pending change of each record and its place (for the rows; places only
    // grow), by key: the queue holds one per record, and a queue of tens of thousands is looked
    // up without a walk.
    struct Queued {
        PendingRecordZoneChange::Kind kind = PendingRecordZoneChange::Kind::saveRecord;
        qint64 position = 0;
    };
    QHash<QString, Queued> m_queued;
    QList<PendingDatabaseChange> m_pendingDatabase;
    QHash<QString, Operation> m_operations;
    QHash<QByteArray, Known> m_known;
    // Each known record as the serialization writes it, made once: the state is written after
    // every batch and names every record of the zone.
    QHash<QByteArray, QByteArray> m_knownText;
    // All of them joined, as the serialization writes them: a first sync only adds to it, batch
    // by batch; made again from the entries after anything else.
    mutable QByteArray m_knownJoined;
    mutable bool m_knownJoinedValid = false;
    bool m_rowsApart = false;
    std::function<void()> m_onChange;
    qint64 m_nextPosition = 1;
    // What changed since takeChanges(), as the rows will read: taken as they are, not looked up
    // again.
    QHash<QString, std::optional<PendingRow>> m_dirtyPending;
    QHash<QString, std::optional<Operation>> m_dirtyOperations;
    QHash<QByteArray, std::optional<Known>> m_dirtyKnown;
    bool m_dirtyAll = false;
};
