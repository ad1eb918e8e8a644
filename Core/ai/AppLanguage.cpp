/*
 * Stores the chosen language and turns it into the codes the rest of the program uses. A single
 * table, s_raw, maps the values to their stored texts in both directions, so reading and writing
 * agree. Setting a language saves the choice first and then updates the separate interface
 * preference. Resolving reduces a choice to one of two codes.
 */
#include "Core/ai/AppLanguage.h"

#include "Core/base/Defaults.h"
#include "Core/base/RawEnum.h"
#include "Core/base/SettingsKeys.h"
#include "Core/base/UiLanguage.h"

namespace {
const QString appLanguageKey = SettingsKeys::appLanguage.name();
const QString appleLanguagesKey = SettingsKeys::appleLanguages.name();

constexpr auto s_raw = rawEnum<AppLanguage>({
    {AppLanguage::system, u"system"},
    {AppLanguage::it, u"it"},
    {AppLanguage::en, u"en"},
});
} // namespace

namespace AppLanguages {

QList<AppLanguage> allCases()
{
    return s_raw.allCases();
}

QString rawValue(AppLanguage language)
{
    return s_raw.raw(language);
}

std::optional<AppLanguage> fromRaw(const QString &raw)
{
    return s_raw.fromRaw(raw);
}

AppLanguage current()
{
    return fromRaw(SettingsKeys::text(SettingsKeys::appLanguage)).value_or(AppLanguage::system);
}

void set(AppLanguage language)
{
    Defaults::shared().set(appLanguageKey, rawValue(language));
    applyToInterface(language);
}

void applyToInterface(AppLanguage language)
{
    if (language == AppLanguage::system)
        Defaults::shared().remove(appleLanguagesKey);
    else
        Defaults::shared().set(appleLanguagesKey, QVariantList{rawValue(language)});
}

QString resolvedCode(AppLanguage language)
{
    // An explicit language answers for itself, without a look at the settings; only `system` goes
    // on below.
    switch (language) {
    case AppLanguage::it:
        return QStringLiteral("it");
    case AppLanguage::en:
        return QStringLiteral("en");
    case AppLanguage::system:
        break;
    }
    // The stored choice is the one the dates use; the system rule lives in one place.
    if (current() == AppLanguage::system)
        return UiLanguage::resolvedCode();
    // Reached when the caller passes `system` while another language is stored. A first entry of
    // "en-GB" gives "en"; "fr-FR" or an empty list gives "it".
    const QStringList preferred = UiLanguage::preferredLanguages();
    return !preferred.isEmpty() && preferred.first().startsWith(QLatin1String("en")) ? QStringLiteral("en")
                                                                                     : QStringLiteral("it");
}

QString whisperCode(AppLanguage language)
{
    return resolvedCode(language);
}

} // namespace AppLanguages
