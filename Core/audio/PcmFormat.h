#pragma once

#include <QString>

// The layout of PCM samples as a capture delivers them or a WAV file holds them.
struct PcmFormat {
    double sampleRate = 0;
    int channels = 0;
    bool isFloat = true;
    int bitsPerChannel = 32;
    bool bigEndian = false;
    bool interleaved = true; // false: one plane per channel

    [[nodiscard]] bool isValid() const
    {
        return sampleRate > 0 && channels > 0 && bitsPerChannel % 8 == 0 && bitsPerChannel > 0;
    }
    [[nodiscard]] int bytesPerSample() const { return bitsPerChannel / 8; }
    [[nodiscard]] int bytesPerFrame() const { return bytesPerSample() * channels; }

    [[nodiscard]] static PcmFormat float32(double sampleRate, int channels)
    {
        return {sampleRate, channels, true, 32, false, true};
    }
    [[nodiscard]] static PcmFormat int16(double sampleRate, int channels)
    {
        return {sampleRate, channels, false, 16, false, true};
    }

    bool operator==(const PcmFormat &) const = default;
};
