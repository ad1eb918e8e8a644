#pragma once

#include <QString>

#include <optional>

// Length of a recording without decoding it: PCM WAV (RIFF or RF64) from its header, AAC in an MPEG-4
// container from the media header of its sound track.
namespace AudioFileLength {

struct Length {
    qint64 frames = 0;
    double sampleRate = 0;
};

[[nodiscard]] std::optional<Length> read(const QString &file);

} // namespace AudioFileLength
