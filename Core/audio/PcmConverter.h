#pragma once

#include "Core/audio/PcmBuffer.h"
#include "Core/audio/PcmFormat.h"

#include <QString>

#include <optional>

struct SwrContext;

// Converts microphone buffers into the format of a track's file (sample rate, channels,
// sample type), keeping its resampler between calls so consecutive buffers join smoothly.
class PcmConverter
{
public:
    enum class Status {
        converted, // `buffer` holds the result
        nothing, // the resampler produced no frames this time; skip the buffer
        failed,
    };
    struct Result {
        Status status = Status::failed;
        PcmBuffer buffer;
        QString error; // set when the conversion itself reported an error
    };

    PcmConverter() = default;
    ~PcmConverter();
    PcmConverter(const PcmConverter &) = delete;
    PcmConverter &operator=(const PcmConverter &) = delete;

    // Reuses the resampler when both formats are unchanged, otherwise makes a new one.
    [[nodiscard]] Result convert(const PcmBuffer &buffer, const PcmFormat &to);

    // Whether the resampler can take this format (native-endian 16/32-bit integer, 32/64-bit float).
    [[nodiscard]] static bool canConvert(const PcmFormat &format);

    // Drops the resampler and what it holds back, so the next buffer starts afresh.
    void reset();

private:
    [[nodiscard]] bool prepare(const PcmFormat &from, const PcmFormat &to);

    SwrContext *m_swr = nullptr;
    std::optional<PcmFormat> m_from;
    std::optional<PcmFormat> m_to;
};
