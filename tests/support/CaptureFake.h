#pragma once

#include "Core/audio/CaptureBackend.h"

#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>
#include <vector>

// A capture backend for tests: the test delivers buffers and failures by hand, from its own
// thread, as the platform's thread would. The control outlives the backend handed to the recorder.
class CaptureFake final : public CaptureBackend
{
public:
    struct Control {
        std::mutex mutex;
        Handlers handlers;
        bool running = false;
        bool micOnly = false;
        int starts = 0;
        int stops = 0;
        std::optional<StartError> failNextStart;
        // Handed to the buffer handler inside the next start, before it succeeds or fails, as
        // the platform delivers one stream's audio while it still waits for the other.
        std::vector<std::pair<Track, PcmBuffer>> deliverDuringStart;
        // While set, a stop waits on the capture's thread until `releaseStops`, so a test can
        // look at a session that is still stopping.
        bool holdStops = false;
        std::condition_variable stopsReleased;

        void deliver(Track track, const PcmBuffer &buffer);
        void loseTrack(Track track, const QString &description);
        void stopWithError(const QString &description);
        void releaseStops();
    };

    CaptureFake();
    explicit CaptureFake(std::shared_ptr<Control> control);

    [[nodiscard]] std::shared_ptr<Control> control() const { return m_control; }

    [[nodiscard]] std::expected<void, StartError> start(bool micOnly, Handlers handlers) override;
    void stop() override;

private:
    std::shared_ptr<Control> m_control;
};
