#pragma once

#include "Core/audio/PcmBuffer.h"

#include <QString>

#include <optional>
#include <vector>

// Signals, files and measurements shared by the audio tests.
namespace AudioTestKit {

// A sine (or, with square = true, a square wave) in any supported format, interleaved.
PcmBuffer tone(const PcmFormat &format,
    double frequency,
    double amplitude,
    qint64 frames,
    qint64 startFrame = 0,
    bool square = false);
PcmBuffer constant(const PcmFormat &format, double value, qint64 frames);

// Writes a WAV of a tone through our writer; frequency 0 writes silence.
void writeToneWav(const QString &path,
    const PcmFormat &format,
    double seconds,
    double frequency,
    double amplitude,
    bool square = false);

// Every sample of a file as 16 kHz mono floats, through the mixer's reader.
std::vector<float> readMono16k(const QString &path);

// The amplitude of one frequency in a stretch of samples (Goertzel), 1.0 for a full-scale sine.
double toneAmplitude(const float *samples, std::size_t count, double sampleRate, double frequency);
double toneAmplitude(const std::vector<float> &samples, double sampleRate, double frequency);

struct WavInfo {
    QByteArray riff; // "RIFF" or "RF64"
    int formatTag = 0;
    int channels = 0;
    int sampleRate = 0;
    int bits = 0;
    quint64 dataBytes = 0; // from the header (ds64 for RF64)
    qint64 dataOffset = 0;
};
std::optional<WavInfo> readWavInfo(const QString &path);

// The 16-bit samples of a mono int16 WAV file.
std::vector<qint16> readInt16Samples(const QString &path);

} // namespace AudioTestKit
