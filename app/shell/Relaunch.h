#pragma once

#include <QString>

#include <optional>

// Restarting the application for a setting that takes effect at launch: a small script waits
// until this process is gone (at most about 3 s) and starts the application again. The script
// lives in the user's private runtime folder under "norvane-relaunch-<pid>.sh".
namespace Relaunch {

// The script: four lines, no line break after the last; $1 the process to wait for, $2 the
// program to start.
[[nodiscard]] QString scriptText();
// Where the script of `pid` goes inside `folder`.
[[nodiscard]] QString scriptPath(const QString &folder, qint64 pid);
// The private runtime folder, or none when the system gives none.
[[nodiscard]] std::optional<QString> runtimeFolder();

// Writes the script of `pid` into `folder`, replacing an older one, and starts it with /bin/bash,
// not waited for. False when it could not be written or started: nothing else happened.
[[nodiscard]] bool start(const QString &folder, qint64 pid, const QString &program);

} // namespace Relaunch
