/*
 * Tries a real connection to the sound server and turns a private main loop on the calling thread
 * until the context is ready, has failed, or the timeout has run out. The connection is closed
 * again on every way out.
 */
#include "platform/audio/SoundServerPulse.h"

#include <pulse/pulseaudio.h>

#include <algorithm>
#include <memory>

namespace SoundServerPulse {

bool reachable(std::chrono::milliseconds timeout)
{
    using Steady = std::chrono::steady_clock;
    const std::unique_ptr<pa_mainloop, void (*)(pa_mainloop *)> loop(pa_mainloop_new(), pa_mainloop_free);
    if (!loop)
        return false;
    // Destroyed before the loop declared above it, whose API it uses to disconnect.
    const std::unique_ptr<pa_context, void (*)(pa_context *)> context(
        pa_context_new(pa_mainloop_get_api(loop.get()), "Norvane"),
        [](pa_context *c) {
            pa_context_disconnect(c);
            pa_context_unref(c);
        });
    // Never one started for the question's sake.
    if (!context || pa_context_connect(context.get(), nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0)
        return false;
    const auto deadline = Steady::now() + timeout;
    for (;;) {
        const pa_context_state_t state = pa_context_get_state(context.get());
        if (state == PA_CONTEXT_READY)
            return true;
        if (!PA_CONTEXT_IS_GOOD(state))
            return false;
        // Each wait is at most 100 ms: with 1500 ms left it polls for 100 ms, then the state and
        // the deadline are checked again.
        const auto left = std::chrono::duration_cast<std::chrono::microseconds>(deadline - Steady::now());
        if (left.count() <= 0 || pa_mainloop_prepare(loop.get(), int(std::min<long long>(left.count(), 100000))) < 0)
            return false;
        if (pa_mainloop_poll(loop.get()) < 0 || pa_mainloop_dispatch(loop.get()) < 0)
            return false;
    }
}

} // namespace SoundServerPulse
