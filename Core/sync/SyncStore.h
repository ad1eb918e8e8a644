#pragma once

#include "Core/sync/SyncAttachmentIndex.h"
#include "Core/sync/SyncAudioIndex.h"
#include "Core/sync/SyncTranscriptIndex.h"
#include "Core/sync/cloud/CloudState.h"
#include "Core/sync/records/SyncRecord.h"

#include <QByteArray>
#include <QFuture>
#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

// What this computer remembers of the server, in one SQLite database "sync.sqlite" in the
// application-support folder (write-ahead journal, every commit flushed): the merge bases, the
// system fields of the records the server holds, and the attachment, audio and transcript
// indexes. Everything written inside a Batch is committed at once, so the records of one batch
// cost one flush, and after a crash at any point every base and entry is the old or the new one.
//
// The indexes and the record types and tags live in memory, read once when the store opens;
// base texts are read from the database when asked for. The files older versions kept ("shadow",
// "records", "attachments.json", "audio-sync.json", "transcripts.json") are taken in at the first
// open and then removed; a file that does not read whole is left where it is. Nothing fails for
// the callers: a store that cannot be opened remembers nothing and logs once. Main thread only,
// except basesOf(), which workers may call while the main thread waits for them.
class SyncStore
{
public:
    struct RecordInfo {
        QString type; // empty for an entry that does not decode
        QString tag;
    };

    // The store of the application-support folder of the moment, opened again when that folder
    // changes or its database was removed or replaced behind it (never inside a batch).
    static SyncStore &current();
    static const QString &fileName();
    // The database's path in an application-support folder.
    [[nodiscard]] static QString databasePath(const QString &support);

    // How the outermost batch commits: at once, or on the store's writer thread while the caller
    // goes on. In the background the batch's rows are written there too; memory changes at once.
    // The next access to the database (a read, a write outside such a batch, the next batch,
    // failedCommits()) waits for it first. A read inside such a batch writes its rows here first.
    enum class Commit { now, inBackground };

    // While one lives, every write of the store joins one transaction, committed when the last
    // one goes. A commit that fails is rolled back whole, and memory follows the database.
    class Batch
    {
    public:
        explicit Batch(Commit commit = Commit::now);
        ~Batch();
        Batch(const Batch &) = delete;
        Batch &operator=(const Batch &) = delete;

    private:
        SyncStore &m_store;
    };

    [[nodiscard]] bool isOpen() const { return m_db != nullptr; }
    [[nodiscard]] const QString &path() const { return m_path; }

    // --- Merge bases: owner (a meeting id or "_meta") and slot to text ---
    // None when never written (or forgotten).
    [[nodiscard]] std::optional<QString> base(const QString &owner, const QString &slot);
    // Every base of an owner, slot to text. Safe on a worker thread while the main thread waits.
    [[nodiscard]] QHash<QString, QString> basesOf(const QString &owner) const;
    void setBase(const QString &owner, const QString &slot, const QString &text);
    // The six bases of a meeting record at once.
    struct MeetingBases {
        QString notes;
        QString mynotes;
        std::optional<QString> chat; // none: the chat base stays as it is
        QString meta;
        QString trashed;
        QString taccuino;
    };
    void setMeetingBases(const QString &owner, const MeetingBases &bases);
    // The six at once (chat none when never written); none for an owner without them.
    [[nodiscard]] std::optional<MeetingBases> meetingBases(const QString &owner);
    void forgetBase(const QString &owner, const QString &slot);
    void forgetOwner(const QString &owner);
    void forgetBases();
    [[nodiscard]] const QSet<QString> &owners() const { return m_owners; }
    // Moves whenever a base of the owner may have changed; never the same for two opens.
    [[nodiscard]] quint64 revision(const QString &owner) const;

    // --- Record cache: record name to its system fields ---
    [[nodiscard]] std::optional<SyncRecord> record(const QString &name);
    void setRecord(const SyncRecord &record);
    void forgetRecord(const QString &name);
    void forgetRecords();
    [[nodiscard]] const QHash<QString, RecordInfo> &records() const { return m_records; }
    // Room for that many more records and owners, for a send that may confirm them: a first sync
    // adds thousands, which would otherwise be hashed again at every growth.
    void expectRecords(qsizetype more);
    [[nodiscard]] QSet<QString> namesOfType(const QString &type) const { return m_byType.value(type); }

    // --- Attachment and audio indexes: record name to entry ---
    [[nodiscard]] const QHash<QString, SyncAttachmentIndex::Entry> &attachments() const { return m_attachments; }
    void setAttachment(const QString &name, const SyncAttachmentIndex::Entry &entry);
    bool removeAttachment(const QString &name);
    void forgetAttachments();
    [[nodiscard]] const QHash<QString, SyncAudioIndex::Entry> &audio() const { return m_audio; }
    void setAudio(const QString &name, const SyncAudioIndex::Entry &entry);
    bool removeAudio(const QString &name);
    void forgetAudio();

    // --- Transcript index: meeting id to its transcript files ---
    [[nodiscard]] const QHash<QString, SyncTranscriptIndex::Files> &transcripts() const { return m_transcripts; }
    void setTranscripts(const QString &meeting, const SyncTranscriptIndex::Files &files);
    void forgetTranscripts();
    // Moves with every change of the three indexes.
    [[nodiscard]] quint64 indexRevision() const { return m_indexRevision; }

    // --- The sync engine's per-record state: queue, known records, operations ---
    // Every row kept (all set).
    [[nodiscard]] CloudState::Changes cloudState();
    void writeCloudState(const CloudState::Changes &changes);
    void forgetCloudState();
    // Moves with every batch whose commit failed and was rolled back (after the one committing
    // in the background ended).
    [[nodiscard]] quint64 failedCommits()
    {
        settle();
        return m_failedCommits;
    }
    // A batch is still committing in the background.
    [[nodiscard]] bool isWriting() const { return !m_writing.isEmpty() && !m_writing.last().isFinished(); }
    // Waits for the batch committing in the background, if any; when it failed, memory is read
    // again from what the database kept.
    void settle();

    ~SyncStore();
    SyncStore(const SyncStore &) = delete;
    SyncStore &operator=(const SyncStore &) = delete;

private:
    SyncStore() = default;

    struct Statements;

    void openAt(const QString &support);
    void close();
    bool prepareSchema();
    void load();
    void migrate(const QString &support);
    [[nodiscard]] bool stillThere() const;
    // Runs one statement prepared once; false (logged) when it fails.
    bool run(sqlite3_stmt *statement);
    bool exec(const char *sql);
    [[nodiscard]] bool hasColumn(const char *table, const char *column);
    void begin(Commit commit = Commit::now);
    void commit();
    // A batch committing in the background that must touch the database here after all: its
    // transaction begins here with the rows written so far.
    void materialise();
    void touchOwner(const QString &owner);
    void noteOwner(const QString &owner);
    void removeType(const QString &name);

    sqlite3 *m_db = nullptr;
    std::unique_ptr<Statements> m_statements;
    QString m_support;
    QString m_path;
    quint64 m_device = 0;
    quint64 m_inode = 0;
    int m_depth = 0;
    bool m_failedInBatch = false;
    bool m_deferring = false; // the open batch commits in the background
    std::vector<std::function<bool()>> m_deferred; // its rows, each false when a statement failed
    // The background commits not yet waited for, run one after the other on the writer thread.
    struct Writer {
        QString failure; // why the first that failed since the last settle() failed
    };
    std::shared_ptr<Writer> m_writer;
    QList<QFuture<void>> m_writing;
    bool m_openLogged = false;
    quint64 m_epoch = 0;
    quint64 m_indexRevision = 0;
    quint64 m_failedCommits = 0;

    QSet<QString> m_owners;
    QSet<QString> m_meetingOwners; // owners with a row of meeting bases
    QHash<QString, quint64> m_revisions;
    QHash<QString, RecordInfo> m_records;
    QHash<QString, QSet<QString>> m_byType;
    QHash<QString, SyncAttachmentIndex::Entry> m_attachments;
    QHash<QString, SyncAudioIndex::Entry> m_audio;
    QHash<QString, SyncTranscriptIndex::Files> m_transcripts;
};
