#pragma once

#include "Core/store/FileStamp.h"
#include "Core/store/Meeting.h"
#include "Core/store/RowChanges.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>
#include <optional>

class MeetingStore;

// What the meeting cards show, for every meeting a card watches, one per store: the store's
// record, found through an id→row table kept with the store's list, and what the card reads from
// the meeting's files (the note's opening line, the duration, the brief and attachment marks).
// Those are read on the thread pool and kept with the stamps of the files they come from: after
// a reload only the watched meetings are stat-ed again, and only those whose files changed are
// read. A card is told directly when its meeting changes, never through a signal every card
// hears. Main thread only.
class MeetingCards : public QObject
{
    Q_OBJECT

public:
    struct Details {
        std::optional<QString> incipit;
        QString duration;
        bool brief = false;
        bool attachments = false;

        friend bool operator==(const Details &, const Details &) = default;
    };

    // The one of this store, made on first use as its child.
    static MeetingCards &of(MeetingStore &store);

    explicit MeetingCards(MeetingStore &store);

    // The store's record of that id (the first when an id repeats), or none.
    [[nodiscard]] std::optional<Meeting> meeting(const QString &id);

    // `notify` runs whenever the meeting's record or its details change, until unwatch().
    void watch(const QString &id, QObject *card, std::function<void()> notify);
    void unwatch(const QString &id, QObject *card);

    // What was read of the meeting's files for this record; none while they are being read
    // (they are asked for here, and the card is notified when they come).
    [[nodiscard]] const Details *details(const Meeting &meeting);

    // What a card reads of a meeting's files (any thread).
    [[nodiscard]] static Details read(const Meeting &meeting);

private:
    struct Stamps {
        FileStamp folder;
        FileStamp notes;
        FileStamp myNotes;
        FileStamp attachments;

        friend bool operator==(const Stamps &, const Stamps &) = default;
    };
    struct Entry {
        Meeting meeting;
        Stamps stamps;
        Details details;
    };
    struct Read {
        Meeting meeting;
        Stamps stamps;
        std::optional<Details> details; // none: the stamps were the same, nothing was read
    };
    struct Watcher {
        QPointer<QObject> card;
        std::function<void()> notify;
    };

    static Stamps stampsOf(const Meeting &meeting);
    void onRowsChanged(const RowChanges &changes);
    void onReloaded();
    // Reads (or, with `known`, looks again at the stamps of) the meetings asked for this turn.
    void askFor(const Meeting &meeting, const std::optional<Stamps> &known);
    void flush();
    void notify(const QString &id);

    MeetingStore &m_store;
    QHash<QString, qsizetype> m_rows; // by id; made again after every new list
    bool m_rowsStale = true;
    qsizetype m_scanned = 0; // meetings looked at one by one since the list changed
    QHash<QString, QList<Watcher>> m_watchers; // by id
    QHash<QString, Entry> m_entries; // by id, for watched meetings only
    QHash<QString, std::pair<Meeting, std::optional<Stamps>>> m_asked; // read at the next flush
    bool m_flushQueued = false;
};
