#pragma once

#include <QDateTime>
#include <QString>

// The due-date chip of a to-do: its text and whether the date has passed.
namespace DueChipText {

// "d MMM", or "d MMM HH:mm" for a timed date, in the interface language of the process.
[[nodiscard]] QString label(const QDateTime &due, bool hasTime);

// A timed date is overdue once `now` passes it; a date without time once its day is over
// (it is earlier than the start of the day `now` falls on, in local time).
[[nodiscard]] bool isOverdue(const QDateTime &due, bool hasTime, const QDateTime &now);

} // namespace DueChipText
