#pragma once

#include <QString>
#include <QStringList>

#include <optional>

// Whether a meeting folder already holds a recording, so that a new one never goes
// into it. Reads only; unreadable files count as absent.
namespace RecordingGuard {

[[nodiscard]] bool holdsRecording(const QString &folder);

// The first folder, in list order, that holds no recording.
[[nodiscard]] std::optional<QString> firstFree(const QStringList &folders);

} // namespace RecordingGuard
