#include "Core/base/UiLanguage.h"

#include "Core/base/Defaults.h"

#include <QLocale>

namespace UiLanguage {

QStringList preferredLanguages()
{
    if (const auto stored = Defaults::shared().stringArray(QStringLiteral("AppleLanguages")))
        return *stored;
    return QLocale::system().uiLanguages();
}

QString resolvedCode()
{
    const auto chosen = Defaults::shared().string(QStringLiteral("appLanguage"));
    if (chosen == QLatin1String("it"))
        return QStringLiteral("it");
    if (chosen == QLatin1String("en"))
        return QStringLiteral("en");
    const QStringList languages = preferredLanguages();
    if (!languages.isEmpty() && languages.first().startsWith(QLatin1String("en")))
        return QStringLiteral("en");
    return QStringLiteral("it");
}

} // namespace UiLanguage
