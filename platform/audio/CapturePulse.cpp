#include "platform/audio/CapturePulse.h"

#include "Core/base/Log.h"

#include <pulse/pulseaudio.h>

#include <algorithm>

namespace {

constexpr std::size_t systemSlot = 0;
constexpr std::size_t micSlot = 1;

QString pulseText(int error)
{
    return QString::fromUtf8(pa_strerror(error));
}

struct SourceInfo {
    pa_threaded_mainloop *loop = nullptr;
    bool found = false;
    bool done = false;
    uint32_t rate = 0;
    uint8_t channels = 0;
    bool monitor = false; // the monitor of a sink: what the machine plays, not a microphone
};

void sourceInfo(pa_context *, const pa_source_info *info, int eol, void *userdata)
{
    auto *out = static_cast<SourceInfo *>(userdata);
    if (eol == 0 && info) {
        out->found = true;
        out->rate = info->sample_spec.rate;
        out->channels = info->sample_spec.channels;
        out->monitor = info->monitor_of_sink != PA_INVALID_INDEX;
        return;
    }
    out->done = true;
    pa_threaded_mainloop_signal(out->loop, 0);
}

// The monitor of the server's default sink, asked for by name: PipeWire's PulseAudio service
// (0.3.65) does not know "@DEFAULT_MONITOR@" and records the default source, the microphone, in
// its place.
struct DefaultMonitor {
    pa_threaded_mainloop *loop = nullptr;
    bool done = false;
    QByteArray name; // empty: no default sink
};

void defaultMonitorSink(pa_context *, const pa_sink_info *info, int eol, void *userdata)
{
    auto *out = static_cast<DefaultMonitor *>(userdata);
    if (eol == 0 && info) {
        if (info->monitor_source_name)
            out->name = info->monitor_source_name;
        return;
    }
    out->done = true;
    pa_threaded_mainloop_signal(out->loop, 0);
}

void defaultMonitorServer(pa_context *context, const pa_server_info *info, void *userdata)
{
    auto *out = static_cast<DefaultMonitor *>(userdata);
    pa_operation *query = info && info->default_sink_name
        ? pa_context_get_sink_info_by_name(context, info->default_sink_name, &defaultMonitorSink, out)
        : nullptr;
    if (!query) {
        out->done = true;
        pa_threaded_mainloop_signal(out->loop, 0);
        return;
    }
    pa_operation_unref(query);
}

} // namespace

CapturePulse::CapturePulse()
    : CapturePulse(Options{})
{
}

CapturePulse::CapturePulse(Options options)
    : m_options(std::move(options))
{
}

CapturePulse::~CapturePulse()
{
    stop();
}

CaptureBackend::StartError CapturePulse::platformError(const QString &what) const
{
    const int error = m_context ? pa_context_errno(m_context) : PA_ERR_INTERNAL;
    return {StartFailure::platform,
        AudioError::platform(QStringLiteral("PulseAudio"), error, what + QStringLiteral(": ") + pulseText(error))};
}

void CapturePulse::contextState(pa_context *context, void *userdata)
{
    auto *self = static_cast<CapturePulse *>(userdata);
    const pa_context_state_t state = pa_context_get_state(context);
    if (self->m_running && !self->m_contextReported && (state == PA_CONTEXT_FAILED || state == PA_CONTEXT_TERMINATED)) {
        self->m_contextReported = true;
        if (self->m_handlers.stopped) {
            self->m_handlers.stopped(pulseText(pa_context_errno(context)));
        }
    }
    pa_threaded_mainloop_signal(self->m_loop, 0);
}

void CapturePulse::streamState(pa_stream *stream, void *userdata)
{
    auto *slot = static_cast<Stream *>(userdata);
    CapturePulse *self = slot->owner;
    const pa_stream_state_t state = pa_stream_get_state(stream);
    if (self->m_running && !slot->reported && (state == PA_STREAM_FAILED || state == PA_STREAM_TERMINATED)) {
        slot->reported = true;
        // A dying connection is reported once, as the end of the whole capture.
        const bool contextUp = pa_context_get_state(self->m_context) == PA_CONTEXT_READY;
        if (contextUp && self->m_handlers.trackLost) {
            self->m_handlers.trackLost(slot->track, pulseText(pa_context_errno(self->m_context)));
        }
    }
    pa_threaded_mainloop_signal(self->m_loop, 0);
}

void CapturePulse::streamRead(pa_stream *stream, size_t, void *userdata)
{
    auto *slot = static_cast<Stream *>(userdata);
    const int frameBytes = slot->format.bytesPerFrame();
    while (pa_stream_readable_size(stream) > 0) {
        const void *data = nullptr;
        size_t bytes = 0;
        if (pa_stream_peek(stream, &data, &bytes) < 0 || bytes == 0) {
            return;
        }
        if (frameBytes > 0 && slot->owner->m_handlers.buffer) {
            PcmBuffer buffer;
            buffer.format = slot->format;
            buffer.frameLength = qint64(bytes) / frameBytes;
            const qsizetype length = qsizetype(buffer.frameLength * frameBytes);
            if (data)
                buffer.planes.emplace_back(static_cast<const char *>(data), length);
            else // a hole: the server lost audio; silence of the same length keeps the timeline
                buffer.planes.emplace_back(length, '\0');
            slot->owner->m_handlers.buffer(slot->track, buffer);
        }
        pa_stream_drop(stream);
    }
}

std::optional<QByteArray> CapturePulse::defaultMonitorLocked()
{
    DefaultMonitor result;
    result.loop = m_loop;
    pa_operation *query = pa_context_get_server_info(m_context, &defaultMonitorServer, &result);
    if (!query)
        return std::nullopt;
    while (!result.done)
        pa_threaded_mainloop_wait(m_loop);
    pa_operation_unref(query);
    if (result.name.isEmpty())
        return std::nullopt;
    return result.name;
}

void CapturePulse::serverEvent(pa_context *context, pa_subscription_event_type_t type, uint32_t, void *userdata)
{
    // A change of the server's defaults: the system track moves to the new default sink's monitor.
    if ((type & PA_SUBSCRIPTION_EVENT_FACILITY_MASK) != PA_SUBSCRIPTION_EVENT_SERVER
        || (type & PA_SUBSCRIPTION_EVENT_TYPE_MASK) != PA_SUBSCRIPTION_EVENT_CHANGE)
        return;
    if (pa_operation *query = pa_context_get_server_info(context, &CapturePulse::serverForMove, userdata))
        pa_operation_unref(query);
}

void CapturePulse::serverForMove(pa_context *context, const pa_server_info *info, void *userdata)
{
    if (!info || !info->default_sink_name)
        return;
    if (pa_operation *query
        = pa_context_get_sink_info_by_name(context, info->default_sink_name, &CapturePulse::sinkForMove, userdata))
        pa_operation_unref(query);
}

void CapturePulse::sinkForMove(pa_context *context, const pa_sink_info *info, int eol, void *userdata)
{
    auto *self = static_cast<CapturePulse *>(userdata);
    pa_stream *stream = self->m_streams[systemSlot].stream;
    if (eol != 0 || !info || !info->monitor_source_name || !stream || pa_stream_get_state(stream) != PA_STREAM_READY)
        return;
    const char *current = pa_stream_get_device_name(stream);
    if (current && qstrcmp(current, info->monitor_source_name) == 0)
        return;
    Log::line(Log::Area::audio,
        QStringLiteral("l'uscita predefinita è cambiata: l'audio di sistema segue ")
            + QString::fromUtf8(info->monitor_source_name));
    if (pa_operation *move = pa_context_move_source_output_by_name(context,
            pa_stream_get_index(stream),
            info->monitor_source_name,
            nullptr,
            nullptr))
        pa_operation_unref(move);
}

bool CapturePulse::openStream(Stream &slot, Track track, const QString &device, const PcmFormat &format)
{
    slot.owner = this;
    slot.track = track;
    slot.format = format;
    slot.reported = false;
    pa_sample_spec spec;
    spec.format = PA_SAMPLE_FLOAT32LE;
    spec.rate = uint32_t(format.sampleRate);
    spec.channels = uint8_t(format.channels);
    const QByteArray name
        = track == Track::mic ? QByteArrayLiteral("Microfono") : QByteArrayLiteral("Audio di sistema");
    slot.stream = pa_stream_new(m_context, name.constData(), &spec, nullptr);
    if (!slot.stream) {
        return false;
    }
    pa_stream_set_state_callback(slot.stream, &CapturePulse::streamState, &slot);
    pa_stream_set_read_callback(slot.stream, &CapturePulse::streamRead, &slot);
    pa_buffer_attr attr;
    attr.maxlength = uint32_t(-1);
    attr.tlength = uint32_t(-1);
    attr.prebuf = uint32_t(-1);
    attr.minreq = uint32_t(-1);
    attr.fragsize = uint32_t(pa_usec_to_bytes(50 * PA_USEC_PER_MSEC, &spec)); // fresh levels for the meter
    const QByteArray source = device.toUtf8();
    return pa_stream_connect_record(slot.stream, source.constData(), &attr, PA_STREAM_ADJUST_LATENCY) == 0;
}

bool CapturePulse::waitReady(const Stream &slot)
{
    for (;;) {
        const pa_stream_state_t state = pa_stream_get_state(slot.stream);
        if (state == PA_STREAM_READY) {
            return true;
        }
        if (!PA_STREAM_IS_GOOD(state)) {
            return false;
        }
        pa_threaded_mainloop_wait(m_loop);
    }
}

std::expected<void, CaptureBackend::StartError> CapturePulse::start(bool micOnly, Handlers handlers)
{
    stop();
    m_handlers = std::move(handlers);
    m_loop = pa_threaded_mainloop_new();
    if (!m_loop) {
        return std::unexpected(platformError(QStringLiteral("mainloop")));
    }
    pa_threaded_mainloop_lock(m_loop);
    if (pa_threaded_mainloop_start(m_loop) < 0) {
        pa_threaded_mainloop_unlock(m_loop);
        pa_threaded_mainloop_free(m_loop);
        m_loop = nullptr;
        return std::unexpected(platformError(QStringLiteral("mainloop")));
    }

    auto fail = [this](StartError error) {
        teardownLocked();
        return std::unexpected(std::move(error));
    };

    m_context = pa_context_new(pa_threaded_mainloop_get_api(m_loop), m_options.clientName.toUtf8().constData());
    if (!m_context) {
        return fail(platformError(QStringLiteral("context")));
    }
    pa_context_set_state_callback(m_context, &CapturePulse::contextState, this);
    const QByteArray server = m_options.server.toUtf8();
    if (pa_context_connect(m_context, server.isEmpty() ? nullptr : server.constData(), PA_CONTEXT_NOAUTOSPAWN, nullptr)
        < 0) {
        return fail(platformError(QStringLiteral("connect")));
    }
    for (;;) {
        const pa_context_state_t state = pa_context_get_state(m_context);
        if (state == PA_CONTEXT_READY) {
            break;
        }
        if (!PA_CONTEXT_IS_GOOD(state)) {
            return fail(platformError(QStringLiteral("connect")));
        }
        pa_threaded_mainloop_wait(m_loop);
    }

    // The microphone is taken in its own rate and channel count.
    SourceInfo mic;
    mic.loop = m_loop;
    const QByteArray micName = m_options.micSource.toUtf8();
    pa_operation *query = pa_context_get_source_info_by_name(m_context, micName.constData(), &sourceInfo, &mic);
    if (!query) {
        return fail(platformError(QStringLiteral("source info")));
    }
    while (!mic.done) {
        pa_threaded_mainloop_wait(m_loop);
    }
    pa_operation_unref(query);
    // Without an input device the server makes a monitor the default source; recording it
    // would put the system audio into the microphone track a second time.
    const bool micMissing = !mic.found || mic.rate == 0 || mic.channels == 0 || mic.monitor;
    if (micMissing && micOnly) {
        return fail({StartFailure::micUnavailable, {}});
    }

    if (!micOnly) {
        // The default monitor is the default sink's monitor now and after every change of it.
        QString systemSource = m_options.systemSource;
        const bool followDefault = systemSource == QLatin1StringView(defaultMonitor);
        if (followDefault) {
            const std::optional<QByteArray> monitor = defaultMonitorLocked();
            if (!monitor) {
                return fail(platformError(QStringLiteral("system audio: no default output")));
            }
            systemSource = QString::fromUtf8(*monitor);
            pa_context_set_subscribe_callback(m_context, &CapturePulse::serverEvent, this);
            if (pa_operation *subscribe
                = pa_context_subscribe(m_context, PA_SUBSCRIPTION_MASK_SERVER, nullptr, nullptr))
                pa_operation_unref(subscribe);
        }
        if (!openStream(m_streams[systemSlot],
                Track::system,
                systemSource,
                PcmFormat::float32(systemRate, systemChannels))
            || !waitReady(m_streams[systemSlot])) {
            return fail(platformError(QStringLiteral("system audio")));
        }
    }
    if (micMissing) {
        // The other party is still recorded; the microphone track simply gets no data.
        Log::line(Log::Area::rec,
            (mic.monitor ? QStringLiteral("il microfono è il monitor di un'uscita")
                         : QStringLiteral("nessun microfono"))
                + QStringLiteral(": si registra solo l'audio di sistema"));
    } else if (!openStream(m_streams[micSlot],
                   Track::mic,
                   m_options.micSource,
                   PcmFormat::float32(mic.rate, mic.channels))
        || !waitReady(m_streams[micSlot])) {
        return fail(platformError(QStringLiteral("microphone")));
    }
    m_running = true;
    pa_threaded_mainloop_unlock(m_loop);
    return {};
}

void CapturePulse::teardownLocked()
{
    m_running = false;
    for (Stream &slot : m_streams) {
        if (slot.stream) {
            pa_stream_set_state_callback(slot.stream, nullptr, nullptr);
            pa_stream_set_read_callback(slot.stream, nullptr, nullptr);
            if (PA_STREAM_IS_GOOD(pa_stream_get_state(slot.stream))) {
                pa_stream_disconnect(slot.stream);
            }
            pa_stream_unref(slot.stream);
            slot.stream = nullptr;
        }
    }
    if (m_context) {
        pa_context_set_subscribe_callback(m_context, nullptr, nullptr);
        pa_context_set_state_callback(m_context, nullptr, nullptr);
        pa_context_disconnect(m_context);
        pa_context_unref(m_context);
        m_context = nullptr;
    }
    pa_threaded_mainloop_unlock(m_loop);
    pa_threaded_mainloop_stop(m_loop);
    pa_threaded_mainloop_free(m_loop);
    m_loop = nullptr;
    m_contextReported = false;
    m_handlers = {};
}

void CapturePulse::stop()
{
    if (!m_loop) {
        return;
    }
    pa_threaded_mainloop_lock(m_loop);
    teardownLocked();
}
