#pragma once

#include "Core/audio/AudioError.h"
#include "Core/audio/WavWriter.h"

#include <QString>

#include <expected>
#include <memory>
#include <span>

namespace AudioMixer {

// The mix's output: WAV, 16,000 Hz, one channel, 16-bit signed little-endian.
class Wav16kMonoWriter
{
public:
    // Code 5 when the format cannot be made; the file system's error when the file cannot be created.
    [[nodiscard]] static std::expected<std::unique_ptr<Wav16kMonoWriter>, AudioError> create(const QString &path);

    [[nodiscard]] std::expected<void, AudioError> write(std::span<const qint16> samples);
    [[nodiscard]] std::expected<void, AudioError> finish(); // completes the header

private:
    Wav16kMonoWriter() = default;
    WavWriter m_file;
};

} // namespace AudioMixer
