/*
 * Settles the interface language as Italian or English from a stored choice first, then from the
 * preferred languages, asking Defaults again on each call.
 */
#include "Core/base/UiLanguage.h"

#include "Core/base/Defaults.h"
#include "Core/base/SettingsKeys.h"

#include <QLocale>

namespace UiLanguage {

QStringList preferredLanguages()
{
    if (const auto stored = Defaults::shared().stringArray(SettingsKeys::appleLanguages.name()))
        return *stored;
    return QLocale::system().uiLanguages();
}

QString resolvedCode()
{
    const auto chosen = Defaults::shared().string(SettingsKeys::appLanguage.name());
    if (chosen == QLatin1String("it"))
        return QStringLiteral("it");
    if (chosen == QLatin1String("en"))
        return QStringLiteral("en");
    const QStringList languages = preferredLanguages();
    // Only the first entry counts: "fr-FR" followed by "en-US" still gives "it".
    if (!languages.isEmpty() && languages.first().startsWith(QLatin1String("en")))
        return QStringLiteral("en");
    return QStringLiteral("it");
}

} // namespace UiLanguage
