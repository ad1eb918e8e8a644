#pragma once

#include "Core/store/FileStamp.h"
#include "Core/store/FoldersManifest.h"
#include "Core/store/Meeting.h"
#include "Core/sync/records/ProjectBase.h"
#include "Core/sync/records/SyncRecord.h"

#include <QByteArray>
#include <QFuture>
#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

#include <QCoro/QCoroTask>

#include <functional>
#include <memory>
#include <optional>

class Clock;
class Defaults;
class MeetingStore;
class SyncStore;

// The records this computer sends, a component of the sync engine: each built from its record
// name out of the local files at the moment the engine asks for it, on top of the cached system
// fields so that it carries the server's change tag; and, once the server confirms a save, what
// that record becomes in the merge bases, the record cache and the indexes. Main thread only.
class SyncRecords
{
public:
    // A file as it was built into a record: size and modification time (0 when unreadable).
    struct Fingerprint {
        qint64 size = 0;
        double mtime = 0;

        friend bool operator==(const Fingerprint &, const Fingerprint &) = default;
    };

    struct FoundAttachment {
        QString meeting;
        QString path;
    };

    explicit SyncRecords(MeetingStore &store);
    SyncRecords(MeetingStore &store, Defaults &defaults, Clock &clock);

    // The record to send for a name, or none when its item no longer exists (the caller drops
    // the pending save) or the name has not the shape of its kind.
    [[nodiscard]] std::optional<SyncRecord> record(const QString &recordName);

    [[nodiscard]] SyncRecord makeRecord(const Meeting &meeting);
    // Builds the records of these names ahead of the engine asking for them one by one: their
    // files are read side by side on worker threads, and record() takes what was built. Only
    // meetings are built ahead; what was built and not asked for by the next call is dropped.
    void prepare(const QStringList &recordNames);
    // The same for the batch after this one, on worker threads while the server writes this
    // one; collectAhead() waits for it and keeps what it built for prepare().
    void prepareAhead(const QStringList &recordNames);
    QCoro::Task<> collectAhead();
    // What was built ahead and not asked for goes (a new send builds on the tags of its start).
    void dropPrepared();
    [[nodiscard]] std::optional<SyncRecord> projectRecord(const QString &recordName);
    [[nodiscard]] std::optional<SyncRecord> personRecord(const QString &recordName);
    [[nodiscard]] SyncRecord settingsRecord();
    [[nodiscard]] std::optional<SyncRecord> attachmentRecord(const QString &recordName);
    [[nodiscard]] std::optional<SyncRecord> audioRecord(const QString &recordName);

    // "meta.json" without "taccuino", compact, keys sorted; empty when missing, unreadable or
    // not an object. Stable: the scan compares it with the last synced text.
    [[nodiscard]] static QString metaJSON(const QString &folder);
    // The project's local state as its merge base would hold it.
    [[nodiscard]] static ProjectBase localProject(
        const QString &id, const QString &name, const FoldersManifest &manifest);

    // The store's meetings, then those of the trash and of the notebook (each newest first).
    [[nodiscard]] static QList<Meeting> meetingList(const MeetingStore &store);
    // The first meeting of that list that matches.
    [[nodiscard]] static std::optional<Meeting> findMeeting(const MeetingStore &store,
        const std::function<bool(const Meeting &)> &matches);
    [[nodiscard]] static QStringList knownMeetingIDs(const MeetingStore &store);
    [[nodiscard]] QStringList knownMeetingIDs() const { return knownMeetingIDs(m_store); }
    // The local attachment whose record name this is: from the lookup table when it has it,
    // else by going through every meeting's attachments.
    [[nodiscard]] std::optional<FoundAttachment> findAttachment(const QString &recordName);

    // What the scan saw of one meeting's files: its id and its attachments' locations and
    // record names.
    struct ScannedMeeting {
        QString meeting;
        QStringList paths;
        QStringList recordNames;
    };
    using Scanned = std::shared_ptr<const QList<ScannedMeeting>>;
    // Every meeting of the library, the trash and the notebook as the last scan saw them: the
    // attachment and audio records of the sends that follow are looked up from it.
    void setScanned(Scanned scanned);
    [[nodiscard]] bool hasScanned() const { return m_scanned != nullptr; }
    // The lookup table of attachment and audio records by name, made off the main thread from
    // the last scan when it is not made yet, and made again from the folders as they are now
    // when it lacks one of these names (an attachment made since the scan); record() makes it
    // on the spot otherwise.
    QCoro::Task<> prepareLookups(QStringList recordNames);
    // The meeting whose audio record this is, among every meeting the last scan saw (the store's
    // and the trash's and notebook's when there was none); none for another name.
    [[nodiscard]] std::optional<QString> audioOwner(const QString &recordName);

    // After the server confirmed a save of this record.
    void recordShadow(const SyncRecord &record);

    // Filled when an attachment or audio record is built; taken out when it is confirmed.
    QHash<QString, Fingerprint> &sentAttachmentFingerprint() { return m_sentAttachment; }
    QHash<QString, Fingerprint> &sentAudioFingerprint() { return m_sentAudio; }
    // Projects sent for an order change.
    QSet<QString> &orderInFlight() { return m_orderInFlight; }
    // The scan's order change: the project records it queued and the order they carry. The
    // confirmation that empties the set stores that order as the base, never the order the
    // manifest holds by then, since a reorder made meanwhile is still to be sent. Without a
    // kept order (after a restart) no confirmation stores one: the next scan sends it again.
    void setOrderInFlight(QSet<QString> names, QStringList order);
    // Ends the holding back of a meeting's audio once its audio record is confirmed.
    void setReleaseAudio(std::function<void(const QString &meeting)> release) { m_releaseAudio = std::move(release); }

private:
    // The chat bytes a meeting record carried, so that its base is what was sent, never what
    // the file holds when the confirmation comes.
    struct SentChat {
        QByteArray bytes;
        QByteArray sha256;
    };

    // The project ids of "_folders.json" as last read, kept while the file stays as it was.
    struct ProjectIDs {
        QString path;
        FileStamp stamp;
        qint64 readAt = 0;
        QHash<QString, QString> byFolder;
    };
    // Where each meeting id first stands in the store's list, for the list it was taken from.
    struct MeetingPositions {
        const Meeting *data = nullptr;
        qsizetype size = -1;
        QHash<QString, qsizetype> byID;
    };

    // What a meeting record is built from, gathered on the main thread.
    struct MeetingJob {
        Meeting meeting;
        SyncRecord start; // the cached system fields, or a fresh record
        std::optional<QString> parent;
        QStringList builtOn; // the bases its digests name (SyncShadow::builtOnTexts); none for a new record
    };
    struct BuiltMeeting {
        SyncRecord record;
        QHash<QString, Fingerprint> transcripts;
        std::optional<SentChat> chat;
        QString folder; // where it was read from
        bool folderWasThere = false; // once its files were read
        QString notesSummary; // what the log of its sending shows of the notes, made on the worker
    };
    [[nodiscard]] MeetingJob meetingJob(const Meeting &meeting);
    // For many meetings in a row: the store is looked up once for them.
    [[nodiscard]] MeetingJob meetingJob(const Meeting &meeting, SyncStore &store);
    // Reads the meeting's files only: safe on a worker thread.
    [[nodiscard]] static BuiltMeeting buildMeeting(MeetingJob job);
    // Keeps what the confirmation will need of a built record, and gives the record.
    SyncRecord adopt(BuiltMeeting built);

    [[nodiscard]] static SyncRecord startingRecord(const QString &type, const QString &name);
    [[nodiscard]] static SyncRecord startingRecord(const QString &type, const QString &name, SyncStore &store);
    [[nodiscard]] std::optional<Meeting> meetingNamed(const QString &id);
    // The meeting in the store's list, valid until the list changes; none when it is elsewhere.
    [[nodiscard]] const Meeting *listedMeeting(const QString &id);
    // The meeting of that id searched for without the list's index: the list, then the trash
    // and the notebook on disk.
    [[nodiscard]] std::optional<Meeting> unlistedMeeting(const QString &id) const;
    // The job that builds the meeting of that id, as meetingNamed finds it.
    [[nodiscard]] std::optional<MeetingJob> jobNamed(const QString &id, SyncStore &store);
    // The meeting of that id in the trash or the notebook on disk, for one moved there by hand.
    [[nodiscard]] static std::optional<Meeting> movedMeeting(const QString &id);
    [[nodiscard]] QString projectIDOf(const QString &folderName);
    void rememberMeeting(const SyncRecord &record);
    void rememberTranscripts(const SyncRecord &record);
    void rememberAttachment(const SyncRecord &record);
    void rememberAudio(const SyncRecord &record);

    MeetingStore &m_store;
    Defaults &m_defaults;
    Clock &m_clock;
    QHash<QString, Fingerprint> m_sentAttachment;
    QHash<QString, Fingerprint> m_sentAudio;
    QHash<QString, SentChat> m_sentChat;
    QHash<QString, QHash<QString, Fingerprint>> m_sentTranscripts; // meeting to transcript file
    QSet<QString> m_orderInFlight;
    std::optional<QStringList> m_orderSent;
    std::function<void(const QString &)> m_releaseAudio;
    ProjectIDs m_projectIDs;
    MeetingPositions m_positions;

    struct Lookups {
        QHash<QString, FoundAttachment> attachments; // record name to its file
        QHash<QString, QString> audio; // record name to its meeting
    };
    [[nodiscard]] static std::shared_ptr<const Lookups> makeLookups(const Scanned &scanned);
    // The table for the last scan, made now when it is not made yet.
    const Lookups &lookups();
    // After a name the table lacks: the table made again from the folders as they are now, once
    // between two scans; whether it was.
    bool lookAgain();
    // The meetings as a scan would see them, read now.
    [[nodiscard]] static Scanned scanNow(const QList<Meeting> &library, const QString &root);
    Scanned m_scanned;
    std::shared_ptr<const Lookups> m_lookups;
    Scanned m_lookupsOf; // the scan the table was made from
    bool m_lookedAgain = false;
    QHash<QString, BuiltMeeting> m_prepared; // record name to its record built ahead
    QFuture<BuiltMeeting> m_ahead; // the next batch's, still being built
    quint64 m_aheadRound = 0;
    // Gone with this object: a coroutine that waited for a worker looks before it goes on.
    std::shared_ptr<const int> m_life = std::make_shared<const int>(0);
};
