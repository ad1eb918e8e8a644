/*
 * Records the system's output and the microphone as two PulseAudio streams and hands their audio
 * to the handlers on the mainloop's thread. start() connects, opens the streams and waits on the
 * loop, and the callbacks wake it by signalling; only then does m_running let later failures reach
 * the handlers. Time the server did not deliver is filled with silence, so both tracks keep pace
 * with the clock. While the default output is followed, the system track moves with it and each
 * output gets a listener whose data is dropped. Methods ending in "Locked" expect the loop's lock
 * to be held.
 */
#include "platform/audio/CapturePulse.h"

#include "Core/base/Log.h"
#include "platform/audio/RecordSteps.h"

#include <pulse/pulseaudio.h>
#include <pulse/rtclock.h>

#include <algorithm>

namespace {

constexpr std::size_t systemSlot = 0;
constexpr std::size_t micSlot = 1;

// An idle output this far ahead of the clock would leave the start of a recording empty.
constexpr pa_usec_t renderAheadLimitUsec = 250 * PA_USEC_PER_MSEC;
// A span the server did not deliver, past what timing jitter explains.
constexpr qint64 gapLimitUsec = 250 * qint64(PA_USEC_PER_MSEC);
// How often the server's write position is asked for while data flows.
constexpr qint64 timingIntervalUsec = 100 * qint64(PA_USEC_PER_MSEC);
// Silence is handed on in pieces of this many frames at most.
constexpr qint64 silencePiece = 4800;

// A copy of what is needed from pa_sink_info, whose memory is the library's and lasts only for the
// callback.
struct SinkFacts {
    uint32_t index = PA_INVALID_INDEX;
    QByteArray monitor;
    pa_sample_spec spec{};
    pa_sink_state_t state = PA_SINK_INVALID_STATE;
    pa_usec_t latency = 0;
};

// Lives on the stack of the function that waits for it, so that function must not return before
// `done` is set.
struct SinkList {
    pa_threaded_mainloop *loop = nullptr;
    bool done = false;
    QList<SinkFacts> sinks;
};

// Called once for each sink with eol 0, then a last time with eol positive at the end or negative
// on an error. Both endings set `done`, so a refused query ends the wait with the sinks gathered
// so far.
void sinkListEntry(pa_context *, const pa_sink_info *info, int eol, void *userdata)
{
    auto *out = static_cast<SinkList *>(userdata);
    if (eol == 0 && info) {
        SinkFacts facts;
        facts.index = info->index;
        if (info->monitor_source_name)
            facts.monitor = info->monitor_source_name;
        facts.spec = info->sample_spec;
        facts.state = info->state;
        facts.latency = info->latency;
        out->sinks.append(facts);
        return;
    }
    out->done = true;
    pa_threaded_mainloop_signal(out->loop, 0);
}

struct FeedingSource {
    pa_threaded_mainloop *loop = nullptr;
    bool done = false;
    uint32_t monitorOf = PA_INVALID_INDEX;
    QByteArray master; // a remapping or filtering source's own source
};

void feedingSourceInfo(pa_context *, const pa_source_info *info, int eol, void *userdata)
{
    auto *out = static_cast<FeedingSource *>(userdata);
    if (eol == 0 && info) {
        out->monitorOf = info->monitor_of_sink;
        // Without this property `master` stays empty, which is where feedingSinksLocked() stops.
        if (const char *master = pa_proplist_gets(info->proplist, "device.master_device"))
            out->master = master;
        return;
    }
    out->done = true;
    pa_threaded_mainloop_signal(out->loop, 0);
}

void signalLoop(pa_context *, int, void *userdata)
{
    pa_threaded_mainloop_signal(static_cast<pa_threaded_mainloop *>(userdata), 0);
}

// Waits for an operation that signals the loop when it ends. The loop is locked.
void finish(pa_threaded_mainloop *loop, pa_operation *operation)
{
    if (!operation)
        return;
    // The wait gives up the lock and returns on a signal meant for anyone, so the state is asked
    // again each time.
    while (pa_operation_get_state(operation) == PA_OPERATION_RUNNING)
        pa_threaded_mainloop_wait(loop);
    pa_operation_unref(operation);
}

// The clock pa_context_rttime_new() also counts in. Spans are measured on it and not on the time
// of day, so setting the system's clock does not look like a gap.
qint64 monotonicUsec()
{
    return qint64(pa_rtclock_now());
}

QString pulseText(int error)
{
    return QString::fromUtf8(pa_strerror(error));
}

// For a source the server does not know, `done` is set while `found` stays false.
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

// The first of two chained queries: the server names its default sink, and that sink names its
// monitor. When the second query cannot begin, `done` has to be set here, since
// defaultMonitorSink() will not run to do it.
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
    // Giving up the reference does not cancel the query; its callback still comes.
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
    if (m_options.primeOutputs)
        m_primer = std::make_unique<OutputPrimerPulse>(OutputPrimerPulse::Sources{m_options.server,
            m_options.systemSource,
            m_options.micSource,
            m_options.clientName});
}

CapturePulse::~CapturePulse()
{
    stop();
}

// Reads the error from m_context, so it must run before teardownLocked() clears that. In start()
// it is evaluated as the argument of fail(), hence in time. Without a context the error is
// PA_ERR_INTERNAL.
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
    // While start() is still connecting, m_running is false and the loop there finds the failure
    // itself, so the handler is not told of it as well.
    if (self->m_running && !self->m_contextReported && (state == PA_CONTEXT_FAILED || state == PA_CONTEXT_TERMINATED)) {
        self->m_contextReported = true;
        if (self->m_handlers.stopped) {
            self->m_handlers.stopped(pulseText(pa_context_errno(context)));
        }
    }
    pa_threaded_mainloop_signal(self->m_loop, 0);
}

// Wakes waitReady() and waitForData() on each change of state; once the capture runs, it also
// reports the loss of a single track, at most once per opened stream.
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
    // Must come before the first buffer is handed on: the silence that makes up for a late start
    // belongs ahead of the audio.
    if (!slot->delivered && pa_stream_readable_size(stream) > 0)
        slot->owner->firstData(*slot);
    const int frameBytes = slot->format.bytesPerFrame();
    while (pa_stream_readable_size(stream) > 0) {
        const void *data = nullptr;
        size_t bytes = 0;
        // Zero bytes means there is nothing to read, and then pa_stream_drop() must not be called.
        // A hole is different: it has a length but no data.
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
        // Peeking returns the same fragment until it is dropped, so holes, and audio nobody takes,
        // are dropped too.
        pa_stream_drop(stream);
    }
    slot->owner->checkTiming(*slot);
}

// Lines the later track up with the earlier one. The first track to deliver has nothing to be
// measured against and gets no silence; the second gets as much as it came late, if that is over
// 125 ms. At 48000 Hz, 500 ms late makes 24000 frames, handed on in five pieces of 4800. This also
// holds for a track that begins only after waitForData() has given up.
void CapturePulse::firstData(Stream &slot)
{
    slot.delivered = true;
    slot.firstDataAt = monotonicUsec();
    const Stream &other = &slot == &m_streams[systemSlot] ? m_streams[micSlot] : m_streams[systemSlot];
    const int frameBytes = slot.format.bytesPerFrame();
    const qint64 lateUsec = other.stream && other.delivered ? slot.firstDataAt - other.firstDataAt : 0;
    if (lateUsec > gapLimitUsec / 2 && frameBytes > 0 && m_handlers.buffer) {
        auto frames = qint64(double(lateUsec) * slot.format.sampleRate / double(PA_USEC_PER_SEC));
        while (frames > 0) {
            PcmBuffer silence;
            silence.format = slot.format;
            silence.frameLength = std::min(frames, silencePiece);
            silence.planes.emplace_back(qsizetype(silence.frameLength * frameBytes), '\0');
            m_handlers.buffer(slot.track, silence);
            frames -= silence.frameLength;
        }
    }
    // waitForData() may be waiting for `delivered` to change.
    pa_threaded_mainloop_signal(m_loop, 0);
}

// Waits until the opened streams have delivered something, for three seconds at most: a silent or
// suspended device may send nothing, and start() must still return. Reading goes on meanwhile,
// since the wait releases the lock to the loop's thread.
void CapturePulse::waitForData()
{
    bool expired = false;
    pa_mainloop_api *api = pa_threaded_mainloop_get_api(m_loop);
    struct Expiry {
        pa_threaded_mainloop *loop;
        bool *expired;
    } expiry{m_loop, &expired};
    pa_time_event *timer = pa_context_rttime_new(
        m_context,
        pa_rtclock_now() + 3 * PA_USEC_PER_SEC,
        [](pa_mainloop_api *, pa_time_event *, const timeval *, void *userdata) {
            auto *e = static_cast<Expiry *>(userdata);
            *e->expired = true;
            pa_threaded_mainloop_signal(e->loop, 0);
        },
        &expiry);
    // A stream that was not opened, or that has failed in the meantime, is not waited for.
    const auto waiting = [this] {
        return std::any_of(m_streams.cbegin(), m_streams.cend(), [](const Stream &slot) {
            return slot.stream && !slot.delivered && PA_STREAM_IS_GOOD(pa_stream_get_state(slot.stream));
        });
    };
    while (!expired && waiting())
        pa_threaded_mainloop_wait(m_loop);
    // The timer points at `expiry` and `expired` on this stack, so it is freed before they go,
    // fired or not.
    if (timer)
        api->time_free(timer);
}

// Keeps one request under way at a time and leaves 100 ms between them. Only streamRead() calls
// it, so a stream that has gone quiet is measured again once data returns.
void CapturePulse::checkTiming(Stream &slot)
{
    const qint64 now = monotonicUsec();
    if (slot.timingPending || now - slot.timingAsked < timingIntervalUsec)
        return;
    if (pa_operation *update = pa_stream_update_timing_info(slot.stream, &CapturePulse::timingUpdated, &slot)) {
        slot.timingPending = true;
        // Set only when the request went out; after a failed one the next read tries again.
        slot.timingAsked = now;
        pa_operation_unref(update);
    }
}

// Compares the bytes the server has written since a mark with the time passed since then, and
// fills a lasting shortfall with silence. If 1000 ms pass and 24000 frames arrive at 48000 Hz,
// that is 500 ms of audio and 500 ms are missing. Below 50 ms the mark moves on, up to 250 ms
// nothing happens, and above that the shortfall must last 200 ms before it is filled.
void CapturePulse::timingUpdated(pa_stream *stream, int success, void *userdata)
{
    auto *slot = static_cast<Stream *>(userdata);
    slot->timingPending = false;
    const pa_timing_info *timing = success ? pa_stream_get_timing_info(stream) : nullptr;
    const int frameBytes = slot->format.bytesPerFrame();
    if (!timing || timing->write_index_corrupt || frameBytes <= 0 || slot->format.sampleRate <= 0)
        return;
    const qint64 now = monotonicUsec();
    const qint64 written = timing->write_index;
    // Starts the count afresh from this moment, forgetting silence already given and any shortfall
    // being watched.
    const auto anchor = [&] {
        slot->timingKnown = true;
        slot->timingWritten = written;
        slot->timingAt = now;
        slot->silencedUsec = 0;
        slot->shortSince = 0;
    };
    // The first answer has nothing to be compared with, and a write position that went backwards
    // no longer fits the old mark.
    if (!slot->timingKnown || written < slot->timingWritten) {
        anchor();
        return;
    }
    // The server writes into the stream as its source delivers, whether or not this process
    // reads meanwhile: what it wrote short of the time that passed never came. A server that
    // fell behind and catches up, or a clock a little off, is not a gap: the mark moves on while
    // the count is close, and a shortfall counts once it has lasted.
    const qint64 writtenFrames = (written - slot->timingWritten) / frameBytes;
    const auto writtenUsec = qint64(double(writtenFrames) * double(PA_USEC_PER_SEC) / slot->format.sampleRate);
    // Silence already handed on counts as delivered, or the same gap would be filled again at the
    // next answer. After 500 ms of it, an answer 1100 ms past the mark with 600 ms written gives
    // 0, and the mark moves on.
    const qint64 shortUsec = (now - slot->timingAt) - writtenUsec - slot->silencedUsec;
    // Also true for a negative value, when the server has written more than the time that passed.
    if (shortUsec < gapLimitUsec / 5) {
        anchor();
        return;
    }
    // The mark stays where it is, so small losses add up until they pass the limit.
    if (shortUsec <= gapLimitUsec)
        return;
    if (slot->shortSince == 0) {
        slot->shortSince = now;
        return;
    }
    // A server that catches up within this time brings the shortfall down again, and no silence is
    // added to audio that still arrives.
    if (now - slot->shortSince < 2 * timingIntervalUsec)
        return;
    slot->shortSince = 0;
    // Counted even when no handler takes the silence, so the sum above stays right.
    slot->silencedUsec += shortUsec;
    CapturePulse *self = slot->owner;
    if (!self->m_handlers.buffer)
        return;
    Log::line(Log::Area::audio,
        QStringLiteral("%1: %2 s non consegnati dal server, sostituiti da silenzio")
            .arg(slot->track == Track::mic ? QStringLiteral("microfono") : QStringLiteral("audio di sistema"))
            .arg(double(shortUsec) / double(PA_USEC_PER_SEC), 0, 'f', 2));
    // 0.3 s at 16000 Hz is 4800 frames, one piece; at 48000 Hz it is 14400, three pieces.
    for (auto frames = qint64(double(shortUsec) * slot->format.sampleRate / double(PA_USEC_PER_SEC)); frames > 0;) {
        PcmBuffer silence;
        silence.format = slot->format;
        silence.frameLength = std::min(frames, silencePiece);
        silence.planes.emplace_back(qsizetype(silence.frameLength * frameBytes), '\0');
        self->m_handlers.buffer(slot->track, silence);
        frames -= silence.frameLength;
    }
}

// Must not run on the loop's own thread, which cannot wait for itself. It returns nothing when the
// query fails, when there is no default sink, or when that sink names no monitor.
std::optional<QByteArray> CapturePulse::defaultMonitorLocked()
{
    DefaultMonitor result;
    result.loop = m_loop;
    pa_operation *query = pa_context_get_server_info(m_context, &defaultMonitorServer, &result);
    if (!query)
        return std::nullopt;
    // Waits for `done` and not for the operation's end: the operation covers the server's answer
    // only, and the sink's answer follows later.
    while (!result.done)
        pa_threaded_mainloop_wait(m_loop);
    pa_operation_unref(query);
    if (result.name.isEmpty())
        return std::nullopt;
    return result.name;
}

// Runs on the loop's thread, where waiting is not possible, so each question to the server goes on
// in a callback of its own, with this object passed along as userdata.
void CapturePulse::serverEvent(pa_context *context, pa_subscription_event_type_t type, uint32_t index, void *userdata)
{
    auto *self = static_cast<CapturePulse *>(userdata);
    const auto facility = type & PA_SUBSCRIPTION_EVENT_FACILITY_MASK;
    const auto kind = type & PA_SUBSCRIPTION_EVENT_TYPE_MASK;
    // An output comes or goes: it gets a listener of its own, or loses it.
    if (facility == PA_SUBSCRIPTION_EVENT_SINK) {
        if (kind == PA_SUBSCRIPTION_EVENT_NEW) {
            if (pa_operation *query
                = pa_context_get_sink_info_by_index(context, index, &CapturePulse::sinkForStandby, userdata))
                pa_operation_unref(query);
        } else if (kind == PA_SUBSCRIPTION_EVENT_REMOVE) {
            // The index is enough here; a removed sink can no longer be asked about.
            self->closeStandbyLocked(index);
        }
        return;
    }
    // A change of the server's defaults: the system track moves to the new default sink's monitor.
    if (facility != PA_SUBSCRIPTION_EVENT_SERVER || kind != PA_SUBSCRIPTION_EVENT_CHANGE)
        return;
    if (pa_operation *query = pa_context_get_server_info(context, &CapturePulse::serverForMove, userdata))
        pa_operation_unref(query);
}

void CapturePulse::sinkForStandby(pa_context *, const pa_sink_info *info, int eol, void *userdata)
{
    auto *self = static_cast<CapturePulse *>(userdata);
    // The closing call with eol set brings no sink, and an answer that comes before start() has
    // finished is dropped.
    if (eol == 0 && info && self->m_running)
        self->openStandbyLocked(*info);
}

// Only wakes whoever waits on the loop. Losing one of these listeners is not reported, since no
// track depends on its data.
void CapturePulse::standbyState(pa_stream *stream, void *userdata)
{
    auto *standby = static_cast<Standby *>(userdata);
    pa_threaded_mainloop_signal(standby->owner->m_loop, 0);
    (void)stream;
}

// Empties the stream so that unread audio does not pile up; what counts is that the listener is
// connected, not what it hears.
void CapturePulse::standbyRead(pa_stream *stream, size_t, void *)
{
    while (pa_stream_readable_size(stream) > 0) {
        const void *data = nullptr;
        size_t bytes = 0;
        if (pa_stream_peek(stream, &data, &bytes) < 0 || bytes == 0)
            return;
        pa_stream_drop(stream);
    }
}

// Opens the listener without waiting for it to become ready, because sinkForStandby() calls this
// on the loop's thread. Failures are passed over in silence: the tracks do not need it.
void CapturePulse::openStandbyLocked(const pa_sink_info &info)
{
    if (!info.monitor_source_name || !pa_sample_spec_valid(&info.sample_spec))
        return;
    // A sink can turn up both in the listing and in an event of its arrival; it keeps a single
    // listener.
    for (const auto &standby : m_standbys)
        if (standby->sink == info.index)
            return;
    auto standby = std::make_unique<Standby>();
    standby->owner = this;
    standby->sink = info.index;
    // The output's own format: nothing to convert, and the data is dropped.
    standby->stream = pa_stream_new(m_context, "Audio di sistema (uscita in attesa)", &info.sample_spec, nullptr);
    if (!standby->stream)
        return;
    // The callbacks keep this plain pointer. It stays valid when m_standbys grows, since only the
    // owning pointers move, not the Standby itself.
    pa_stream_set_state_callback(standby->stream, &CapturePulse::standbyState, standby.get());
    pa_stream_set_read_callback(standby->stream, &CapturePulse::standbyRead, standby.get());
    const pa_buffer_attr attr = RecordSteps::bufferAttr(info.sample_spec);
    // It neither follows its output elsewhere nor keeps an idle one awake.
    const auto flags
        = pa_stream_flags_t(PA_STREAM_ADJUST_LATENCY | PA_STREAM_DONT_MOVE | PA_STREAM_DONT_INHIBIT_AUTO_SUSPEND);
    if (pa_stream_connect_record(standby->stream, info.monitor_source_name, &attr, flags) < 0) {
        // The Standby is destroyed on return, so no callback may be left pointing at it.
        pa_stream_set_state_callback(standby->stream, nullptr, nullptr);
        pa_stream_set_read_callback(standby->stream, nullptr, nullptr);
        pa_stream_unref(standby->stream);
        return;
    }
    m_standbys.push_back(std::move(standby));
}

// Does nothing for a sink without a listener. The callbacks are removed before the disconnect,
// which would otherwise call them for a Standby about to be erased.
void CapturePulse::closeStandbyLocked(uint32_t sink)
{
    for (auto it = m_standbys.begin(); it != m_standbys.end(); ++it) {
        if ((*it)->sink != sink)
            continue;
        pa_stream *stream = (*it)->stream;
        pa_stream_set_state_callback(stream, nullptr, nullptr);
        pa_stream_set_read_callback(stream, nullptr, nullptr);
        if (PA_STREAM_IS_GOOD(pa_stream_get_state(stream)))
            pa_stream_disconnect(stream);
        pa_stream_unref(stream);
        m_standbys.erase(it);
        // The erase has invalidated the iterator, and openStandbyLocked() allows one listener per
        // sink, so the search ends here.
        return;
    }
}

void CapturePulse::openStandbysLocked()
{
    SinkList list;
    list.loop = m_loop;
    pa_operation *query = pa_context_get_sink_info_list(m_context, &sinkListEntry, &list);
    if (!query)
        return;
    while (!list.done)
        pa_threaded_mainloop_wait(m_loop);
    pa_operation_unref(query);
    for (const SinkFacts &facts : std::as_const(list.sinks)) {
        // Only the three fields openStandbyLocked() reads are filled in. The name points into
        // `list`, which outlives the call.
        pa_sink_info info{};
        info.index = facts.index;
        info.monitor_source_name = facts.monitor.constData();
        info.sample_spec = facts.spec;
        openStandbyLocked(info);
    }
}

// Finds the sink whose sound a source carries and adds its index once. A monitor names its sink
// directly; a remapped or filtered source is followed through its master, and the depth limit ends
// a chain that leads back to itself. A hardware microphone has neither, so it adds nothing.
void CapturePulse::feedingSinksLocked(const QByteArray &source, QList<uint32_t> &sinks, int depth)
{
    if (source.isEmpty() || depth > 3)
        return;
    FeedingSource found;
    found.loop = m_loop;
    pa_operation *query = pa_context_get_source_info_by_name(m_context, source.constData(), &feedingSourceInfo, &found);
    if (!query)
        return;
    while (!found.done)
        pa_threaded_mainloop_wait(m_loop);
    pa_operation_unref(query);
    if (found.monitorOf != PA_INVALID_INDEX) {
        if (!sinks.contains(found.monitorOf))
            sinks.append(found.monitorOf);
    } else {
        feedingSinksLocked(found.master, sinks, depth + 1);
    }
}

// Restarts those of the given sinks that are idle and hold more than 250 ms rendered ahead: one
// that is 2 s ahead is restarted, one at 100 ms is left alone, and so is one that is playing. The
// sinks are listed anew here, so state and latency are current.
void CapturePulse::restartIdleSinksLocked(const QList<uint32_t> &sinks)
{
    SinkList list;
    list.loop = m_loop;
    pa_operation *query = pa_context_get_sink_info_list(m_context, &sinkListEntry, &list);
    if (!query)
        return;
    while (!list.done)
        pa_threaded_mainloop_wait(m_loop);
    pa_operation_unref(query);
    for (const SinkFacts &facts : std::as_const(list.sinks)) {
        // Nothing plays there: suspending it for a moment loses nothing, and it resumes at once
        // in the short steps our listeners ask for.
        if (!sinks.contains(facts.index) || facts.state != PA_SINK_IDLE || facts.latency <= renderAheadLimitUsec)
            continue;
        Log::line(Log::Area::audio,
            QStringLiteral("l'uscita %1 era avanti di %2 s: riparte dall'istante")
                .arg(facts.index)
                .arg(double(facts.latency) / double(PA_USEC_PER_SEC), 0, 'f', 2));
        // finish() waits for the suspend to be answered before the resume is sent. signalLoop()
        // ignores the outcome, so a refusal does not stop the start.
        finish(m_loop, pa_context_suspend_sink_by_index(m_context, facts.index, 1, &signalLoop, m_loop));
        finish(m_loop, pa_context_suspend_sink_by_index(m_context, facts.index, 0, &signalLoop, m_loop));
    }
}

void CapturePulse::serverForMove(pa_context *context, const pa_server_info *info, void *userdata)
{
    if (!info || !info->default_sink_name)
        return;
    if (pa_operation *query
        = pa_context_get_sink_info_by_name(context, info->default_sink_name, &CapturePulse::sinkForMove, userdata))
        pa_operation_unref(query);
}

// Last step of the chain that begins in serverEvent(). The stream itself stays, with its slot,
// callbacks and format, and the server converts from the new monitor, so the track goes on without
// being reopened.
void CapturePulse::sinkForMove(pa_context *context, const pa_sink_info *info, int eol, void *userdata)
{
    auto *self = static_cast<CapturePulse *>(userdata);
    pa_stream *stream = self->m_streams[systemSlot].stream;
    if (eol != 0 || !info || !info->monitor_source_name || !stream || pa_stream_get_state(stream) != PA_STREAM_READY)
        return;
    const char *current = pa_stream_get_device_name(stream);
    // The server also announces changes that leave the default output as it was, such as a new
    // default microphone; those must not move the stream.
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

// Only sends the request to connect; waitReady() learns how it ended. On failure slot.stream may
// remain set, and teardownLocked() releases it.
bool CapturePulse::openStream(Stream &slot, Track track, const QString &device, const PcmFormat &format)
{
    slot.owner = this;
    slot.track = track;
    slot.format = format;
    // Slots are used again by the next start(). A timingPending left over from a stream closed
    // with a request under way would keep checkTiming() from ever asking again.
    slot.reported = false;
    slot.timingKnown = false;
    slot.timingPending = false;
    slot.timingAsked = 0;
    slot.delivered = false;
    slot.firstDataAt = 0;
    pa_sample_spec spec;
    // Must agree with the PcmFormat passed in, as streamRead() divides bytes by that format's
    // frame size.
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
    const pa_buffer_attr attr = RecordSteps::bufferAttr(spec);
    const QByteArray source = device.toUtf8();
    return pa_stream_connect_record(slot.stream, source.constData(), &attr, PA_STREAM_ADJUST_LATENCY) == 0;
}

bool CapturePulse::waitReady(const Stream &slot)
{
    for (;;) {
        const pa_stream_state_t state = pa_stream_get_state(slot.stream);
        if (state == PA_STREAM_READY)
            break;
        // Failed or terminated: no further change will come, so waiting on would not end.
        if (!PA_STREAM_IS_GOOD(state)) {
            return false;
        }
        pa_threaded_mainloop_wait(m_loop);
    }
    return true;
}

// Must not be called from a handler, since it waits for the loop's thread. The buffer handler can
// be called before this returns: data flows while waitForData() waits.
std::expected<void, CaptureBackend::StartError> CapturePulse::start(bool micOnly, Handlers handlers)
{
    // Ends a capture still running. It comes before the handlers are stored because the teardown
    // clears them.
    stop();
    m_handlers = std::move(handlers);
    m_loop = pa_threaded_mainloop_new();
    if (!m_loop) {
        return std::unexpected(platformError(QStringLiteral("mainloop")));
    }
    // Taken before the thread starts, so no callback runs until this function first waits.
    pa_threaded_mainloop_lock(m_loop);
    if (pa_threaded_mainloop_start(m_loop) < 0) {
        // The thread never ran, so there is nothing to stop and teardownLocked() is not used.
        pa_threaded_mainloop_unlock(m_loop);
        pa_threaded_mainloop_free(m_loop);
        m_loop = nullptr;
        return std::unexpected(platformError(QStringLiteral("mainloop")));
    }

    // After this the lock is released and the loop is gone, so its result must be returned at
    // once.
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
    // A null name lets the library choose the server; the flag keeps it from starting one of its
    // own.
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
    // Without a microphone there is nothing left to record only when the system track was not
    // asked for.
    if (micMissing && micOnly) {
        return fail({StartFailure::micUnavailable, {}});
    }

    if (!micOnly) {
        // The default monitor is the default sink's monitor now and after every change of it.
        QString systemSource = m_options.systemSource;
        // A source named explicitly in the options is kept, whatever the default output becomes.
        const bool followDefault = systemSource == QLatin1StringView(defaultMonitor);
        if (followDefault) {
            const std::optional<QByteArray> monitor = defaultMonitorLocked();
            if (!monitor) {
                return fail(platformError(QStringLiteral("system audio: no default output")));
            }
            systemSource = QString::fromUtf8(*monitor);
            m_followDefault = true;
            pa_context_set_subscribe_callback(m_context, &CapturePulse::serverEvent, this);
            if (pa_operation *subscribe = pa_context_subscribe(m_context,
                    pa_subscription_mask_t(PA_SUBSCRIPTION_MASK_SERVER | PA_SUBSCRIPTION_MASK_SINK),
                    nullptr,
                    nullptr))
                pa_operation_unref(subscribe);
        }
        // The system track has a fixed rate and channel count, so a move to an output with another
        // format changes nothing for the receiver.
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
    // The outputs the tracks hear from, and while the default is followed all the others,
    // render in short steps from now on.
    QList<uint32_t> sinks;
    if (m_followDefault) {
        openStandbysLocked();
        for (const auto &standby : m_standbys)
            sinks.append(standby->sink);
    }
    // The stream is asked which source it is really connected to, which can differ from the name
    // requested.
    if (m_streams[systemSlot].stream)
        feedingSinksLocked(pa_stream_get_device_name(m_streams[systemSlot].stream), sinks);
    if (m_streams[micSlot].stream)
        feedingSinksLocked(pa_stream_get_device_name(m_streams[micSlot].stream), sinks);
    // Comes after the streams and listeners are open: an output resumed earlier would not yet know
    // the short steps they ask for.
    restartIdleSinksLocked(sinks);
    // The state says recording once the tracks hear something: an output that still renders
    // ahead delivers nothing before that.
    waitForData();
    // From here on, failures go to the handlers instead of the return value.
    m_running = true;
    pa_threaded_mainloop_unlock(m_loop);
    return {};
}

// Entered with the lock held and left with it released and the loop freed. It copes with a start()
// that failed halfway, as streams or a context not yet made are skipped.
void CapturePulse::teardownLocked()
{
    m_running = false;
    // Each call erases the front entry, which is what ends this loop.
    while (!m_standbys.empty())
        closeStandbyLocked(m_standbys.front()->sink);
    m_followDefault = false;
    for (Stream &slot : m_streams) {
        if (slot.stream) {
            // Removed first, so the disconnect is not taken for a lost track.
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
    // Stopping joins the loop's thread, which may itself need the lock to finish; holding it here
    // would block both.
    pa_threaded_mainloop_unlock(m_loop);
    pa_threaded_mainloop_stop(m_loop);
    pa_threaded_mainloop_free(m_loop);
    m_loop = nullptr;
    m_contextReported = false;
    m_handlers = {};
}

// Does nothing when no capture exists, so start() and the destructor can call it either way. A
// handler must not call it: handlers run on the thread it waits for.
void CapturePulse::stop()
{
    if (!m_loop) {
        return;
    }
    pa_threaded_mainloop_lock(m_loop);
    teardownLocked();
}
