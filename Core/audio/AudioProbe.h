#pragma once

#include <QString>

#include <optional>

// The length of an audio file as its container states it, read through FFmpeg without decoding.
namespace AudioProbe {

struct Length {
    qint64 frames = 0;
    double sampleRate = 0;

    [[nodiscard]] double seconds() const { return sampleRate > 0 ? double(frames) / sampleRate : 0; }
};

// None when the file does not open as audio.
[[nodiscard]] std::optional<Length> length(const QString &path);

} // namespace AudioProbe
