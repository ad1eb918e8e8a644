/*
 * Writes short dates by handing DateText a fixed pattern and the process's date locale.
 */
#include "ui/theme/ShortDate.h"

#include "Core/base/DateText.h"

namespace ShortDate {

QString localeName()
{
    return DateText::localeName();
}

QString format(const QDateTime &date)
{
    return DateText::format(date, QStringLiteral("d MMM yyyy"), localeName());
}

} // namespace ShortDate
