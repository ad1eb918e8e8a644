/*
 * Finds the first event in list order that is under way at a given moment, with 300 seconds of
 * margin at both ends.
 */
#include "Core/recorder/RecorderCalendar.h"

std::optional<CalEvent> RecorderCalendar::currentEvent(const QDateTime &now) const
{
    const QList<CalEvent> all = events();
    for (const CalEvent &event : all) {
        // An event from 10:00 to 11:00 matches from 9:55 to 11:05, both included.
        if (event.start.addSecs(-300) <= now && event.end.addSecs(300) >= now)
            return event;
    }
    return std::nullopt;
}
