#pragma once

#include "Core/services/CalendarBackend.h"

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QSet>
#include <QString>

#include <chrono>
#include <optional>

// Reads the events of one iCalendar text through libical: recurring events expanded over a
// window (RRULE, RDATE, EXDATE, RECURRENCE-ID overrides), TZID, UTC and floating times.
namespace IcalReader {

// Occurrences a calendar keeps within the window, and recurrence steps its rules may walk.
// A hostile rule (one event every second) would otherwise fill memory and take minutes.
inline constexpr qsizetype kMaxOccurrences = 20000;
inline constexpr qsizetype kMaxSteps = 500000;
// One step of a rule whose filters rarely match costs libical thousands of its own: processor
// time is budgeted too.
inline constexpr std::chrono::milliseconds kMaxTime{2000};
// libical's parse grows with the square of one line's length: longer lines are left out.
inline constexpr qsizetype kMaxLineBytes = 1024 * 1024;

// What a read may still spend; it is shared by the files of one calendar (and of one load).
struct Budget {
    qsizetype occurrences = kMaxOccurrences;
    qsizetype steps = kMaxSteps;
    std::chrono::milliseconds time = kMaxTime; // processor time spent walking rules

    friend bool operator==(const Budget &, const Budget &) = default;
};

struct Result {
    std::optional<QString> calendarName; // X-WR-CALNAME
    QList<CalendarBackend::Occurrence> occurrences; // those overlapping the window, in file order
    bool cut = false; // the budget ran out: what fitted is kept
    qsizetype stepsUsed = 0;
    std::chrono::milliseconds timeUsed{0};
    int longLines = 0; // lines over kMaxLineBytes, left out before parsing
};

// None when the text holds no calendar at all. `userAddresses` are the lower-case mail
// addresses that mark a participant as the current user.
[[nodiscard]] std::optional<Result> read(const QByteArray &text,
    const QDateTime &from,
    const QDateTime &to,
    const QSet<QString> &userAddresses = {},
    const Budget &budget = {});

// The text libical is given: NUL bytes taken out (libical stops at the first) and lines over
// kMaxLineBytes (folded lines counted whole) left out; `longLines` counts those.
[[nodiscard]] QByteArray cleaned(const QByteArray &text, int *longLines = nullptr);

// Whether a TZID may be looked up among the system's zone files: a name, never a path.
[[nodiscard]] bool isZoneName(const QByteArray &tzid);

// Whether the text is one iCalendar object that libical can read.
[[nodiscard]] bool isCalendar(const QByteArray &text);

} // namespace IcalReader
