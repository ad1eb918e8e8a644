#pragma once

#include <QFile>
#include <QString>

#include <memory>
#include <optional>
#include <vector>

// Reads stretches of a PCM WAV file (RIFF or RF64, integer 8/16/24/32 bits or float 32/64 bits,
// any channel count) as float samples, by seeking to them: nothing else of the file is read.
class WavSpanReader
{
public:
    // None when the file cannot be opened or is not a PCM WAV file.
    [[nodiscard]] static std::unique_ptr<WavSpanReader> open(const QString &path);

    [[nodiscard]] double sampleRate() const { return m_rate; }
    [[nodiscard]] int channels() const { return m_channels; }
    [[nodiscard]] qint64 frames() const { return m_frames; }

    // Up to `count` frames from `first`, interleaved; fewer at the end of the file, none on a
    // read error.
    [[nodiscard]] std::optional<std::vector<float>> read(qint64 first, qint64 count);

private:
    WavSpanReader() = default;

    QFile m_file;
    double m_rate = 0;
    int m_channels = 0;
    int m_bytesPerSample = 0;
    bool m_isFloat = false;
    qint64 m_dataOffset = 0;
    qint64 m_frames = 0;
    QByteArray m_scratch;
};
