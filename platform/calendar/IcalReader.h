#pragma once

#include "Core/services/CalendarBackend.h"

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QSet>
#include <QString>

#include <optional>

// Reads the events of one iCalendar text through libical: recurring events expanded over a
// window (RRULE, RDATE, EXDATE, RECURRENCE-ID overrides), TZID, UTC and floating times.
namespace IcalReader {

struct Result {
    std::optional<QString> calendarName; // X-WR-CALNAME
    QList<CalendarBackend::Occurrence> occurrences; // those overlapping the window, in file order
};

// None when the text holds no calendar at all. `userAddresses` are the lower-case mail
// addresses that mark a participant as the current user.
[[nodiscard]] std::optional<Result> read(
    const QByteArray &text, const QDateTime &from, const QDateTime &to, const QSet<QString> &userAddresses = {});

// Whether the text is one iCalendar object that libical can read.
[[nodiscard]] bool isCalendar(const QByteArray &text);

} // namespace IcalReader
