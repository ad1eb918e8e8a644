#pragma once

#include "Core/store/CalEvent.h"

#include <QDateTime>
#include <QList>
#include <QString>

#include <optional>

class MeetingStore;

// The one sentence under the home screen's greeting that recalls an earlier meeting: a
// promise made or owed, or how long ago the same subject last came up. Pure reads of the
// store; "now" is handed in.
namespace MemoryLine {

struct Line {
    QString text; // the sentence shown
    QString meetingID; // the meeting to open
    std::optional<QString> file; // the note file of the action; none for a meeting's age
    std::optional<int> line; // the action's line in that file
    QString source; // the project, or the meeting's title without one
    std::optional<QString> project;

    friend bool operator==(const Line &, const Line &) = default;
};

// For the next event of today that has not ended: the open action, or the age, of the
// meeting most related to it ("Oggi ci torni…").
[[nodiscard]] std::optional<Line> todayWithAPast(
    const MeetingStore &store, const QList<CalEvent> &events, const QDateTime &now);
// The open action of the most recent meeting ("Nell'ultima riunione…").
[[nodiscard]] std::optional<Line> lastOpenPromise(const MeetingStore &store);

// An action text cut to one line: at most 72 characters before the last space, no dangling
// "(" word, then "…".
[[nodiscard]] QString shorten(const QString &text);
// Whole days elapsed from the date to now in the local calendar; none for an invalid date.
[[nodiscard]] std::optional<qint64> daysAgo(const QDateTime &date, const QDateTime &now);

} // namespace MemoryLine
