#pragma once

#include "Core/audio/speech/TimerSource.h"
#include "Core/sync/cloud/CloudEngine.h"
#include "Core/sync/cloud/CloudError.h"
#include "Core/sync/cloud/Keyring.h"
#include "Core/sync/records/SyncRecord.h"

#include <QDateTime>
#include <QHash>
#include <QJsonObject>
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
class FolderWatcher;
class MeetingStore;
class RecordVersions;
class SyncConflicts;
class SyncDamaged;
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
    Q_PROPERTY(QStringList damagedRecords READ damagedRecords NOTIFY damagedChanged)

public:
    enum class Status { off, idle, syncing, failed };
    Q_ENUM(Status)

    // The record to send for an id, built from the local files; none when the item no longer
    // exists.
    using RecordBuilder = std::function<std::optional<SyncRecord>(const SyncRecordID &)>;
    // What applying one arrived record did. `refused`: the record was left unused on purpose
    // (its base is not remembered); `writeFailed`: a local write did not land, so the record
    // must come again (the cached system fields stay those known before, and it joins the
    // re-fetch list).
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

    // Whether this build can sync at all: a database layer was handed in, or the settings can
    // set one up.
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
    // What asked for a pass: anything but a server's notice asks for a whole one; a notice's
    // pass fetches, and goes on only when the fetch brought changes, so that one costs no more
    // than a fetch that finds nothing.
    enum class PassKind { full, notice };
    // One sync pass.
    QCoro::Task<> syncNow(PassKind kind = PassKind::full);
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
    // Copies a downloaded file over `to` through ".sync-parts/.<uuid>.part" and a rename; `to` must be a
    // regular file or absent. True when `to` now holds the copy.
    [[nodiscard]] bool writeAtomically(const QString &from, const QString &to, const QString &what);
    // ".sync-parts" in the storage root, where those copies are made; emptied at every pass.
    [[nodiscard]] static QString partsFolder();
    void removeStaleParts();
    // "syncRecordsToRetry": records whose applying failed, fetched again by the next pass.
    [[nodiscard]] QStringList recordsToRetry() const;
    void addRecordToRetry(const QString &recordName);
    void removeRecordToRetry(const QString &recordName);
    // Makes the root folder of the id from the record, then goes on as for an existing folder.
    Applied createNote(const SyncRecord &record, const QString &id);
    // Each of these says whether its local writes landed (nothing to write counts as landed).
    [[nodiscard]] bool writeMeta(const SyncRecord &record, const QString &folder, const QString &id);
    [[nodiscard]] static QJsonObject mergeMeta(
        const QJsonObject &base, const QJsonObject &mine, const QJsonObject &theirs, bool theirsIsNewer);
    // The transcripts of the record, each replacing the local file only when that file is as last
    // synchronised or holds the same bytes; a transcript changed here stays and the meeting is
    // queued, so that it is sent.
    [[nodiscard]] bool writeAssets(const SyncRecord &record, const QString &folder, const QString &id);
    // The text of the record's "chat" asset; empty without one or when it does not read as UTF-8.
    [[nodiscard]] static QString chatString(const SyncRecord &record);
    [[nodiscard]] bool applyChat(const SyncRecord &record, const QString &folder, const QString &id);
    // Where a meeting is after a record's trash or notebook state was weighed: `settled` (the local
    // state now equals the record's; its base may be recorded), `keptLocal` (a local gesture not yet
    // sent wins) or `failed` (the move was blocked or failed: the record must come again).
    enum class Placement { settled, keptLocal, failed };
    Placement applyTrashed(const SyncRecord &record, const QString &id, const QString &dir);
    Placement applyTaccuino(const SyncRecord &record, const QString &id, const QString &dir);
    // "_Taccuino/<id>" in the storage root; "_Taccuino" is created first.
    [[nodiscard]] static QString taccuinoHome(const QString &id);
    // Sets or removes "taccuino" in "meta.json" (an object left empty removes the file). False when
    // the file could not be written, or is damaged and so is never written over.
    static bool setTaccuinoFlag(const QString &folder, bool flag);
    // Moves a file or folder to the desktop Trash, else into
    // "<storage root>/.sync-removed/<yyyy-MM-dd>/", under a free name; nothing is deleted outright.
    // False when it is still where it was.
    bool removeItem(const QString &path);
    // Whether a pass is running (the test host waits for the engine to go idle).
    [[nodiscard]] bool isPassRunning() const { return m_syncRunning; }

    // --- People, projects, the project order, settings and the triggers (SyncApplyMeta.cpp,
    // SyncTriggers.cpp) ---
    Applied applyPerson(const SyncRecord &record);
    Applied applyProject(const SyncRecord &record);
    // Whether the batch carried a complete project order.
    bool applyProjectOrder();
    Applied applySettings(const SyncRecord &record);
    // Re-reads the profile and the theme the windows show, after applied settings; handed in by
    // the composition root (the models live above this layer).
    void setSettingsReload(std::function<void()> reload) { m_settingsReload = std::move(reload); }

    // The triggers of a pass: the storage root's watcher and the settings watch; undone by
    // stopWatching() together with the poll, the pending re-checks and the listening connection.
    void startWatching();
    void stopWatching();
    void watchSettings();
    // After a change of the user defaults: a changed snapshot is a local settings edit.
    void settingsMayHaveChanged();
    // A pass 2.0 s from now, re-armed every 2.0 s while the quiet time after a batch lasts; a
    // new call replaces the pending one of its kind.
    void scheduleFolderSync();
    void scheduleSettingsSync();
    // (Re)starts the 120 s poll.
    void startPolling();
    // The zone subscription "norvane-zone-changes" on the server: made when missing.
    QCoro::Task<> ensureSubscription();
    // Opens the listening connection of the database layer; its notices start passes.
    void registerForPush();
    [[nodiscard]] QString lastSettingsSnapshot() const { return m_lastSettingsSnapshot; }
    // What the appliers of one batch left for it: the positions that arrived and what to send
    // again because this computer kept something the records lack.
    [[nodiscard]] const QHash<QString, int> &arrivedOrder() const { return m_arrivedOrder; }
    [[nodiscard]] const QSet<QString> &resendProjects() const { return m_resendProjects; }
    [[nodiscard]] const QSet<QString> &resendPeople() const { return m_resendPeople; }
    [[nodiscard]] bool resendSettings() const { return m_resendSettings; }
    // Tests: the quiet time a batch would set.
    void setQuietUntilForTesting(const QDateTime &until) { m_quietUntil = until; }

    // --- Attachments, audio, retried downloads, diagnostics (SyncAttachments.cpp, SyncAudio.cpp,
    // SyncDiagnostics.cpp) ---
    Applied applyAttachment(const SyncRecord &record);
    Applied applyAudio(const SyncRecord &record);
    void flushParkedAttachments();
    QCoro::Task<> retryFailedDownloads();
    // Keeps an attachment whose meeting has no folder yet as "pending-attachments/<record>.bin"
    // with its ".json"; placed by the flush that follows the batch that brings the meeting.
    Applied parkAttachment(const SyncRecord &record, const QString &src, const QString &meeting, const QString &name);
    // "<meeting folder>/attachments/<name>", the file itself need not exist; none when the meeting
    // has no folder or either name may not become a path.
    [[nodiscard]] static std::optional<QString> attachmentURL(const QString &meeting, const QString &name);
    // The first of "<base>.<ext>", "<base> 1.<ext>", "<base> 2.<ext>"… beside it at which nothing
    // exists (only the last extension counts: "archive.tar 1.gz").
    [[nodiscard]] static QString freeName(const QString &path);
    // "pending-attachments" in the application-support folder.
    [[nodiscard]] static QString parkedDirectory();
    // "syncAttachmentsToRetry": attachments and audio whose download failed, fetched again by
    // every pass until they land (an index entry) or the server has them no more.
    [[nodiscard]] QStringList attachmentsToRetry() const;
    void addAttachmentToRetry(const QString &recordName);
    void removeAttachmentToRetry(const QString &recordName);
    // Whether it removed queued audio uploads from the engine's state.
    bool dropQueuedAudio();
    // Marks the meeting whose audio record this is as keeping its audio on this computer.
    void holdAudio(const QString &recordName, const QStringList &allMeetingIDs);
    void releaseAudio(const QString &meeting);
    // Marks one meeting as keeping its audio on this computer.
    void holdAudioOf(const QString &meeting);

    // Writes "sync-state.dat" with what the engine handed over.
    void saveState(const QByteArray &serialization);
    // A state update: its rows go to the sync store, and the small rest to "sync-state.dat"
    // once they are committed. Within a fetch or a send they wait for the next event, whose
    // handler commits them together with what it writes: one commit per batch, and what the
    // server confirmed is never kept without the bases it brought.
    void keepState(const CloudEvent &event);
    // Writes the rows waiting, joining a batch that is open; then the file after the commit.
    void writeStateRows();
    // Without `wait`, rows committing in the background are left to be checked later, unless
    // the file waits for them.
    void finishStateWrite(bool wait = true);
    void settleState();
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

    // --- Rows the engine refused (SyncRefusals.cpp) ---
    // The records whose copy on the server is damaged, sorted; held out of every pass.
    [[nodiscard]] QStringList damagedRecords() const;
    // The way out of a damaged row: this computer's copy replaces the server's, once the local
    // note went into the note history; then a pass sends it.
    QCoro::Task<> replaceServerCopy(const QString &recordName);
    // "1 nota non si può sincronizzare: la copia sul server è danneggiata" and the like; empty
    // for none.
    [[nodiscard]] static QString damagedText(int meetings, int others);
    // What the status says after a pass that refused rows the server made up.
    [[nodiscard]] static QString refusedText(int count);
    // The versions seen of every record, kept in their own file.
    [[nodiscard]] RecordVersions &versions();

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
    bool holdsVersion(const SyncRecordID &id, qint64 seq) override;

Q_SIGNALS:
    void statusChanged();
    void isStartingChanged();
    void lastSyncedAtChanged();
    void pendingCountChanged();
    void serviceNameChanged();
    void quotaChanged();
    void damagedChanged();
    void startEnded();

private:
    // `again`: the start made once more after a sign-in dropped the engine it made.
    QCoro::Task<> runStart(bool again = false);
    void setStatus(Status status, const QString &message = {});
    void setIsStarting(bool starting);
    void setPendingCount(int count);
    void refreshPendingCount();
    void scheduleDeferredPass();
    // The record names of the engine's queue.
    [[nodiscard]] static QSet<QString> queuedNames(const CloudEngine &engine);
    void dropEngine();

    Defaults &m_defaults;
    Clock &m_clock;
    TimerSource *m_timers = nullptr;
    std::unique_ptr<TimerSource> m_ownTimers;
    CloudDatabase *m_database = nullptr;
    KeyringProvider m_keyringProvider;
    RecordBuilder m_recordBuilder;
    std::unique_ptr<SyncConflicts> m_conflicts;
    std::unique_ptr<SyncDamaged> m_damaged;
    std::unique_ptr<RecordVersions> m_versions;
    int m_refusedInPass = 0; // rows refused as the server's doing, in the pass under way
    int m_heldBack = 0; // local changes the last scan held back over damaged rows
    // Files the scan kept back until their meeting is on the server, and meetings the server
    // confirmed in this pass: together, the pass goes round once more for the files.
    bool m_filesWaitForNotes = false;
    bool m_notesSentInPass = false;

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
    bool m_fullRerunQueued = false; // the rerun queued is a whole pass
    int m_fetchedInPass = 0; // records and deletions the pass's fetch delivered
    QSet<QString> m_failedAttachments;
    QSet<QString> m_failedAudio;
    // Files the server refused for want of room, by record name: the bytes each still wants there,
    // and the room it was refused at once it had been let go for it (-1: none known). Each goes
    // again once the server shows room for it, since every try while the server is full costs an
    // upload chunk; a server that cannot tell its room is tried once an hour.
    struct HeldForRoom {
        qint64 wanted = 0;
        qint64 refusedAt = -1;
    };
    QHash<QString, HeldForRoom> m_heldForRoom;
    QHash<QString, qint64> m_releasedAtRoom; // let go at this room (-1: no limit, or not known)
    std::chrono::steady_clock::time_point m_lastHeldRetry;
    bool m_confirmedInPass = false; // the server took a save or a deletion in the pass under way
    // `wanted`: what the server said the file still needed (0: not known, then the file's size).
    void holdForRoom(const QString &recordName, qint64 wanted, const std::optional<SyncAsset> &file);
    // Lets go the held files that fit the room the server shows; true when any went.
    QCoro::Task<bool> releaseHeldForRoom();
    std::chrono::steady_clock::time_point m_lastAudioRetry;
    std::shared_ptr<CloudEngine> m_engine;
    // The engine's state as it waits for its commit (see keepState()).
    bool m_stateRowsApart = false;
    bool m_inOperation = false;
    bool m_stateUnwritten = false;
    bool m_smallToWrite = false;
    CloudState::Changes m_unwrittenRows;
    CloudState::Changes m_writingRows;
    quint64 m_failedCommitsBefore = 0;
    QByteArray m_unwrittenSmall;
    QByteArray m_writtenSmall;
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
    // A file whose time alone moved since it was synchronised, found by the scan: its bytes are
    // weighed against its index entry's digest before its record goes again.
    struct TimeMoved {
        QString recordName;
        QString meeting;
        QString path;
        qint64 size = 0;
        double mtime = 0;
        QByteArray sha256;
    };
    QList<TimeMoved> m_timeMoved;
    // Reads them on the work queue: the same bytes give their entry the new time, others are queued.
    QCoro::Task<> weighTimeMoved();
    // The memoised test over a key made of the files' sizes and times; a key taken within the
    // file system's clock tick of a write is not kept.
    bool localDiffers(const QString &id, const QString &folder, const QString &key, bool settled);
    // What the scan keeps between runs to read less: the attachment listings of folders that did
    // not change and the indexes as last read (SyncScan.cpp).
    struct ScanMemo;
    std::shared_ptr<ScanMemo> m_scanMemo;
    void forgetServerMemory();
    // What this computer remembers of the server's copies goes at once: the record cache and the
    // attachment, audio and transcript indexes, in one commit of the store; with them the merge
    // bases when `bases`, and the versions seen when `versions`.
    void forgetServerCopies(bool bases, bool versions);
    void handleAccountChange(const CloudEvent &event);
    void handleZoneDeletion(const CloudEvent &event, CloudEngine &engine);
    // The zone the server lost without a word: made again, and every item of the library sent
    // to it by the next scan ("syncUploadAll" until then).
    void handleLostZone(CloudEngine &engine);
    void handleSentRecords(const CloudEvent &event);
    // The record names the engine asked for since its send began: a batch built ahead leaves
    // them out, since the engine does not ask twice in one send.
    QSet<QString> m_askedInSend;
    void handleRefusedSave(const FailedRecordSave &failure);
    // Rows refused for what they are: an older version or a deletion without proof are answered
    // with this computer's copy, a damaged row is held until the user chooses.
    void handleRefused(const QList<RefusedRecord> &refused);
    // A readable version of a damaged record arrived, or it was saved or deleted: no longer held.
    void clearDamaged(const QString &recordName);
    void settleStatus();
    bool m_rootMismatch = false;
    // Each start that found the engine dropped by a sign-in makes it again once.
    bool m_droppedBySignIn = false;

    // --- Inbound (SyncApply*.cpp) ---
    // A meeting save built on an older version than one taken here: each base it names the
    // digest of becomes the text it was built on where this computer still has it (the merge
    // bases, the note files, the note history), and is forgotten where not, as are the others.
    void rebaseOnBuiltOn(const SyncRecord &record);
    [[nodiscard]] static std::optional<QString> builtOnText(
        const QString &id, const QString &folder, const QString &slot, const QByteArray &wanted);
    // Drops a queued save of the record when applying it left this computer with what it holds.
    void dropSettledSave(const SyncRecord &record);
    bool m_applyingBatch = false;
    Applied finishMeeting(const SyncRecord &record, const QString &folder, const QString &id, bool landed);
    [[nodiscard]] bool applyNote(
        const SyncRecord &record, const QString &folder, const QString &id, const QString &file, const QString &field);
    // A meeting alive here with changes the server never received: not in the local trash, known
    // to the server (a cached record) and differing from its bases.
    [[nodiscard]] bool keepTest(const QString &id, const QString &folder);
    // A meeting whose folder is here (a real folder, not a link).
    [[nodiscard]] bool meetingHere(const QString &id);
    // The keep test, or the decision taken for the meeting before its batch's first deletion.
    [[nodiscard]] bool keeps(const QString &id, const QString &folder);
    void applyMeetingDeletion(const QString &id);
    void applyAttachmentDeletion(const QString &recordName);
    void applyAudioDeletion(const QString &recordName);
    void applyProjectDeletion(const QString &recordName);
    // A save of the meeting's record, when an engine runs.
    void queueSave(const QString &recordName);
    // Drops a deletion of the meeting queued before a record brought it back.
    void dropPendingDeletion(const QString &id);
    QSet<QString> m_trashLogged; // meeting ids whose blocked or failed trash move was logged
    QSet<QString> m_taccuinoLogged; // the same for notebook moves
    QHash<QString, bool> m_keepInBatch; // meeting id to its keep decision, while a batch deletes

    // --- People, projects, order, settings, triggers ---
    [[nodiscard]] bool inQuietTime() const;
    void onFolderChanged();
    void schedulePass(std::unique_ptr<TimerSource::Pending> &slot, void (SyncEngine::*again)());
    // The database layer's notices: another computer's save, and the listening connection.
    void followDatabase(CloudDatabase *previous);
    void onZoneChanged(const QByteArray &zone, qint64 seq);
    void onListening();
    void onListeningFailed(const QString &reason);

    // The project files as last parsed, used again while their bytes stay the same; a batch of
    // project records reads them once for every record.
    struct ProjectFilesMemo;
    std::shared_ptr<ProjectFilesMemo> m_projectFiles;
    std::unique_ptr<FolderWatcher> m_watcher;
    std::unique_ptr<TimerSource::Pending> m_pollTimer;
    QMetaObject::Connection m_settingsObserver;
    bool m_settingsCheckQueued = false;
    std::unique_ptr<TimerSource::Pending> m_folderDebounce;
    std::unique_ptr<TimerSource::Pending> m_settingsDebounce;
    QString m_lastSettingsSnapshot;
    std::function<void()> m_settingsReload;
    QSet<QByteArray> m_subscribedZones; // server ids of the zones whose notices start a pass
    bool m_pushRegistered = false; // the listening connection was asked for
    bool m_pushListenedOnce = false;
    bool m_pushFailureLogged = false;

    // --- Attachments, audio, diagnostics ---
    // The meeting folder's "attachments", made when missing; none when it or a folder on the way
    // inside the storage root is a link or not a folder.
    [[nodiscard]] static std::optional<QString> attachmentsFolder(const QString &meetingFolder);
    // The local file at `target` may give way to the one arrived: it is what was last synced,
    // or it holds the same bytes.
    [[nodiscard]] static bool mayReplace(
        const QString &target, const QString &arrived, const std::optional<QString> &indexedFingerprint);
    // Sets a different local file aside under a free name so both are kept; false when it could
    // not be moved (then nothing may be written over it).
    [[nodiscard]] bool keepLocalAside(const QString &meeting, const QString &name, const QString &target);
    // The developer options "syncDump" and "syncResetZone" of this launch, inside the start.
    QCoro::Task<> runDiagnostics(QString identity, Keyring keyring);
    QCoro::Task<> dumpZone(QString identity, Keyring keyring);
    QCoro::Task<> resetZone(QString identity, Keyring keyring);
};
