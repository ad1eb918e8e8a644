#pragma once

#include "Core/recorder/MicrophoneUse.h"

#include <QString>

#include <chrono>

// The microphone is in use when another program has a running recording stream on PulseAudio's
// default source (PipeWire's PulseAudio service alike). Streams of this process and recordings
// of a monitor source (what a sink plays) do not count. Asks the server afresh on every call,
// within a time limit.
class MicrophoneUsePulse final : public MicrophoneUse
{
public:
    // `source` names the source to watch in place of the default one (tests on a shared server).
    explicit MicrophoneUsePulse(std::chrono::milliseconds timeout = std::chrono::milliseconds(500),
        QString source = QString());

    [[nodiscard]] bool micInUse() override;

private:
    std::chrono::milliseconds m_timeout;
    QString m_source;
};
