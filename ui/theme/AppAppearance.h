#pragma once

#include <QList>
#include <QString>

#include <optional>

// The user's appearance choice; "system" follows the desktop.
enum class AppAppearance { System, Light, Dark };

[[nodiscard]] QString rawValue(AppAppearance appearance);
// Exact match of "system", "light", "dark"; anything else gives none.
[[nodiscard]] std::optional<AppAppearance> appAppearanceFromRaw(const QString &raw);
[[nodiscard]] const QList<AppAppearance> &allAppAppearances();
