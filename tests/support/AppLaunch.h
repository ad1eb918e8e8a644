#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

// What a process that starts the application needs so that the child opens the library it is
// meant to: the child reads its settings from its own home, not from the caller's defaults.
namespace AppLaunch {

// The child's settings file under a configuration home ("$XDG_CONFIG_HOME/Norvane/defaults.json").
[[nodiscard]] QString defaultsPath(const QString &configHome);

// Writes the child's settings: the storage root, and the first-run guide marked done so that
// the window opens on the library. False when the file could not be written.
[[nodiscard]] bool writeDefaults(const QString &configHome, const QString &recordingsFolder);

// The storage root a launch names on its standard error ("storage root: …"); none until the
// line is complete.
[[nodiscard]] std::optional<QString> storageRoot(const QByteArray &standardError);

} // namespace AppLaunch
