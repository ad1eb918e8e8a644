#pragma once

#include "Core/store/CalEvent.h"
#include "Core/store/Meeting.h"

#include <QDateTime>
#include <QList>
#include <QString>

class MeetingStore;

// The material of one question across meetings: the notes the full-text search finds for
// it and the upcoming calendar commitments.
namespace AskAllContext {

inline constexpr int s_maxNotes = 8;
inline constexpr int s_maxCharsPerNote = 1600;
inline constexpr int s_maxEvents = 12;

struct Context {
    QString text;
    QList<Meeting> meetings; // those whose notes went into the text, in its order
};

// `events`: the calendar's events in the calendar's order.
[[nodiscard]] Context build(
    const QString &question, const MeetingStore &store, const QList<CalEvent> &events, const QDateTime &now);

// The first `max` events not yet ended at `now` (one in progress counts), one line each
// under a heading; empty when there are none.
[[nodiscard]] QString calendar(const QList<CalEvent> &events, const QDateTime &now, int max);

} // namespace AskAllContext
