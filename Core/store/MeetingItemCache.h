#pragma once

#include "Core/store/FileStamp.h"
#include "Core/store/Meeting.h"
#include "Core/store/MeetingFolder.h"
#include "Core/store/RowChanges.h"

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QtConcurrent/QtConcurrentMap>

#include <algorithm>
#include <functional>
#include <optional>
#include <type_traits>

// Items read from the two note files of every meeting (actions, decisions), kept per meeting
// with the stamps of the files they came from. A rebuild parses again only the meetings whose
// notes or fields changed; the list is the one a full parse would give, in meeting order.
// One thread at a time: a copy may be rebuilt on a worker thread and moved back.
template <typename Item> class MeetingItemCache
{
public:
    using NoteStamps = MeetingFolder::NoteStamps;
    // Reads a meeting's items; runs on the thread pool.
    using Parse = std::function<QList<Item>(const Meeting &)>;
    // The stamps of a meeting's notes now; runs on the thread pool.
    using StampsOf = std::function<NoteStamps(const Meeting &)>;

    explicit MeetingItemCache(Parse parse)
        : m_parse(std::move(parse))
    {
    }

    // Brings the list up to date with `meetings`. With `only`, the notes of those meetings
    // alone are looked at: the caller knows that no other note changed.
    RowChanges rebuild(const QList<Meeting> &meetings, const StampsOf &stampsOf, const QSet<QString> *only = nullptr)
    {
        // The meetings of the last rebuild: only the rows of those named are replaced, on this
        // thread. Many of them are read side by side below instead.
        if (only && only->size() < parallelFrom && sameMeetings(meetings)) {
            RowChanges changes;
            for (const QString &id : *only)
                changes.append(refresh(meetings, id, stampsOf));
            return changes;
        }
        const qint64 readAt = FileStamp::fileSystemNow();
        QList<qsizetype> toStamp;
        for (qsizetype i = 0; i < meetings.size(); ++i) {
            const Meeting &meeting = meetings[i];
            const auto found = m_entries.constFind(meeting.id);
            const bool known = found != m_entries.cend() && found->meeting == meeting;
            if (!known || !only || only->contains(meeting.id))
                toStamp.append(i);
        }
        const QList<NoteStamps> stamps = mapped(toStamp, [&](qsizetype i) { return stampsOf(meetings[i]); });

        QList<qsizetype> toParse;
        QList<NoteStamps> parseStamps;
        for (qsizetype k = 0; k < toStamp.size(); ++k) {
            const Meeting &meeting = meetings[toStamp[k]];
            const auto found = m_entries.constFind(meeting.id);
            if (found != m_entries.cend() && found->meeting == meeting && found->settled && found->stamps == stamps[k])
                continue;
            toParse.append(toStamp[k]);
            parseStamps.append(stamps[k]);
        }
        const QList<QList<Item>> parsed = mapped(toParse, [&](qsizetype i) { return m_parse(meetings[i]); });

        RowChanges changes;
        for (qsizetype k = 0; k < toParse.size(); ++k) {
            const Meeting &meeting = meetings[toParse[k]];
            Entry &entry = m_entries[meeting.id];
            changes.append(RowChanges::between(entry.items, parsed[k], [](const Item &item) { return item.id; }));
            entry.meeting = meeting;
            entry.stamps = parseStamps[k];
            entry.settled = parseStamps[k].notes.settled(readAt) && parseStamps[k].myNotes.settled(readAt);
            entry.items = parsed[k];
        }

        const bool sameOrder = meetings.size() == m_order.size()
            && std::equal(meetings.cbegin(),
                meetings.cend(),
                m_order.cbegin(),
                [](const Meeting &meeting, const QString &id) { return meeting.id == id; });
        if (!sameOrder) {
            QStringList order;
            order.reserve(meetings.size());
            for (const Meeting &meeting : meetings)
                order.append(meeting.id);
            const QSet<QString> listed(order.cbegin(), order.cend());
            for (auto it = m_entries.begin(); it != m_entries.end();) {
                if (listed.contains(it.key())) {
                    ++it;
                    continue;
                }
                for (const Item &item : std::as_const(it->items))
                    changes.removed.append(item.id);
                it = m_entries.erase(it);
            }
            changes.reordered = changes.reordered || keptOrderChanged(m_order, order, listed);
            m_order = std::move(order);
        }

        if (!toParse.isEmpty() || !changes.isEmpty()) {
            // Found once per meeting; a lookup by value would copy every entry.
            QList<const QList<Item> *> lists;
            lists.reserve(m_order.size());
            qsizetype total = 0;
            for (const QString &id : std::as_const(m_order)) {
                const auto found = m_entries.constFind(id);
                if (found == m_entries.cend() || found->items.isEmpty())
                    continue;
                lists.append(&found->items);
                total += found->items.size();
            }
            QList<Item> items;
            items.reserve(total);
            for (const QList<Item> *list : std::as_const(lists))
                items.append(*list);
            m_items = std::move(items);
        }
        // Held so that a later refresh can tell the same list by its data; a changed list has
        // been detached from this one.
        m_seen = meetings;
        m_offsets.clear();
        m_positions.clear();
        return changes;
    }

    // The same as a rebuild that looks at the notes of `meetingID` alone, after an edit of
    // them. When the meetings are those of the last rebuild, only that meeting's rows of the
    // list are replaced.
    RowChanges refresh(const QList<Meeting> &meetings, const QString &meetingID, const StampsOf &stampsOf)
    {
        if (!sameMeetings(meetings)) {
            const QSet<QString> only{meetingID};
            return rebuild(meetings, stampsOf, &only);
        }
        const qsizetype index = positionOf(meetingID);
        if (index < 0)
            return {}; // not listed: it has no rows
        const Meeting &meeting = meetings[index];
        Entry &entry = m_entries[meetingID];
        const qint64 readAt = FileStamp::fileSystemNow();
        const NoteStamps stamps = stampsOf(meeting);
        if (entry.settled && entry.stamps == stamps)
            return {};
        QList<Item> parsed = m_parse(meeting);
        RowChanges changes = RowChanges::between(entry.items, parsed, [](const Item &item) { return item.id; });

        // The meeting's rows are replaced in place: the other rows are neither copied nor moved
        // unless the count changed.
        const qsizetype start = m_offsets[index];
        const qsizetype before = entry.items.size();
        const qsizetype after = parsed.size();
        if (after > before)
            m_items.insert(start + before, after - before, Item());
        else if (after < before)
            m_items.remove(start + after, before - after);
        for (qsizetype k = 0; k < after; ++k)
            m_items[start + k] = parsed[k];
        if (after != before)
            for (qsizetype i = index + 1; i < m_offsets.size(); ++i)
                m_offsets[i] += after - before;

        entry.stamps = stamps;
        entry.settled = stamps.notes.settled(readAt) && stamps.myNotes.settled(readAt);
        entry.items = std::move(parsed);
        return changes;
    }

    // After the fields of one meeting changed (`meetings`, the list with its new fields; its
    // place may have changed, no other meeting's did): its notes are read again and its rows
    // put in their place. Nothing else is read, compared or copied but the list itself.
    RowChanges meetingChanged(const QList<Meeting> &meetings, const QString &meetingID, const StampsOf &stampsOf)
    {
        const auto entry = m_entries.find(meetingID);
        if (entry == m_entries.end() || m_order.size() != meetings.size()) {
            const QSet<QString> only{meetingID};
            return rebuild(meetings, stampsOf, &only);
        }
        const qsizetype oldAt = positionOf(meetingID);
        qsizetype newAt = oldAt;
        if (oldAt < 0 || oldAt >= meetings.size() || meetings[oldAt].id != meetingID) {
            newAt = -1;
            for (qsizetype i = 0; i < meetings.size() && newAt < 0; ++i)
                if (meetings[i].id == meetingID)
                    newAt = i;
        }
        if (oldAt < 0 || newAt < 0) {
            const QSet<QString> only{meetingID};
            return rebuild(meetings, stampsOf, &only);
        }
        const Meeting &meeting = meetings[newAt];
        const qint64 readAt = FileStamp::fileSystemNow();
        const NoteStamps stamps = stampsOf(meeting);
        QList<Item> parsed = m_parse(meeting);
        RowChanges changes = RowChanges::between(entry->items, parsed, [](const Item &item) { return item.id; });
        const qsizetype before = entry->items.size();
        const qsizetype after = parsed.size();
        if (newAt == oldAt) {
            // In place, as an edit of its notes is.
            const qsizetype start = m_offsets[oldAt];
            if (after > before)
                m_items.insert(start + before, after - before, Item());
            else if (after < before)
                m_items.remove(start + after, before - after);
            for (qsizetype k = 0; k < after; ++k)
                m_items[start + k] = parsed[k];
            if (after != before)
                for (qsizetype i = oldAt + 1; i < m_offsets.size(); ++i)
                    m_offsets[i] += after - before;
        } else {
            // Its rows leave their place and go where the meeting now stands.
            m_items.remove(m_offsets[oldAt], before);
            m_order.remove(oldAt);
            m_order.insert(newAt, meetingID);
            m_offsets.clear();
            m_positions.clear();
            const qsizetype start = offsetBefore(newAt);
            m_items.insert(start, after, Item());
            for (qsizetype k = 0; k < after; ++k)
                m_items[start + k] = parsed[k];
            if (before > 0 || after > 0)
                changes.reordered = true;
        }
        entry->meeting = meeting;
        entry->stamps = stamps;
        entry->settled = stamps.notes.settled(readAt) && stamps.myNotes.settled(readAt);
        entry->items = std::move(parsed);
        m_seen = meetings;
        return changes;
    }

    // After one meeting left the list (`meetings`, the list without it): its rows go, and
    // nothing else is read or copied but the list itself.
    RowChanges removeMeeting(const QList<Meeting> &meetings, const QString &meetingID, const StampsOf &stampsOf)
    {
        const qsizetype at = m_order.indexOf(meetingID);
        if (at < 0 || m_order.size() != meetings.size() + 1) {
            const QSet<QString> none;
            return rebuild(meetings, stampsOf, &none);
        }
        RowChanges changes;
        if (const auto found = m_entries.constFind(meetingID); found != m_entries.cend()) {
            if (!found->items.isEmpty()) {
                const qsizetype start = offsetBefore(at);
                m_items.remove(start, found->items.size());
                for (const Item &item : found->items)
                    changes.removed.append(item.id);
            }
            m_entries.erase(found);
        }
        m_order.remove(at);
        m_seen = meetings;
        m_offsets.clear();
        m_positions.clear();
        return changes;
    }

    // After one meeting joined the list (`meetings`, the list with it): its notes are read and
    // its rows put in their place.
    RowChanges insertMeeting(const QList<Meeting> &meetings, const QString &meetingID, const StampsOf &stampsOf)
    {
        qsizetype at = -1;
        for (qsizetype i = 0; i < meetings.size() && at < 0; ++i)
            if (meetings[i].id == meetingID)
                at = i;
        if (at < 0 || m_order.size() + 1 != meetings.size() || m_entries.contains(meetingID)) {
            const QSet<QString> only{meetingID};
            return rebuild(meetings, stampsOf, &only);
        }
        const Meeting &meeting = meetings[at];
        const qint64 readAt = FileStamp::fileSystemNow();
        const NoteStamps stamps = stampsOf(meeting);
        QList<Item> parsed = m_parse(meeting);
        RowChanges changes;
        for (const Item &item : std::as_const(parsed))
            changes.added.append(item.id);
        const qsizetype start = offsetBefore(at);
        m_items.insert(start, parsed.size(), Item());
        for (qsizetype k = 0; k < parsed.size(); ++k)
            m_items[start + k] = parsed[k];
        m_order.insert(at, meetingID);
        m_entries.insert(meetingID,
            Entry{meeting, stamps, stamps.notes.settled(readAt) && stamps.myNotes.settled(readAt), std::move(parsed)});
        m_seen = meetings;
        m_offsets.clear();
        m_positions.clear();
        return changes;
    }

    const QList<Item> &items() const { return m_items; }
    // The rows of one meeting (none when it has none or is not listed).
    const QList<Item> *itemsOf(const QString &meetingID) const
    {
        const auto found = m_entries.constFind(meetingID);
        return found == m_entries.cend() ? nullptr : &found->items;
    }
    // Lets go of the copy of the meeting list it holds, so that the owner can edit that list in
    // place; meetingChanged() takes the new one.
    void releaseMeetings() { m_seen = {}; }
    // Forgets everything read: the next rebuild parses every meeting.
    void clear()
    {
        m_entries.clear();
        m_order.clear();
        m_items.clear();
        m_seen.clear();
        m_offsets.clear();
        m_positions.clear();
    }

private:
    static constexpr qsizetype parallelFrom = 32;

    struct Entry {
        Meeting meeting;
        NoteStamps stamps;
        bool settled = false;
        QList<Item> items;
    };

    // Side by side on the thread pool, but a few on this thread: one edited note is not worth
    // waking the pool for.
    template <typename F> static auto mapped(const QList<qsizetype> &indexes, F f)
    {
        using Result = std::invoke_result_t<F, qsizetype>;
        if (indexes.size() >= parallelFrom)
            return QtConcurrent::blockingMapped<QList<Result>>(indexes, f);
        QList<Result> results;
        results.reserve(indexes.size());
        for (const qsizetype i : indexes)
            results.append(f(i));
        return results;
    }

    // Whether the meetings in both orders come in a different sequence in the new one.
    static bool keptOrderChanged(const QStringList &before, const QStringList &after, const QSet<QString> &listed)
    {
        const QSet<QString> old(before.cbegin(), before.cend());
        qsizetype b = 0;
        for (const QString &id : after) {
            if (!old.contains(id))
                continue;
            while (b < before.size() && !listed.contains(before[b]))
                ++b;
            if (b >= before.size() || before[b] != id)
                return true;
            ++b;
        }
        return false;
    }

    // How many rows the meetings before position `at` of the order hold.
    qsizetype offsetBefore(qsizetype at) const
    {
        qsizetype offset = 0;
        for (qsizetype i = 0; i < at; ++i)
            if (const auto found = m_entries.constFind(m_order[i]); found != m_entries.cend())
                offset += found->items.size();
        return offset;
    }

    bool sameMeetings(const QList<Meeting> &meetings) const
    {
        return meetings.size() == m_seen.size() && meetings.constData() == m_seen.constData()
            && m_order.size() == meetings.size();
    }

    // The meeting's position in the order, with the offsets of every meeting's rows made on
    // the first refresh after a rebuild; -1 when it is not listed.
    qsizetype positionOf(const QString &meetingID)
    {
        if (m_offsets.isEmpty() && !m_order.isEmpty()) {
            m_offsets.reserve(m_order.size());
            m_positions.reserve(m_order.size());
            qsizetype offset = 0;
            for (qsizetype i = 0; i < m_order.size(); ++i) {
                m_offsets.append(offset);
                m_positions.insert(m_order[i], i);
                const auto found = m_entries.constFind(m_order[i]);
                offset += found == m_entries.cend() ? 0 : found->items.size();
            }
        }
        return m_positions.value(meetingID, -1);
    }

    Parse m_parse;
    QHash<QString, Entry> m_entries;
    QStringList m_order;
    QList<Item> m_items;
    QList<Meeting> m_seen;
    QList<qsizetype> m_offsets;
    QHash<QString, qsizetype> m_positions;
};
