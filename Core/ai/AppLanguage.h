#pragma once

#include <QList>
#include <QObject>
#include <QString>

#include <optional>

namespace AppLanguages {
Q_NAMESPACE

// The interface language; it also decides the language of AI replies and of written dates.
enum class AppLanguage { system, it, en };
Q_ENUM_NS(AppLanguage)

[[nodiscard]] QList<AppLanguage> allCases();
[[nodiscard]] QString rawValue(AppLanguage language);
[[nodiscard]] std::optional<AppLanguage> fromRaw(const QString &raw);

// "appLanguage" matched exactly against the raw values; anything else is `system`.
[[nodiscard]] AppLanguage current();
// Stores the choice, then applies it to the interface.
void set(AppLanguage language);
// "AppleLanguages" = ["it"] / ["en"], or removed for `system`; read at the next launch.
void applyToInterface(AppLanguage language);

// "it" or "en".
[[nodiscard]] QString resolvedCode(AppLanguage language);
[[nodiscard]] QString whisperCode(AppLanguage language);

} // namespace AppLanguages

using AppLanguage = AppLanguages::AppLanguage;
