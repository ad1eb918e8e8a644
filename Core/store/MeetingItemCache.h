#pragma once

#include "Core/store/FileStamp.h"
#include "Core/store/ListEdits.h"
#include "Core/store/Meeting.h"
#include "Core/store/MeetingFolder.h"
#include "Core/store/ReadingPool.h"
#include "Core/store/RowChanges.h"
#include "Core/store/ShiftedPositions.h"

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QTimeZone>

#include <algorithm>
#include <functional>
#include <numeric>
#include <optional>
#include <span>
#include <type_traits>
#include <utility>

// Items read from the two note files of every meeting (actions, decisions), with the stamps of
// the files each meeting's items came from. A rebuild parses again only the meetings whose notes
// or fields changed; the list is the one a full parse would give, in meeting order. The items are
// held once, in that list: a meeting knows how many of its rows stand there, and where they start
// is worked out when an edit needs it. One thread at a time: a copy may be rebuilt on a worker
// thread and moved back.
template <typename Item> class MeetingItemCache
{
public:
    using NoteStamps = MeetingFolder::NoteStamps;
    // Reads a meeting's items; runs on the thread pool.
    using Parse = std::function<QList<Item>(const Meeting &)>;
    // The stamps of a meeting's notes now; runs on the thread pool.
    using StampsOf = std::function<NoteStamps(const Meeting &)>;

    // Makes an item read on the thread pool the list's own: its meeting's texts taken from the
    // meeting the list holds, its other texts copied on the thread that keeps them (KeptText).
    using Keep = std::function<void(Item &, const Meeting &)>;

    explicit MeetingItemCache(Parse parse, Keep keep = {})
        : m_parse(std::move(parse))
        , m_keep(std::move(keep))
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
            const bool known = found != m_entries.cend() && found->source == Source::of(meeting);
            if (!known || !only || only->contains(meeting.id))
                toStamp.append(i);
        }
        const QList<NoteStamps> stamps = mapped(toStamp, [&](qsizetype i) { return stampsOf(meetings[i]); });

        QList<qsizetype> toParse;
        QList<NoteStamps> parseStamps;
        // A meeting whose notes are as they were read and whose project alone changed (a project
        // renamed) keeps its rows under the new project, without reading its notes again.
        QList<qsizetype> respelled; // in toParse, ascending
        for (qsizetype k = 0; k < toStamp.size(); ++k) {
            const Meeting &meeting = meetings[toStamp[k]];
            const auto found = m_entries.constFind(meeting.id);
            const bool unread = found != m_entries.cend() && found->settled && found->stamps == digestOf(stamps[k]);
            const Source source = Source::of(meeting);
            if (unread && found->source == source)
                continue;
            if (unread && found->source.sameButProject(source))
                respelled.append(toParse.size());
            toParse.append(toStamp[k]);
            parseStamps.append(stamps[k]);
        }
        if (!respelled.isEmpty())
            layOut();
        QList<qsizetype> positions(toParse.size());
        std::iota(positions.begin(), positions.end(), qsizetype(0));
        const QList<QList<Item>> parsed = mapped(positions, [&](qsizetype k) {
            const Meeting &meeting = meetings[toParse[k]];
            if (!std::binary_search(respelled.cbegin(), respelled.cend(), k))
                return m_parse(meeting);
            const std::span<const Item> kept = rowsOf(meeting.id);
            QList<Item> rows(kept.begin(), kept.end());
            for (Item &row : rows)
                row.folderName = meeting.folderName;
            return rows;
        });

        const bool sameOrder = meetings.size() == m_order.size()
            && std::equal(meetings.cbegin(),
                meetings.cend(),
                m_order.cbegin(),
                [](const Meeting &meeting, const QString &id) { return meeting.id == id; });
        if (toParse.isEmpty() && sameOrder) {
            m_seen = meetings;
            return {};
        }
        // Where each meeting's rows stand in the list as it is, before anything changes.
        layOut();
        QHash<QString, qsizetype> parsedOf;
        parsedOf.reserve(toParse.size());
        for (qsizetype k = 0; k < toParse.size(); ++k)
            parsedOf.insert(meetings[toParse[k]].id, k);

        // The new list from the rows just read, made the list's own, and the rows kept, taken
        // from the list as it is.
        qsizetype total = 0;
        for (const Meeting &meeting : meetings) {
            if (const auto k = parsedOf.constFind(meeting.id); k != parsedOf.cend())
                total += parsed[*k].size();
            else
                total += qsizetype(rowsOf(meeting.id).size());
        }
        QList<Item> items;
        items.reserve(total);
        QList<qsizetype> startOf(toParse.size(), 0); // where the rows just read stand in it
        // The new order is that of `meetings`: it is laid out as the list is made, so that a
        // later move of one meeting shifts the layout instead of making it again.
        QList<qsizetype> offsets;
        offsets.reserve(meetings.size());
        QHash<QString, qsizetype> placeOf;
        placeOf.reserve(meetings.size());
        for (const Meeting &meeting : meetings) {
            placeOf.insert(meeting.id, offsets.size());
            offsets.append(items.size());
            if (const auto k = parsedOf.constFind(meeting.id); k != parsedOf.cend()) {
                startOf[*k] = items.size();
                for (const Item &item : parsed[*k]) {
                    items.append(item);
                    if (m_keep)
                        m_keep(items.last(), meeting);
                }
            } else {
                for (const Item &item : rowsOf(meeting.id))
                    items.append(item);
            }
        }

        // The changes name the rows by the ids the list keeps: views hold on to them.
        RowChanges changes;
        for (qsizetype k = 0; k < toParse.size(); ++k) {
            const std::span<const Item> now(items.constData() + startOf[k], size_t(parsed[k].size()));
            changes.append(
                RowChanges::between(rowsOf(meetings[toParse[k]].id), now, [](const Item &item) { return item.id(); }));
        }
        QStringList order;
        QSet<QString> gone;
        if (!sameOrder) {
            order.reserve(meetings.size());
            for (const Meeting &meeting : meetings)
                order.append(meeting.id);
            const QSet<QString> listed(order.cbegin(), order.cend());
            for (auto it = m_entries.cbegin(); it != m_entries.cend(); ++it) {
                if (listed.contains(it.key()))
                    continue;
                for (const Item &item : rowsOf(it.key()))
                    changes.removed.append(item.id());
                gone.insert(it.key());
            }
            changes.reordered = changes.reordered || keptOrderChanged(m_order, order, listed);
        }
        m_items = std::move(items);
        for (qsizetype k = 0; k < toParse.size(); ++k) {
            const Meeting &meeting = meetings[toParse[k]];
            Entry &entry = m_entries[meeting.id];
            entry.source = Source::of(meeting);
            entry.stamps = digestOf(parseStamps[k]);
            entry.settled = parseStamps[k].notes.settled(readAt) && parseStamps[k].myNotes.settled(readAt);
            entry.count = parsed[k].size();
        }
        if (!sameOrder) {
            for (const QString &id : std::as_const(gone))
                m_entries.remove(id);
            m_order = std::move(order);
        }
        // Held so that a later refresh can tell the same list by its data; a changed list has
        // been detached from this one.
        m_seen = meetings;
        m_offsets = std::move(offsets);
        m_positions.reset(std::move(placeOf));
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
        if (entry.settled && entry.stamps == digestOf(stamps))
            return {};
        const QList<Item> parsed = m_parse(meeting);
        const RowChanges changes
            = RowChanges::between(rowsOf(meetingID), parsed, [](const Item &item) { return item.id(); });
        replaceRows(index, entry.count, parsed);
        entry.stamps = digestOf(stamps);
        entry.settled = stamps.notes.settled(readAt) && stamps.myNotes.settled(readAt);
        entry.count = parsed.size();
        return changes;
    }

    // After the fields of one meeting changed (`meetings`, the list with its new fields; its
    // place may have changed, no other meeting's did): its notes are read again and its rows
    // put in their place. Nothing else is read, compared or copied but the list itself.
    RowChanges meetingChanged(const QList<Meeting> &meetings, const QString &meetingID, const StampsOf &stampsOf)
    {
        return changedIn(meetings, meetingID, stampsOf, {});
    }
    // The same when its notes are known not to have changed (the store wrote its "meta.json"
    // alone): its rows are taken as they are and `refit` gives each the meeting's new fields, so
    // no note is read on this thread. A meeting never read is read as meetingChanged() reads it.
    using Refit = std::function<void(Item &, const Meeting &)>;
    RowChanges fieldsChanged(
        const QList<Meeting> &meetings, const QString &meetingID, const StampsOf &stampsOf, const Refit &refit)
    {
        return changedIn(meetings, meetingID, stampsOf, refit);
    }

private:
    RowChanges changedIn(
        const QList<Meeting> &meetings, const QString &meetingID, const StampsOf &stampsOf, const Refit &refit)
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
        QList<Item> parsed;
        if (refit) {
            const std::span<const Item> kept = rowsOf(meetingID);
            parsed = QList<Item>(kept.begin(), kept.end());
            for (Item &row : parsed)
                refit(row, meeting);
        } else {
            const qint64 readAt = FileStamp::fileSystemNow();
            const NoteStamps stamps = stampsOf(meeting);
            parsed = m_parse(meeting);
            entry->stamps = digestOf(stamps);
            entry->settled = stamps.notes.settled(readAt) && stamps.myNotes.settled(readAt);
        }
        RowChanges changes = RowChanges::between(rowsOf(meetingID), parsed, [](const Item &item) { return item.id(); });
        const qsizetype before = entry->count;
        const qsizetype after = parsed.size();
        if (newAt == oldAt) {
            // In place, as an edit of its notes is.
            replaceRows(oldAt, before, parsed);
        } else {
            // Its rows leave their place and go where the meeting now stands.
            ListEdits::removeAt(m_items, m_offsets[oldAt], before);
            unplace(oldAt, before);
            const qsizetype start = place(newAt, meetingID, after);
            ListEdits::insertAt(m_items, start, after, Item());
            for (qsizetype k = 0; k < after; ++k)
                m_items[start + k] = parsed[k];
            if (before > 0 || after > 0)
                changes.reordered = true;
        }
        entry->source = Source::of(meeting);
        entry->count = after;
        m_seen = meetings;
        return changes;
    }

public:
    // After one meeting left the list (`meetings`, the list without it): its rows go, and
    // nothing else is read or copied but the list itself.
    RowChanges removeMeeting(const QList<Meeting> &meetings, const QString &meetingID, const StampsOf &stampsOf)
    {
        const qsizetype at = positionOf(meetingID);
        if (at < 0 || m_order.size() != meetings.size() + 1) {
            const QSet<QString> none;
            return rebuild(meetings, stampsOf, &none);
        }
        RowChanges changes;
        qsizetype count = 0;
        if (const auto found = m_entries.constFind(meetingID); found != m_entries.cend()) {
            count = found->count;
            if (count > 0) {
                const qsizetype start = m_offsets[at];
                for (qsizetype k = 0; k < count; ++k)
                    changes.removed.append(m_items.at(start + k).id());
                ListEdits::removeAt(m_items, start, count);
            }
            m_entries.erase(found);
        }
        unplace(at, count);
        m_seen = meetings;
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
        const QList<Item> parsed = m_parse(meeting);
        RowChanges changes;
        for (const Item &item : parsed)
            changes.added.append(item.id());
        layOut();
        const qsizetype start = place(at, meetingID, parsed.size());
        ListEdits::insertAt(m_items, start, parsed.size(), Item());
        for (qsizetype k = 0; k < parsed.size(); ++k)
            m_items[start + k] = parsed[k];
        m_entries.insert(meetingID,
            Entry{Source::of(meeting),
                digestOf(stamps),
                stamps.notes.settled(readAt) && stamps.myNotes.settled(readAt),
                parsed.size()});
        m_seen = meetings;
        return changes;
    }

    // After the project of some meetings changed and nothing else of them (a project renamed
    // or deleted): their rows take the new project where they stand, and nothing is read.
    // `projects` holds the new project of each, empty for none.
    RowChanges respell(const QHash<QString, QString> &projects)
    {
        // Their rows, found through the layout when there is one (the other meetings are not
        // walked), else by one walk of the order that makes none. The rows' own project changes;
        // the meeting's recorded fields are left for the next rebuild, which finds its notes as
        // they were and takes the rows as they are.
        struct Span {
            qsizetype start = 0; // the first row
            qsizetype count = 0;
            const QString *id = nullptr;
        };
        QList<Span> spans; // in list order below
        spans.reserve(projects.size());
        if (!m_offsets.isEmpty()) {
            for (auto it = projects.cbegin(); it != projects.cend(); ++it) {
                const qsizetype position = m_positions.value(it.key(), -1);
                const auto entry = m_entries.constFind(it.key());
                if (position < 0 || entry == m_entries.cend() || entry->count == 0)
                    continue;
                spans.append({m_offsets[position], entry->count, &it.key()});
            }
            std::sort(spans.begin(), spans.end(), [](const Span &a, const Span &b) { return a.start < b.start; });
        } else {
            qsizetype start = 0;
            for (const QString &id : std::as_const(m_order)) {
                const auto entry = m_entries.constFind(id);
                if (entry == m_entries.cend())
                    continue;
                if (entry->count > 0 && projects.contains(id))
                    spans.append({start, entry->count, &id});
                start += entry->count;
            }
        }
        RowChanges changes;
        for (const Span &span : std::as_const(spans)) {
            const QString &named = projects.value(*span.id);
            const std::optional<QString> project = named.isEmpty() ? std::nullopt : std::optional(named);
            for (qsizetype k = span.start; k < span.start + span.count; ++k) {
                if (m_items.at(k).folderName == project)
                    continue;
                m_items[k].folderName = project;
                changes.changed.append(m_items.at(k).id());
            }
        }
        return changes;
    }

    const QList<Item> &items() const { return m_items; }
    // The rows of one meeting (none when it has none or is not listed), valid until the next
    // change.
    std::span<const Item> itemsOf(const QString &meetingID)
    {
        layOut();
        return rowsOf(meetingID);
    }
    // Works out where every meeting's rows stand, ahead of the first edit that needs it (a pass
    // over the list, on the thread that holds the cache: a worker's copy, say).
    void layOutNow() { layOut(); }
    // The meeting's place in the order the list was last laid out in; -1 when it is not listed.
    qsizetype placeOf(const QString &meetingID) { return positionOf(meetingID); }
    // Where the rows of one meeting stand in items(): the first and how many (none when it has
    // none or is not listed).
    std::pair<qsizetype, qsizetype> rangeOf(const QString &meetingID)
    {
        const std::span<const Item> rows = itemsOf(meetingID);
        if (rows.empty())
            return {0, 0};
        return {qsizetype(rows.data() - m_items.constData()), qsizetype(rows.size())};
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
        m_positions.reset();
    }

private:
    static constexpr qsizetype parallelFrom = 32;

    // The fields of a meeting its items are made from: a change of any other field (a web copy,
    // a duration) leaves them as they are. Held as digests, as the full-text index holds its
    // fingerprints: a copy of the fields for every meeting of a library takes megabytes. The
    // date counts as written (day, time, zone), so the same moment written otherwise is read
    // again.
    struct Source {
        quint64 butProject = 0; // folder, title, date
        quint64 all = 0; // and the project

        static Source of(const Meeting &meeting)
        {
            const QDateTime &date = meeting.date;
            const quint64 fields = qHashMulti(size_t(0x9e3779b97f4a7c15ULL),
                meeting.folder,
                meeting.title,
                date.isValid(),
                date.date().toJulianDay(),
                date.time().msecsSinceStartOfDay(),
                int(date.timeSpec()),
                date.timeSpec() == Qt::LocalTime && date.isValid() && date.isDaylightTime(),
                date.timeSpec() == Qt::OffsetFromUTC ? date.offsetFromUtc() : 0,
                date.timeSpec() == Qt::TimeZone ? date.timeZone().id() : QByteArray());
            return {fields, withProject(fields, meeting.folderName)};
        }
        static quint64 withProject(quint64 fields, const std::optional<QString> &folderName)
        {
            return folderName ? qHashMulti(fields, true, *folderName) : qHashMulti(fields, false);
        }
        [[nodiscard]] bool sameButProject(const Source &other) const { return butProject == other.butProject; }
        friend bool operator==(const Source &, const Source &) = default;
    };

    struct Entry {
        Source source;
        quint64 stamps = 0; // the digest of the notes' stamps its rows were read with
        bool settled = false;
        qsizetype count = 0; // its rows in the list
    };

    static quint64 digestOf(const NoteStamps &stamps)
    {
        return qHashMulti(size_t(0x9e3779b97f4a7c15ULL), stamps.notes, stamps.myNotes);
    }

public:
    // What the cache knew of every meeting's notes at one moment, for a look for changes on
    // another thread: the copy is shared until the cache next changes.
    class Known
    {
    public:
        Known() = default;

    private:
        friend class MeetingItemCache;
        QHash<QString, Entry> entries;
    };
    [[nodiscard]] Known known() const
    {
        Known known;
        known.entries = m_entries;
        return known;
    }
    // Whether a rebuild would read the notes of `meeting` again when their stamps are `stamps`:
    // any thread, several at once. A rebuild given the meetings this holds for as `only` ends
    // with the list a full rebuild gives, when no other note changed since the stamps were taken:
    // a meeting whose fields changed is found by the rebuild itself, which compares them over a
    // list other than its last one (a digest of the date's zone and daylight time per meeting,
    // the dearest part of a look at a large library, is not made twice).
    static bool changedAt(const Known &known, const Meeting &meeting, const NoteStamps &stamps)
    {
        const auto found = known.entries.constFind(meeting.id);
        return found == known.entries.cend() || !found->settled || found->stamps != digestOf(stamps);
    }

private:
    // Side by side on the thread pool, but a few on this thread: one edited note is not worth
    // waking the pool for.
    template <typename F> static auto mapped(const QList<qsizetype> &indexes, F f)
    {
        using Result = std::invoke_result_t<F, qsizetype>;
        if (indexes.size() >= parallelFrom)
            return ReadingPool::blockingMapped<QList<Result>>(indexes, f);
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
                offset += found->count;
        return offset;
    }

    // The meeting at position `at` of a laid-out order, with its `count` rows, leaves the order:
    // the layout of the others shifts and is not made again.
    void unplace(qsizetype at, qsizetype count)
    {
        const QString id = m_order.takeAt(at);
        if (m_offsets.isEmpty())
            return;
        m_offsets.remove(at);
        for (qsizetype i = at; i < m_offsets.size(); ++i)
            m_offsets[i] -= count;
        m_positions.removeAt(id, at);
    }

    // A meeting with `count` rows joins a laid-out order at position `at`; returns where its
    // rows go in the list, which the caller puts there.
    qsizetype place(qsizetype at, const QString &meetingID, qsizetype count)
    {
        const bool laidOut = !m_offsets.isEmpty() || m_order.isEmpty();
        const qsizetype start = !laidOut ? offsetBefore(at) : at < m_offsets.size() ? m_offsets[at] : m_items.size();
        m_order.insert(at, meetingID);
        if (!laidOut)
            return start;
        m_positions.insertAt(meetingID, at);
        m_offsets.insert(at, start);
        for (qsizetype i = at + 1; i < m_offsets.size(); ++i)
            m_offsets[i] += count;
        return start;
    }

    bool sameMeetings(const QList<Meeting> &meetings) const
    {
        return meetings.size() == m_seen.size() && meetings.constData() == m_seen.constData()
            && m_order.size() == meetings.size();
    }

    // The offsets of every meeting's rows and each meeting's position in the order, made when
    // first needed after a change of the order.
    void layOut()
    {
        if (!m_offsets.isEmpty() || m_order.isEmpty())
            return;
        m_offsets.reserve(m_order.size());
        m_positions.reset();
        m_positions.reserve(m_order.size());
        qsizetype offset = 0;
        for (qsizetype i = 0; i < m_order.size(); ++i) {
            m_offsets.append(offset);
            m_positions.put(m_order[i], i);
            const auto found = m_entries.constFind(m_order[i]);
            offset += found == m_entries.cend() ? 0 : found->count;
        }
    }

    // The meeting's position in the order; -1 when it is not listed.
    qsizetype positionOf(const QString &meetingID)
    {
        layOut();
        return m_positions.value(meetingID, -1);
    }

    // The rows of a listed meeting in the list as laid out last.
    std::span<const Item> rowsOf(const QString &meetingID) const
    {
        const qsizetype position = m_positions.value(meetingID);
        const auto entry = m_entries.constFind(meetingID);
        if (position < 0 || entry == m_entries.cend() || entry->count == 0)
            return {};
        return std::span<const Item>(m_items.constData() + m_offsets[position], size_t(entry->count));
    }

    // The `before` rows of the meeting at position `index` become `rows`, in place: the other
    // rows are neither copied nor moved unless the count changed.
    void replaceRows(qsizetype index, qsizetype before, const QList<Item> &rows)
    {
        const qsizetype start = m_offsets[index];
        const qsizetype after = rows.size();
        if (after > before)
            m_items.insert(start + before, after - before, Item());
        else if (after < before)
            m_items.remove(start + after, before - after);
        for (qsizetype k = 0; k < after; ++k)
            m_items[start + k] = rows[k];
        if (after != before)
            for (qsizetype i = index + 1; i < m_offsets.size(); ++i)
                m_offsets[i] += after - before;
    }

    Parse m_parse;
    Keep m_keep;
    QHash<QString, Entry> m_entries;
    QStringList m_order;
    QList<Item> m_items;
    QList<Meeting> m_seen;
    QList<qsizetype> m_offsets;
    ShiftedPositions m_positions;
};
