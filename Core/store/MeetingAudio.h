#pragma once

#include <QString>

#include <optional>

// The playable audio of a meeting folder.
namespace MeetingAudio {

// "mixed_16k.wav" when it exists, else "audio.m4a" when it exists, else none.
[[nodiscard]] std::optional<QString> playable(const QString &folder);

[[nodiscard]] bool hasAudio(const QString &folder);

} // namespace MeetingAudio
