/*
 * Answers whether another process is recording from the watched source by putting up to three
 * questions to the server, one after another: the default source's name, the list of sources, the
 * list of recording streams. Each answer arrives through a callback that fills one Survey on the
 * caller's stack, and the caller itself turns a private mainloop until the answer is complete. The
 * order matters, because sources are matched by the name found first and streams by the index
 * found second. One deadline covers the connection and all three questions.
 */
#include "platform/audio/MicrophoneUsePulse.h"

#include <QByteArray>
#include <QList>

#include <pulse/pulseaudio.h>

#include <unistd.h>

#include <memory>

namespace {

struct Stream {
    uint32_t source = PA_INVALID_INDEX;
    QByteArray processId;
    bool corked = false;
};

// Gathers the answers of one call; the callbacks write to it through a raw pointer, so no
// operation may outlive it.
struct Survey {
    QByteArray defaultSource;
    uint32_t defaultIndex = PA_INVALID_INDEX;
    bool defaultIsMonitor = false;
    QList<Stream> streams;
    int pending = 0; // operations not yet finished
};

void onServer(pa_context *, const pa_server_info *info, void *userdata)
{
    auto *survey = static_cast<Survey *>(userdata);
    if (info && info->default_source_name)
        survey->defaultSource = info->default_source_name;
    --survey->pending;
}

// Runs once per source, then once more with a nonzero eol, which marks the end of the list or an
// error; either way the wait is over.
void onSource(pa_context *, const pa_source_info *info, int eol, void *userdata)
{
    auto *survey = static_cast<Survey *>(userdata);
    if (eol != 0) {
        --survey->pending;
        return;
    }
    if (info && info->name && survey->defaultSource == info->name) {
        survey->defaultIndex = info->index;
        survey->defaultIsMonitor = info->monitor_of_sink != PA_INVALID_INDEX;
    }
}

void onSourceOutput(pa_context *, const pa_source_output_info *info, int eol, void *userdata)
{
    auto *survey = static_cast<Survey *>(userdata);
    if (eol != 0) {
        --survey->pending;
        return;
    }
    if (!info)
        return;
    // Copies what is needed, since the server's info is valid only during the callback.
    Stream stream;
    stream.source = info->source;
    stream.corked = info->corked != 0;
    if (info->proplist) {
        if (const char *pid = pa_proplist_gets(info->proplist, PA_PROP_APPLICATION_PROCESS_ID))
            stream.processId = pid;
    }
    survey->streams.append(stream);
}

} // namespace

MicrophoneUsePulse::MicrophoneUsePulse(std::chrono::milliseconds timeout, QString source)
    : m_timeout(timeout)
    , m_source(std::move(source))
{
}

// False also stands for not knowing: no server, no such source or no answer in time.
bool MicrophoneUsePulse::micInUse()
{
    using Steady = std::chrono::steady_clock;
    const std::unique_ptr<pa_mainloop, void (*)(pa_mainloop *)> loop(pa_mainloop_new(), pa_mainloop_free);
    if (!loop)
        return false;
    // Declared after the loop so that it is destroyed first, as a context needs its loop while it
    // disconnects.
    const std::unique_ptr<pa_context, void (*)(pa_context *)> context(
        pa_context_new(pa_mainloop_get_api(loop.get()), "Norvane"),
        [](pa_context *c) {
            pa_context_disconnect(c);
            pa_context_unref(c);
        });
    if (!context || pa_context_connect(context.get(), nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0)
        return false;

    const auto deadline = Steady::now() + m_timeout;
    // Waits at most 100 ms per turn, or what is left if that is less: with 30 ms to go the poll
    // gets 30000 µs.
    const auto turn = [&] {
        const auto left = std::chrono::duration_cast<std::chrono::microseconds>(deadline - Steady::now());
        if (left.count() <= 0)
            return false;
        if (pa_mainloop_prepare(loop.get(), int(std::min<qint64>(left.count(), 100000))) < 0)
            return false;
        return pa_mainloop_poll(loop.get()) >= 0 && pa_mainloop_dispatch(loop.get()) >= 0;
    };
    for (;;) {
        const pa_context_state_t state = pa_context_get_state(context.get());
        if (state == PA_CONTEXT_READY)
            break;
        if (!PA_CONTEXT_IS_GOOD(state) || !turn())
            return false;
    }

    Survey survey;
    // Run one listing to its end; false when the server does not answer in time.
    const auto await = [&](pa_operation *operation) {
        if (!operation)
            return false;
        bool finished = true;
        while (survey.pending > 0) {
            if (!turn()) {
                finished = false;
                break;
            }
        }
        // After a timeout this keeps a late answer from writing to a Survey that is gone.
        pa_operation_cancel(operation);
        pa_operation_unref(operation);
        return finished;
    };
    if (m_source.isEmpty()) {
        survey.pending = 1;
        if (!await(pa_context_get_server_info(context.get(), onServer, &survey)))
            return false;
    } else {
        survey.defaultSource = m_source.toUtf8();
    }
    if (survey.defaultSource.isEmpty())
        return false;
    survey.pending = 1;
    if (!await(pa_context_get_source_info_list(context.get(), onSource, &survey)))
        return false;
    if (survey.defaultIndex == PA_INVALID_INDEX || survey.defaultIsMonitor)
        return false;
    survey.pending = 1;
    if (!await(pa_context_get_source_output_info_list(context.get(), onSourceOutput, &survey)))
        return false;

    const QByteArray self = QByteArray::number(qint64(getpid()));
    for (const Stream &stream : std::as_const(survey.streams)) {
        // A stream that states no process id has an empty one, so it counts as another program's.
        if (stream.source == survey.defaultIndex && !stream.corked && stream.processId != self)
            return true;
    }
    return false;
}
