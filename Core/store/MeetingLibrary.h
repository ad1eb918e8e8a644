#pragma once

#include "Core/store/Meeting.h"
#include "Core/store/MeetingFolder.h"

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

// The meetings of the storage root as last read. A load stats every meeting folder and the
// files it reads, and reads again only the folders whose stamps changed (or were too fresh
// to trust); the result is what a full read would give, in the same order. One thread at a
// time: a copy may be loaded on a worker thread and moved back.
class MeetingLibrary
{
public:
    // The meetings under `root`, newest first.
    const QList<Meeting> &load(const QString &root);
    // Forgets every folder read: the next load reads them all.
    void clear();
    // One meeting folder moved out of the root (to the trash): the list without it, as the next
    // load would give it; false when it was not listed.
    bool forget(const QString &meetingID);
    // One meeting folder moved into `root` (restored): read and put in its place. None when the
    // library was loaded from another root or already lists it (a load is needed then).
    std::optional<Meeting> adopt(const QString &root, const QString &name);
    // One listed meeting folder written by the store itself (its "meta.json"): read again and
    // put in its place. None when the library was loaded from another root or does not list
    // it (a load is needed then).
    struct Reread {
        Meeting meeting;
        bool moved = false; // its place in the list changed
    };
    std::optional<Reread> reread(const QString &root, const QString &name);
    // The same, from what its files are about to say rather than from them: `change` edits the
    // listed meeting, and the next load reads its folder again. `listedDate`, the date it is
    // listed under as far as the caller knows, finds it without a walk of the list.
    std::optional<Reread> edit(const QString &root,
        const QString &name,
        const QDateTime &listedDate,
        const std::function<void(Meeting &)> &change);
    // The project of the listed meetings with these ids becomes the one given (none when empty),
    // in place, as their files are about to say; false when nothing was loaded. `places`, when
    // given, are where they stand in meetings(): the others are not looked at then.
    bool respell(const QHash<QString, QString> &projects, const QList<qsizetype> &places = {});

    // A look for what a load of `root` would read again, to run on another thread: true when the
    // listing or a folder's stamps differ from the last load's, a folder was too fresh to trust
    // then, or the last load was of another root. It holds copies of the last load's picture.
    [[nodiscard]] std::function<bool()> changeLook(const QString &root) const;

    // The meetings as last loaded (or as forget() and adopt() left them), newest first.
    const QList<Meeting> &meetings() const { return m_sorted; }
    // The meetings whose folders the last load read again (changed, new, or too fresh to
    // trust before); the files of every other listed meeting are as the load before saw them.
    const QSet<QString> &lastRead() const { return m_lastRead; }
    // Of the stamps the last load took of a meeting it listed, those of its two notes and the
    // times its index fingerprint is made of; none for any other meeting.
    std::optional<MeetingFolder::NoteStamps> noteStamps(const QString &meetingID) const;
    struct FingerprintTimes;
    std::optional<FingerprintTimes> fingerprintTimes(const QString &meetingID) const;

    // Every meeting folder of a directory, read in full, in listing order.
    static QList<Meeting> list(const QString &directory);
    // The names of a directory's meeting folders in listing order, from its listing alone.
    static QStringList meetingNames(const QString &directory);
    // Newest first; equal dates keep their order.
    static void sortNewestFirst(QList<Meeting> &meetings);
    // The index fingerprint from the times of the three note files.
    static QString fingerprint(const Meeting &meeting, const MeetingFolder::Stamps &stamps);
    // What it is made of beside the meeting's title and project: held in place of the text,
    // which is made again when the index writes it.
    struct FingerprintTimes {
        double notes = 0;
        double myNotes = 0;
        double transcript = 0;

        static FingerprintTimes of(const MeetingFolder::Stamps &stamps)
        {
            return {stamps.notes.seconds(), stamps.myNotes.seconds(), stamps.transcript.seconds()};
        }
    };
    static QString fingerprint(
        const QString &title, const std::optional<QString> &folderName, const FingerprintTimes &times);

private:
    qsizetype sortedPlace(const Meeting &meeting) const;
    // Where a meeting stands; `date`, when valid, is the one it is likely listed under.
    std::optional<qsizetype> placeOf(const QString &name, const QDateTime &date) const;
    // The meeting that stood at `oldPlace`, put where the sort puts it.
    Reread putAt(qsizetype oldPlace, Meeting meeting);

    // The meeting itself is in m_sorted: each is held once. Of its stamps, a library's worth
    // of which takes megabytes, the entry keeps those of the notes, which its readers are given,
    // and the transcript's time; the others are compared by a digest of them all, as the item
    // caches compare theirs.
    struct Entry {
        quint64 digest = 0;
        FileStamp notes;
        FileStamp myNotes;
        double transcriptSeconds = 0;
        bool settled = false;

        static Entry of(const MeetingFolder::Stamps &stamps, qint64 readAt);
        static quint64 digestOf(const MeetingFolder::Stamps &stamps);
        // Whether a load must read the folder again.
        [[nodiscard]] bool staleFor(const MeetingFolder::Stamps &stamps) const
        {
            return !settled || notes != stamps.notes || myNotes != stamps.myNotes || digest != digestOf(stamps);
        }
    };

    QString m_root;
    QHash<QString, Entry> m_entries; // by meeting id
    QStringList m_listing; // ids in listing order, as last loaded
    QList<Meeting> m_sorted;
    QSet<QString> m_lastRead;
};
