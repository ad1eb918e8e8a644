/*
 * Finds out who is recording by opening a short-lived PulseAudio connection, asking it for the
 * source outputs and turning a private main loop by hand on the calling thread. The callback fills
 * a Listing on that thread's stack until the server marks the end of the list. A failure or a
 * passed deadline gives an empty list, the same answer as when nobody records.
 */
#include "platform/audio/RunningAppsPulse.h"

#include <pulse/pulseaudio.h>

#include <chrono>
#include <memory>

namespace {

struct Listing {
    QStringList identifiers;
    bool done = false;
};

// The server copies the client's application properties into each of its streams.
void onSourceOutput(pa_context *, const pa_source_output_info *info, int eol, void *userdata)
{
    auto *listing = static_cast<Listing *>(userdata);
    // Nonzero ends the list: positive after the last stream, negative on an error. No stream comes
    // with it, so it is tested before info.
    if (eol != 0) {
        listing->done = true;
        return;
    }
    if (!info || !info->proplist)
        return;
    for (const char *key : {PA_PROP_APPLICATION_NAME, PA_PROP_APPLICATION_PROCESS_BINARY}) {
        const char *value = pa_proplist_gets(info->proplist, key);
        if (value && *value && !listing->identifiers.contains(QString::fromUtf8(value)))
            listing->identifiers.append(QString::fromUtf8(value));
    }
}

} // namespace

RunningAppsPulse::RunningAppsPulse(std::chrono::milliseconds timeout)
    : m_timeout(timeout)
{
}

QStringList RunningAppsPulse::identifiers()
{
    using Steady = std::chrono::steady_clock;
    const std::unique_ptr<pa_mainloop, void (*)(pa_mainloop *)> loop(pa_mainloop_new(), pa_mainloop_free);
    if (!loop)
        return {};
    // Declared after the loop, so it is destroyed first: the context still needs the loop's API
    // while it disconnects.
    const std::unique_ptr<pa_context, void (*)(pa_context *)> context(
        pa_context_new(pa_mainloop_get_api(loop.get()), "Norvane"),
        [](pa_context *c) {
            pa_context_disconnect(c);
            pa_context_unref(c);
        });
    if (!context || pa_context_connect(context.get(), nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0)
        return {};

    // One deadline covers both connecting and listing.
    const auto deadline = Steady::now() + m_timeout;
    // One turn of the loop, waiting at most until the deadline; false once it has passed.
    const auto turn = [&] {
        const auto left = std::chrono::duration_cast<std::chrono::microseconds>(deadline - Steady::now());
        if (left.count() <= 0)
            return false;
        // The wait is in microseconds, at most 100 ms a turn.
        if (pa_mainloop_prepare(loop.get(), int(std::min<qint64>(left.count(), 100000))) < 0)
            return false;
        return pa_mainloop_poll(loop.get()) >= 0 && pa_mainloop_dispatch(loop.get()) >= 0;
    };

    for (;;) {
        const pa_context_state_t state = pa_context_get_state(context.get());
        if (state == PA_CONTEXT_READY)
            break;
        if (!PA_CONTEXT_IS_GOOD(state) || !turn())
            return {};
    }
    Listing listing;
    pa_operation *operation = pa_context_get_source_output_info_list(context.get(), onSourceOutput, &listing);
    if (!operation)
        return {};
    bool finished = true;
    while (!listing.done) {
        if (!turn()) {
            finished = false;
            break;
        }
    }
    // The callback holds a pointer to the local listing, so after a timeout the operation must be
    // cancelled before returning. A half-filled list is dropped.
    pa_operation_cancel(operation);
    pa_operation_unref(operation);
    return finished ? listing.identifiers : QStringList();
}
