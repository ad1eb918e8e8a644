#pragma once

#include <chrono>

// Whether a sound server (PulseAudio, or PipeWire through pipewire-pulse) answers now: there is
// nothing to grant on this desktop, but without one nothing can be recorded.
namespace SoundServerPulse {

[[nodiscard]] bool reachable(std::chrono::milliseconds timeout = std::chrono::milliseconds(1500));

} // namespace SoundServerPulse
