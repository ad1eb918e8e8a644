/*
 * Plays an audio capture driven by the test through a shared Control, which stays usable after the
 * backend is handed over. Start stores the handlers, the Control's calls pass buffers and failures
 * to them while running, and stop clears them. One mutex guards this and stays locked during a
 * handler, so a handler must not call back into start, stop or the Control.
 */
#include "tests/support/CaptureFake.h"

#include <utility>

CaptureFake::CaptureFake()
    : m_control(std::make_shared<Control>())
{
}

CaptureFake::CaptureFake(std::shared_ptr<Control> control)
    : m_control(std::move(control))
{
}

std::expected<void, CaptureBackend::StartError> CaptureFake::start(bool micOnly, Handlers handlers)
{
    std::lock_guard lock(m_control->mutex);
    ++m_control->starts;
    // The list is emptied as it is taken, so these buffers go out in one start only, even if that
    // start then fails.
    for (const auto &[track, buffer] : std::exchange(m_control->deliverDuringStart, {})) {
        if (handlers.buffer && (track == Track::mic || !micOnly)) {
            handlers.buffer(track, buffer);
        }
    }
    if (m_control->failNextStart) {
        auto error = *m_control->failNextStart;
        m_control->failNextStart.reset();
        return std::unexpected(error);
    }
    m_control->handlers = std::move(handlers);
    m_control->running = true;
    m_control->micOnly = micOnly;
    return {};
}

void CaptureFake::stop()
{
    std::unique_lock lock(m_control->mutex);
    // Waiting gives up the mutex, which lets releaseStops take it and clear the flag.
    m_control->stopsReleased.wait(lock, [this] { return !m_control->holdStops; });
    ++m_control->stops;
    m_control->running = false;
    m_control->handlers = {};
}

void CaptureFake::Control::deliver(Track track, const PcmBuffer &buffer)
{
    std::lock_guard lock(mutex);
    if (running && handlers.buffer && (track == Track::mic || !micOnly)) {
        handlers.buffer(track, buffer);
    }
}

void CaptureFake::Control::loseTrack(Track track, const QString &description)
{
    std::lock_guard lock(mutex);
    if (running && handlers.trackLost) {
        handlers.trackLost(track, description);
    }
}

void CaptureFake::Control::stopWithError(const QString &description)
{
    std::lock_guard lock(mutex);
    if (running && handlers.stopped) {
        handlers.stopped(description);
    }
}

void CaptureFake::Control::releaseStops()
{
    {
        std::lock_guard lock(mutex);
        holdStops = false;
    }
    stopsReleased.notify_all();
}
