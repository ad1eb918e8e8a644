#pragma once

#include <pulse/def.h>
#include <pulse/sample.h>
#include <pulse/timeval.h>

#include <cstdint>

// What our recording streams ask of the server: fragments of 50 ms, everything else left to
// it. Short steps keep the meters fresh, and a monitor that asks for them holds its output to
// them: it renders no further ahead.
namespace RecordSteps {

inline constexpr pa_usec_t fragmentUsec = 50 * PA_USEC_PER_MSEC;

[[nodiscard]] inline pa_buffer_attr bufferAttr(const pa_sample_spec &spec)
{
    pa_buffer_attr attr;
    attr.maxlength = std::uint32_t(-1);
    attr.tlength = std::uint32_t(-1);
    attr.prebuf = std::uint32_t(-1);
    attr.minreq = std::uint32_t(-1);
    attr.fragsize = std::uint32_t(pa_usec_to_bytes(fragmentUsec, &spec));
    return attr;
}

} // namespace RecordSteps
