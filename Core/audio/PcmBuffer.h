#pragma once

#include "Core/audio/PcmFormat.h"

#include <QByteArray>

#include <vector>

// One block of PCM audio: a single plane when interleaved, one plane per channel otherwise.
// The planes are implicitly shared, so a buffer can be handed between threads cheaply.
struct PcmBuffer {
    PcmFormat format;
    qint64 frameLength = 0;
    std::vector<QByteArray> planes;

    [[nodiscard]] double duration() const
    {
        return format.sampleRate > 0 ? double(frameLength) / format.sampleRate : 0;
    }
};
