#pragma once

struct PcmBuffer;

// Peak and display level of one PCM buffer. Stateless; safe on any thread.
namespace AudioMeter {

struct Measure {
    float peak = 0;
    float level = 0; // 0…1, lifted so quiet speech shows

    bool operator==(const Measure &) const = default;
};

// One pass over every sample of every plane, without allocation. Unsupported sample
// widths are skipped; an empty buffer gives (0, 0).
[[nodiscard]] Measure measure(const PcmBuffer &buffer);

} // namespace AudioMeter
