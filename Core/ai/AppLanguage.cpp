#include "Core/ai/AppLanguage.h"

#include "Core/base/Defaults.h"
#include "Core/base/UiLanguage.h"

namespace {
const QString appLanguageKey = QStringLiteral("appLanguage");
const QString appleLanguagesKey = QStringLiteral("AppleLanguages");
} // namespace

namespace AppLanguages {

QList<AppLanguage> allCases()
{
    return {AppLanguage::system, AppLanguage::it, AppLanguage::en};
}

QString rawValue(AppLanguage language)
{
    switch (language) {
    case AppLanguage::system:
        return QStringLiteral("system");
    case AppLanguage::it:
        return QStringLiteral("it");
    case AppLanguage::en:
        return QStringLiteral("en");
    }
    return QStringLiteral("system");
}

std::optional<AppLanguage> fromRaw(const QString &raw)
{
    for (AppLanguage language : allCases())
        if (rawValue(language) == raw)
            return language;
    return std::nullopt;
}

AppLanguage current()
{
    const std::optional<QString> stored = Defaults::shared().string(appLanguageKey);
    if (!stored)
        return AppLanguage::system;
    return fromRaw(*stored).value_or(AppLanguage::system);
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
    const QStringList preferred = UiLanguage::preferredLanguages();
    return !preferred.isEmpty() && preferred.first().startsWith(QLatin1String("en")) ? QStringLiteral("en")
                                                                                     : QStringLiteral("it");
}

QString whisperCode(AppLanguage language)
{
    return resolvedCode(language);
}

} // namespace AppLanguages
