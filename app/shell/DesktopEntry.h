#pragma once

#include <QString>

#include <optional>

// The user's desktop entry ($XDG_DATA_HOME/applications/norvane.desktop) and icon for an
// unpacked package: each start from the installation points them at it, so the desktop's menu
// and the norvane:// links open the version that runs there, after an update as before.
namespace DesktopEntry {

// `program` as one Exec argument, as the desktop-entry rules escape it: quoted only when it
// holds a reserved character (the generic xdg-open of a bare session reads no quotes), "%"
// doubled, the string's backslashes escaped last. None for a path with a line break.
[[nodiscard]] std::optional<QString> execArgument(const QString &program);

// The installation's own entry with its "Exec=norvane %u" line naming `program`; none when
// the line is missing or the path cannot be written.
[[nodiscard]] std::optional<QString> entryText(const QString &templateText, const QString &program);

[[nodiscard]] QString entryPath();

// Writes the entry and the icon of `installation` ("…/Norvane") for its "bin/norvane" where
// they differ; false, with one log line, when that fails or the installation has no entry.
bool pointAt(const QString &installation);

} // namespace DesktopEntry
