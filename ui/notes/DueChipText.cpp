/*
 * Formats a due date and tells whether it has passed; an untimed date due today is not overdue at
 * any hour.
 */
#include "ui/notes/DueChipText.h"

#include "Core/base/DateText.h"

namespace DueChipText {

QString label(const QDateTime &due, bool hasTime)
{
    return DateText::format(due, hasTime ? QStringLiteral("d MMM HH:mm") : QStringLiteral("d MMM"));
}

bool isOverdue(const QDateTime &due, bool hasTime, const QDateTime &now)
{
    const QDateTime reference = hasTime ? now : now.toLocalTime().date().startOfDay();
    return due < reference;
}

} // namespace DueChipText
