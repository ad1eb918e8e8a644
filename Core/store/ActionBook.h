#pragma once

#include "Core/store/ActionItem.h"
#include "Core/store/Meeting.h"
#include "Core/store/MeetingItemCache.h"
#include "Core/store/RowChanges.h"

#include <QList>
#include <QSet>
#include <QString>

// The action list: every action line of the notes, newest meeting first, "notes.md" before
// "mynotes.md", a meeting's repeats left out. Kept per meeting, so that an edit of one note
// parses that note alone. Main thread only.
class ActionBook
{
public:
    using StampsOf = MeetingItemCache<ActionItem>::StampsOf;

    ActionBook();

    // Up to date with the meetings; `stampsOf` says what their notes look like now.
    RowChanges rebuild(const QList<Meeting> &meetings, const StampsOf &stampsOf);
    // The same, when only the notes of `changed` may have changed.
    RowChanges refresh(const QList<Meeting> &meetings, const QSet<QString> &changed);
    const QList<ActionItem> &items() const { return m_cache.items(); }

    // The actions of one meeting's notes, as they stand on disk.
    static QList<ActionItem> parse(const Meeting &meeting);
    // Stats both note files of a meeting.
    static MeetingFolder::NoteStamps noteStamps(const Meeting &meeting);

private:
    MeetingItemCache<ActionItem> m_cache;
};
