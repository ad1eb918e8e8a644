#pragma once

#include <QList>
#include <QObject>
#include <QString>

#include <optional>

namespace SettingsSections {
Q_NAMESPACE

// The pages of the settings window, in sidebar order.
enum class SettingsSection { profilo, aspetto, registrazione, calendario, ai, sync, archivio, condivisione, info };
Q_ENUM_NS(SettingsSection)

[[nodiscard]] const QList<SettingsSection> &allCases();
[[nodiscard]] QString rawValue(SettingsSection section);
// Exact match of a raw value; anything else gives none.
[[nodiscard]] std::optional<SettingsSection> fromRaw(const QString &raw);
// The sidebar row's and the page's title, translated.
[[nodiscard]] QString title(SettingsSection section);
// The symbol name, drawn through the icon table.
[[nodiscard]] QString symbol(SettingsSection section);

} // namespace SettingsSections

using SettingsSection = SettingsSections::SettingsSection;
