#pragma once

#include "Core/recorder/RunningApps.h"

#include <chrono>

// The applications that record sound now, as PulseAudio (or PipeWire's PulseAudio service)
// lists their recording streams: each stream's "application.name" and
// "application.process.binary". Asks the server afresh on every call, within a time limit.
class RunningAppsPulse final : public RunningApps
{
public:
    explicit RunningAppsPulse(std::chrono::milliseconds timeout = std::chrono::seconds(2));

    // Empty when the server cannot be reached in time.
    [[nodiscard]] QStringList identifiers() override;

private:
    std::chrono::milliseconds m_timeout;
};
