#pragma once

#include <QString>
#include <QStringList>

// Resolution of the interface language, below the AI settings so that every
// subsystem's date formats can use it.
namespace UiLanguage {

// The preferred languages of the system: "AppleLanguages" from the defaults when it holds
// a text list, otherwise the desktop's UI languages.
[[nodiscard]] QStringList preferredLanguages();

// "it" or "en": "appLanguage" = "it" or "en" decides; otherwise ("system", absent, other)
// "en" when the first preferred language begins with "en", else "it".
[[nodiscard]] QString resolvedCode();

} // namespace UiLanguage
