#pragma once

#include "Core/store/DecisionItem.h"
#include "Core/store/Meeting.h"
#include "Core/store/MeetingItemCache.h"
#include "Core/store/RowChanges.h"

#include <QList>

// The decisions list: every decision bullet of the AI notes, newest meeting first. Kept per
// meeting, so that a rebuild parses only the notes that changed. Main thread only.
class DecisionBook
{
public:
    DecisionBook();

    // Up to date with the meetings and the notes as they stand on disk.
    RowChanges rebuild(const QList<Meeting> &meetings);
    // The same with the notes' stamps as a read of the library just took them.
    RowChanges rebuild(const QList<Meeting> &meetings, const MeetingItemCache<DecisionItem>::StampsOf &stampsOf);
    // The same when the notes of no meeting outside `changed` changed since the last rebuild.
    RowChanges rebuild(const QList<Meeting> &meetings, const QSet<QString> &changed);
    // What it knows of every meeting's notes, for a look for changes on another thread.
    [[nodiscard]] MeetingItemCache<DecisionItem>::Known known() const { return m_cache.known(); }
    // The same after the fields of one meeting changed (its date, say) and no note did.
    RowChanges meetingChanged(const QList<Meeting> &meetings, const QString &meetingID);
    // The same when only its "meta.json" changed: its rows take the new fields, no note is read.
    RowChanges meetingFieldsChanged(const QList<Meeting> &meetings, const QString &meetingID);
    void releaseMeetings() { m_cache.releaseMeetings(); }
    const QList<DecisionItem> &items() const { return m_sorted; }

    // The decisions of one meeting's "notes.md".
    static QList<DecisionItem> parse(const Meeting &meeting);
    // An item parsed on the thread pool made the list's own (see MeetingItemCache::Keep).
    static void keep(DecisionItem &item, const Meeting &meeting);

private:
    RowChanges changed(const QList<Meeting> &meetings, const QString &meetingID, bool fieldsOnly);
    // The list in date order from the cache's, with the changes of the rebuild.
    RowChanges sortFromCache(RowChanges changes);

    MeetingItemCache<DecisionItem> m_cache;
    QList<DecisionItem> m_sorted;
};
