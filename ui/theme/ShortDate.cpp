#include "ui/theme/ShortDate.h"

#include "Core/base/DateText.h"
#include "Core/base/UiLanguage.h"

namespace ShortDate {

QString localeName()
{
    static const QString locale
        = UiLanguage::resolvedCode() == QLatin1String("en") ? QStringLiteral("en_US") : QStringLiteral("it_IT");
    return locale;
}

QString format(const QDateTime &date)
{
    return DateText::format(date, QStringLiteral("d MMM yyyy"), localeName());
}

} // namespace ShortDate
