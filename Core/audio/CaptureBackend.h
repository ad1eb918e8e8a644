#pragma once

#include "Core/audio/AudioError.h"
#include "Core/audio/PcmBuffer.h"

#include <QString>

#include <expected>
#include <functional>

// The platform's audio capture: the system output (what the other party says) and the
// microphone, each delivered as PCM buffers in whatever format the platform chose.
class CaptureBackend
{
public:
    enum class Track { system, mic };

    // Called on the backend's own thread, never on the caller's; they must return quickly
    // and must not call back into the backend.
    struct Handlers {
        std::function<void(Track, const PcmBuffer &)> buffer;
        std::function<void(Track, const QString &description)> trackLost; // one track's stream ended
        std::function<void(const QString &description)> stopped; // the whole capture ended
    };

    enum class StartFailure {
        micUnavailable, // microphone-only, and no usable microphone
        platform, // the platform's own error, in `error`
    };
    struct StartError {
        StartFailure kind = StartFailure::platform;
        AudioError error;
    };

    virtual ~CaptureBackend() = default;

    // Starts both tracks, or the microphone alone. Blocks until capture runs or has failed.
    // With both tracks and no usable microphone only the system track runs.
    [[nodiscard]] virtual std::expected<void, StartError> start(bool micOnly, Handlers handlers) = 0;

    // Ends capture. When it returns no handler runs any more, and none will.
    virtual void stop() = 0;
};
