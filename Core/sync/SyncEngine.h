#pragma once

#include "Core/audio/speech/TimerSource.h"
#include "Core/sync/cloud/CloudEngine.h"
#include "Core/sync/cloud/CloudError.h"
#include "Core/sync/cloud/Keyring.h"
#include "Core/sync/records/SyncRecord.h"

#include <QDateTime>
#include <QHash>
#include <QMap>
#include <QObject>
#include <QSet>
#include <QString>

#include <QCoro/QCoroTask>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

class Clock;
class CloudDatabase;
class Defaults;
class MeetingStore;
class SyncConflicts;
class SyncRecords;

// The one object that keeps the storage root in step with the sync server: the engine for the
// zone "NorvaneZone", the state file that carries it across launches, the passes and the state
// the windows show. Sync is off until the user switches it on. Main thread only.
class SyncEngine : public QObject, public CloudEngineDelegate
{
    Q_OBJECT
    Q_PROPERTY(Status status READ status NOTIFY statusChanged)
    Q_PROPERTY(QString failureMessage READ failureMessage NOTIFY statusChanged)
    Q_PROPERTY(QString help READ help NOTIFY statusChanged)
    Q_PROPERTY(bool isStarting READ isStarting NOTIFY isStartingChanged)
    Q_PROPERTY(QDateTime lastSyncedAt READ lastSyncedAt NOTIFY lastSyncedAtChanged)
    Q_PROPERTY(int pendingCount READ pendingCount NOTIFY pendingCountChanged)
    Q_PROPERTY(QString serviceName READ serviceName NOTIFY serviceNameChanged)
    Q_PROPERTY(bool quotaBlocksAll READ quotaBlocksAll NOTIFY quotaChanged)
    Q_PROPERTY(QString quotaNotice READ quotaNotice NOTIFY quotaChanged)

public:
    enum class Status { off, idle, syncing, failed };
    Q_ENUM(Status)

    // The record to send for an id, built from the local files; none when the item no longer
    // exists.
    using RecordBuilder = std::function<std::optional<SyncRecord>(const SyncRecordID &)>;
    // What applying one arrived record did. `refused`: the record was left unused on purpose
    // (its base is not remembered); `writeFailed`: a local write did not land, so the record
    // must come again (its cached system fields are put back and it joins the re-fetch list).
    enum class Applied { applied, refused, writeFailed };
    using BusyProvider = std::function<bool()>;
    using KeyringProvider = std::function<std::optional<Keyring>()>;

    static SyncEngine &shared();

    // An engine over these stores; `timers` drives the deferral while busy (Qt's timers when
    // none). The backend comes later through `setBackend`.
    SyncEngine(Defaults &defaults, Clock &clock, TimerSource *timers = nullptr, QObject *parent = nullptr);
    ~SyncEngine() override;

    // The database layer and where the root key comes from (the secret store); handed in by
    // the composition root. Without them the build cannot sync.
    void setBackend(CloudDatabase *database, KeyringProvider keyring);
    // The store whose library is synchronised: the scan reads it, the appliers write under its
    // root and reload it, and outgoing records are built from it. None: nothing is scanned or
    // applied (a host that only moves records).
    void setStore(MeetingStore *store);
    [[nodiscard]] MeetingStore *store() const { return m_store; }
    // The builders and confirmations of records over the store; none without a store.
    [[nodiscard]] SyncRecords *records() const { return m_records.get(); }
    // Tests: a builder of records instead of the store's.
    void setRecordBuilder(RecordBuilder builder) { m_recordBuilder = std::move(builder); }
    static void setBusyProvider(BusyProvider provider);
    [[nodiscard]] static bool isBusy();

    // Whether this build can sync at all: a database layer was handed in.
    [[nodiscard]] static bool isAvailable();
    [[nodiscard]] bool hasBackend() const { return m_database != nullptr; }
    // Any build not configured as Release: it syncs only a storage root that holds
    // ".norvane-prova-sync".
    [[nodiscard]] static bool isDevelopmentBuildSignature();

    // The user's sync switch ("syncEnabled"; absent counts as off).
    [[nodiscard]] static bool isEnabledByUser(const Defaults &defaults);
    [[nodiscard]] static bool isEnabledByUser();
    // The user's audio-sync switch ("syncAudio"; absent counts as off).
    [[nodiscard]] static bool syncsAudio(const Defaults &defaults);
    [[nodiscard]] static bool syncsAudio();
    // One line behind "[sync] ", to the log and to standard output. Never fails.
    static void log(const QString &line);

    // The ticked to-dos of a note for log lines: each "- [x] " line (any case, indented or not)
    // cut to 24 characters, joined by " · "; "∅" when there is none.
    [[nodiscard]] static QString checkedSummary(const QString &text);
    // The folder of a meeting id in the storage root, else in "_Cestino", else in "_Taccuino".
    // None for an id that may not become a path.
    [[nodiscard]] static std::optional<QString> existingDir(const QString &meetingID);
    // Whether the folder's "meta.json" holds "taccuino": true (a notebook entry).
    [[nodiscard]] static bool isTaccuino(const QString &folder);

    // The start sequence; overlapping calls join into one start.
    QCoro::Task<> start();
    // One sync pass.
    QCoro::Task<> syncNow();
    QCoro::Task<> setEnabled(bool enabled);
    QCoro::Task<> resyncFromScratch();

    // --- Outbound: the scan of local changes and the root marker (SyncScan.cpp) ---
    QCoro::Task<> scanLocalChanges();
    // Whether the meeting's synchronised content differs from its merge bases; memoised on the
    // sizes and times of its files.
    [[nodiscard]] bool localDiffers(const QString &id, const QString &folder);
    [[nodiscard]] bool localDiffersOnDisk(const QString &id, const QString &folder) const;
    // The same bytes (SHA-256 over both whole files, read without following links).
    [[nodiscard]] static bool sameContent(const QString &a, const QString &b);
    // ".norvane-root" in the storage root, holding the uuid remembered as "syncRootID".
    [[nodiscard]] static QString rootMarkerPath();
    // Whether the storage root is the one this computer synchronised: its marker holds the
    // remembered uuid.
    [[nodiscard]] bool rootMatches() const;
    // A new uuid into the marker and "syncRootID" (first start on an empty cache, starting over).
    void writeRootMarker();
    // Whether the last scan found a root that is not the one synchronised here: its deletions
    // stayed back and the status says so until a scan finds the right root.
    [[nodiscard]] bool rootMismatch() const { return m_rootMismatch; }
    [[nodiscard]] static QString rootMismatchText();

    // --- Inbound: batches, meetings, moves and deletions (SyncApply*.cpp) ---
    void applyBatch(const QList<SyncRecord> &modifications, const QStringList &deletions);
    [[nodiscard]] static int rank(const QString &type);
    // The one entry for an arriving record: caches its system fields, then its type's applier.
    void apply(const SyncRecord &record);
    Applied applyMeeting(const SyncRecord &record);
    void applyDeletion(const QString &recordName);
    // Copies a downloaded file over `to` through ".<uuid>.part" and a rename; `to` must be a
    // regular file or absent. True when `to` now holds the copy.
    [[nodiscard]] bool writeAtomically(const QString &from, const QString &to, const QString &what);
    // "syncRecordsToRetry": records whose applying failed, fetched again by the next pass.
    [[nodiscard]] QStringList recordsToRetry() const;
    void addRecordToRetry(const QString &recordName);
    void removeRecordToRetry(const QString &recordName);

    // --- People, projects, the project order, settings and the triggers (SyncApplyMeta.cpp,
    // SyncTriggers.cpp) ---
    Applied applyPerson(const SyncRecord &record);
    Applied applyProject(const SyncRecord &record);
    // Whether the batch carried a complete project order.
    bool applyProjectOrder();
    Applied applySettings(const SyncRecord &record);
    void startWatching();
    void stopWatching();

    // --- Attachments, audio, retried downloads, diagnostics (SyncAttachments.cpp, SyncAudio.cpp,
    // SyncDiagnostics.cpp) ---
    Applied applyAttachment(const SyncRecord &record);
    Applied applyAudio(const SyncRecord &record);
    void flushParkedAttachments();
    QCoro::Task<> retryFailedDownloads();
    // Whether it removed queued audio uploads from the engine's state.
    bool dropQueuedAudio();
    void releaseAudio(const QString &meeting);

    // Writes "sync-state.dat" with what the engine handed over.
    void saveState(const QByteArray &serialization);
    [[nodiscard]] static QString stateFilePath();

    [[nodiscard]] Status status() const { return m_status; }
    [[nodiscard]] QString failureMessage() const { return m_failureMessage; }
    [[nodiscard]] QString help() const { return helpText(m_status, m_failureMessage); }
    [[nodiscard]] bool isStarting() const { return m_isStarting; }
    [[nodiscard]] QDateTime lastSyncedAt() const { return m_lastSyncedAt; }
    [[nodiscard]] int pendingCount() const { return m_pendingCount; }
    [[nodiscard]] QString serviceName() const;
    // Tests and previews: the state the engine would publish.
    struct State {
        Status status = Status::off;
        QString failureMessage; // failed: an Italian text for the user
        bool isStarting = false;
        QDateTime lastSyncedAt; // invalid before the first completed pass
        int pendingCount = 0;
    };
    void setStateForTesting(const State &state);
    [[nodiscard]] bool quotaBlocksAll() const { return m_quotaBlocksAll; }
    void setQuotaBlocksAll(bool blocksAll);
    [[nodiscard]] QSet<QString> audioHeld() const;
    // Persists the set as "syncAudioHeld" and tells the views.
    void setAudioHeld(const QSet<QString> &held);
    // None while sync is off.
    [[nodiscard]] QString quotaNotice() const;
    [[nodiscard]] SyncConflicts &conflicts() { return *m_conflicts; }
    // Audio uploads the server refused, and when they were last let through again.
    [[nodiscard]] QSet<QString> &failedAudio() { return m_failedAudio; }
    void setLastAudioRetry(std::chrono::steady_clock::time_point moment) { m_lastAudioRetry = moment; }

    [[nodiscard]] static QString helpText(Status status, const QString &message);
    // The sentence for the user about an error of a pass.
    [[nodiscard]] static QString spiega(const CloudError &error);
    [[nodiscard]] static QString quotaText(bool blocksAll, int held);
    // The "touch" line of a development build: the path as written, or single-quoted when the
    // shell would read something in it.
    [[nodiscard]] static QString touchCommand(const QString &root);

    [[nodiscard]] CloudEngine *engine() const { return m_engine.get(); }

    // CloudEngineDelegate
    QCoro::Task<std::expected<void, CloudError>> handleEvent(const CloudEvent &event, CloudEngine &engine) override;
    QCoro::Task<std::optional<RecordZoneChangeBatch>> nextRecordZoneChangeBatch(const SendChangesContext &context,
        CloudEngine &engine) override;

Q_SIGNALS:
    void statusChanged();
    void isStartingChanged();
    void lastSyncedAtChanged();
    void pendingCountChanged();
    void serviceNameChanged();
    void quotaChanged();
    void startEnded();

private:
    // `again`: the start made once more after a sign-in dropped the engine it made.
    QCoro::Task<> runStart(bool again = false);
    void setStatus(Status status, const QString &message = {});
    void setIsStarting(bool starting);
    void setPendingCount(int count);
    void refreshPendingCount();
    void scheduleDeferredPass();
    void dropEngine();

    Defaults &m_defaults;
    Clock &m_clock;
    TimerSource *m_timers = nullptr;
    std::unique_ptr<TimerSource> m_ownTimers;
    CloudDatabase *m_database = nullptr;
    KeyringProvider m_keyringProvider;
    RecordBuilder m_recordBuilder;
    std::unique_ptr<SyncConflicts> m_conflicts;

    Status m_status = Status::off;
    QString m_failureMessage;
    bool m_isStarting = false;
    QDateTime m_lastSyncedAt;
    int m_pendingCount = 0;
    bool m_quotaBlocksAll = false;

    bool m_startRunning = false;
    bool m_retryQueued = false;
    bool m_syncRunning = false;
    bool m_syncRerunQueued = false;
    QSet<QString> m_failedAttachments;
    QSet<QString> m_failedAudio;
    std::chrono::steady_clock::time_point m_lastAudioRetry;
    std::shared_ptr<CloudEngine> m_engine;
    std::unique_ptr<TimerSource::Pending> m_deferredPass;
    MeetingStore *m_store = nullptr;
    std::unique_ptr<SyncRecords> m_records;

    // Shared by the scan, the events and the appliers.
    struct DiffersMemo {
        QString key;
        bool differs = false;
    };
    QHash<QString, DiffersMemo> m_localDiffersMemo; // meeting id
    QSet<QString> m_oversizeLogged; // record names
    QSet<QString> m_deleteLogged; // record names
    QDateTime m_quietUntil; // folder reports start no pass before this
    QHash<QString, int> m_arrivedOrder; // project name to sort index, of the batch being applied
    QSet<QString> m_resendProjects; // project ids
    QSet<QString> m_resendPeople; // canonical names
    bool m_resendSettings = false;
    QSet<QString> m_deletionsInBatch; // record names

    // --- Outbound (SyncScan.cpp, SyncEvents.cpp) ---
    // The types whose applier is built: only their fetched records and the server's copies of
    // their refused saves go to apply(); the others' tags are not cached, so a pending save keeps
    // its old tag and no local text goes over a newer server version. One place to flip.
    [[nodiscard]] static bool hasApplier(const QString &type);
    void scan();
    // The memoised test over a key made of the files' sizes and times; a key taken within the
    // file system's clock tick of a write is not kept.
    bool localDiffers(const QString &id, const QString &folder, const QString &key, bool settled);
    // What the scan keeps between runs to read less: the attachment listings of folders that did
    // not change and the indexes as last read (SyncScan.cpp).
    struct ScanMemo;
    std::shared_ptr<ScanMemo> m_scanMemo;
    void forgetServerMemory();
    void handleAccountChange(const CloudEvent &event);
    void handleZoneDeletion(const CloudEvent &event, CloudEngine &engine);
    void handleSentRecords(const CloudEvent &event);
    void handleRefusedSave(const FailedRecordSave &failure);
    void settleStatus();
    bool m_rootMismatch = false;
    // Each start that found the engine dropped by a sign-in makes it again once.
    bool m_droppedBySignIn = false;

    // --- Inbound (SyncApply*.cpp) ---

    // --- People, projects, order, settings, triggers ---

    // --- Attachments, audio, diagnostics ---
};
