#include "ui/actions/ShortDate.h"

#include "Core/base/DateText.h"

QString ShortDate::text(const QDateTime &date)
{
    // DateText fixes its locale once per process, at first use.
    return DateText::format(date, QStringLiteral("d MMM yyyy"));
}
