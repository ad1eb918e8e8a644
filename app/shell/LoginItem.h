#pragma once

#include <QString>

// Starting at login, as the desktop's XDG autostart entry "norvane.desktop" in the user's
// autostart folder ($XDG_CONFIG_HOME/autostart).
namespace LoginItem {

// Writes or removes the entry; false (with one log line) when that fails. Turning it on while it is
// already on changes nothing.
bool setEnabled(bool enabled);
[[nodiscard]] bool isEnabled();

[[nodiscard]] QString entryPath();
// The entry's text for a program at `executable`, quoted as the desktop-entry format asks.
[[nodiscard]] QString entryText(const QString &executable);

} // namespace LoginItem
