/*
 * Holds corked recording streams on the monitors that the configured system and microphone sources
 * lead to, so those outputs stay in short steps. Once the connection is ready, and again on each
 * relevant server event, a Lookup asks the server which monitors these are, and its last answer
 * hands the list to holdLocked, which releases and opens streams to match. A lost connection sets
 * a timer that drops everything and connects again. After construction the work runs in callbacks
 * on the mainloop thread, which holds the loop's lock; other threads must take that lock before
 * touching the shared state.
 */
#include "platform/audio/OutputPrimerPulse.h"

#include "Core/base/Log.h"
#include "platform/audio/RecordSteps.h"

#include <pulse/pulseaudio.h>

#include <QList>

#include <algorithm>
#include <cstring>

namespace {

// A server that went away is looked for again after this long.
constexpr pa_usec_t retryUsec = 5 * PA_USEC_PER_SEC;
// A remapping or filtering source is followed to its master this many times at most.
constexpr int masterDepth = 3;

// Only compared with the setting: on a match the default sink is asked for its monitor instead.
constexpr const char *defaultMonitorName = "@DEFAULT_MONITOR@";
constexpr const char *defaultSourceName = "@DEFAULT_SOURCE@";

} // namespace

// One round of questions, living until its pending count reaches zero or the connection is
// dropped. Queries hold raw pointers to it and to its steps, so both are kept by unique_ptr and
// stay put when their vectors grow.
struct OutputPrimerPulse::Lookup {
    // One query of a source; kept with the lookup, as a query cancelled with its connection
    // never calls back.
    struct Step {
        Lookup *lookup = nullptr;
        int depth = 0;
    };

    OutputPrimerPulse *owner = nullptr;
    // Matches the owner's counter only while no newer lookup has begun; an outdated one runs out
    // without effect.
    unsigned generation = 0;
    int pending = 0; // queries still under way
    QList<std::pair<QByteArray, pa_sample_spec>> monitors;
    std::vector<std::unique_ptr<Step>> steps;

    // Both tracks may lead to the same monitor, which is then listed once. An invalid format is
    // refused here, as no stream could be made with it.
    void add(const char *name, const pa_sample_spec &spec)
    {
        if (!name || !pa_sample_spec_valid(&spec))
            return;
        const QByteArray monitor(name);
        if (std::ranges::none_of(monitors, [&](const auto &known) { return known.first == monitor; }))
            monitors.append({monitor, spec});
    }
    // The last call destroys this lookup and the step that led here, so callers must touch neither
    // afterwards.
    void finishOne()
    {
        if (--pending == 0)
            owner->lookupDone(this);
    }
    // The monitor a source is, or the one its master chain ends in.
    void resolve(const QByteArray &source, int depth)
    {
        // The depth starts at 0, so with a limit of 3 the named source and up to three masters are
        // queried; depth 4 is refused, which also ends a chain that loops.
        if (source.isEmpty() || depth > masterDepth)
            return;
        auto step = std::make_unique<Step>(Step{this, depth});
        pa_operation *query = pa_context_get_source_info_by_name(
            owner->m_context,
            source.constData(),
            [](pa_context *, const pa_source_info *info, int eol, void *userdata) {
                const auto *at = static_cast<const Step *>(userdata);
                if (eol == 0 && info) {
                    // A monitor ends the search. Otherwise the next master's query is counted
                    // before this one finishes, so the count cannot reach zero midway. A source
                    // with neither, such as a plain hardware microphone, adds nothing.
                    if (info->monitor_of_sink != PA_INVALID_INDEX)
                        at->lookup->add(info->name, info->sample_spec);
                    else if (const char *master = pa_proplist_gets(info->proplist, "device.master_device"))
                        at->lookup->resolve(QByteArray(master), at->depth + 1);
                    return;
                }
                at->lookup->finishOne();
            },
            step.get());
        if (!query)
            return;
        steps.push_back(std::move(step));
        ++pending;
        pa_operation_unref(query);
    }
};

OutputPrimerPulse::OutputPrimerPulse(Sources sources)
    : m_sources(std::move(sources))
{
    m_loop = pa_threaded_mainloop_new();
    if (!m_loop)
        return;
    // Taken before the thread starts, so no callback runs until the connection has been set up.
    pa_threaded_mainloop_lock(m_loop);
    if (pa_threaded_mainloop_start(m_loop) < 0) {
        pa_threaded_mainloop_unlock(m_loop);
        pa_threaded_mainloop_free(m_loop);
        m_loop = nullptr;
        return;
    }
    connectLocked();
    pa_threaded_mainloop_unlock(m_loop);
}

// The timer and context are freed under the lock, but the stop comes after unlocking: it waits for
// the loop thread, which may itself need the lock to finish.
OutputPrimerPulse::~OutputPrimerPulse()
{
    if (!m_loop)
        return;
    pa_threaded_mainloop_lock(m_loop);
    if (m_retry) {
        pa_threaded_mainloop_get_api(m_loop)->time_free(m_retry);
        m_retry = nullptr;
    }
    dropContextLocked();
    pa_threaded_mainloop_unlock(m_loop);
    pa_threaded_mainloop_stop(m_loop);
    pa_threaded_mainloop_free(m_loop);
}

void OutputPrimerPulse::connectLocked()
{
    m_context = pa_context_new(pa_threaded_mainloop_get_api(m_loop), m_sources.clientName.toUtf8().constData());
    if (!m_context)
        return;
    pa_context_set_state_callback(m_context, &OutputPrimerPulse::contextState, this);
    const QByteArray server = m_sources.server.toUtf8();
    // A server that is not up yet is waited for; none is ever started for us.
    if (pa_context_connect(m_context,
            server.isEmpty() ? nullptr : server.constData(),
            pa_context_flags_t(PA_CONTEXT_NOAUTOSPAWN | PA_CONTEXT_NOFAIL),
            nullptr)
        < 0)
        scheduleReconnectLocked();
}

// Streams go before the context they belong to. The callbacks are cleared before disconnecting,
// since the disconnect would otherwise report a terminated state and schedule a reconnect.
void OutputPrimerPulse::dropContextLocked()
{
    for (Held &held : m_held)
        release(held);
    m_held.clear();
    m_lookups.clear();
    if (!m_context)
        return;
    pa_context_set_state_callback(m_context, nullptr, nullptr);
    pa_context_set_subscribe_callback(m_context, nullptr, nullptr);
    pa_context_disconnect(m_context);
    pa_context_unref(m_context);
    m_context = nullptr;
}

void OutputPrimerPulse::scheduleReconnectLocked()
{
    // A failed connect can be reported both by its return value and by the state callback; one
    // timer serves both.
    if (m_retry)
        return;
    timeval at{};
    pa_gettimeofday(&at);
    pa_timeval_add(&at, retryUsec);
    m_retry = pa_threaded_mainloop_get_api(m_loop)->time_new(
        pa_threaded_mainloop_get_api(m_loop),
        &at,
        [](pa_mainloop_api *api, pa_time_event *event, const timeval *, void *userdata) {
            auto *self = static_cast<OutputPrimerPulse *>(userdata);
            api->time_free(event);
            // Cleared before connecting, so that another failure can set a new timer.
            self->m_retry = nullptr;
            self->dropContextLocked();
            self->connectLocked();
        },
        this);
}

void OutputPrimerPulse::contextState(pa_context *context, void *userdata)
{
    auto *self = static_cast<OutputPrimerPulse *>(userdata);
    switch (pa_context_get_state(context)) {
    case PA_CONTEXT_READY:
        // Subscribing comes before the first lookup, so a change made while the lookup runs still
        // brings an event and a new one.
        pa_context_set_subscribe_callback(context, &OutputPrimerPulse::serverEvent, self);
        if (pa_operation *subscribe = pa_context_subscribe(context,
                pa_subscription_mask_t(
                    PA_SUBSCRIPTION_MASK_SERVER | PA_SUBSCRIPTION_MASK_SINK | PA_SUBSCRIPTION_MASK_SOURCE),
                nullptr,
                nullptr))
            pa_operation_unref(subscribe);
        self->refreshLocked();
        break;
    case PA_CONTEXT_FAILED:
    case PA_CONTEXT_TERMINATED:
        // The context goes on the timer's turn, not inside its own callback.
        self->scheduleReconnectLocked();
        break;
    default:
        break;
    }
}

void OutputPrimerPulse::serverEvent(pa_context *, pa_subscription_event_type_t type, uint32_t, void *userdata)
{
    auto *self = static_cast<OutputPrimerPulse *>(userdata);
    const auto facility = type & PA_SUBSCRIPTION_EVENT_FACILITY_MASK;
    const auto kind = type & PA_SUBSCRIPTION_EVENT_TYPE_MASK;
    // New defaults, or a device that comes or goes; a device's own changes (its state, its
    // volume) come all the time and change nothing here.
    if ((facility == PA_SUBSCRIPTION_EVENT_SERVER && kind == PA_SUBSCRIPTION_EVENT_CHANGE)
        || (facility != PA_SUBSCRIPTION_EVENT_SERVER && kind != PA_SUBSCRIPTION_EVENT_CHANGE))
        self->refreshLocked();
}

// Starts a new lookup and makes the earlier ones outdated, so in a burst of events only the newest
// answer changes the held streams.
void OutputPrimerPulse::refreshLocked()
{
    if (!m_context || pa_context_get_state(m_context) != PA_CONTEXT_READY)
        return;
    auto lookup = std::make_unique<Lookup>();
    lookup->owner = this;
    lookup->generation = ++m_generation;
    pa_operation *query = pa_context_get_server_info(
        m_context,
        [](pa_context *context, const pa_server_info *info, void *userdata) {
            auto *at = static_cast<Lookup *>(userdata);
            OutputPrimerPulse *self = at->owner;
            // PipeWire renders every output in short quanta: there is nothing to keep.
            const bool pipeWire = info && info->server_name && std::strstr(info->server_name, "PipeWire") != nullptr;
            // On PipeWire, or without server info, no further query is made; the list stays empty
            // and finishing a current lookup releases every held stream.
            if (info && !pipeWire && at->generation == self->m_generation) {
                const QByteArray system = self->m_sources.system.toUtf8();
                if (system == defaultMonitorName) {
                    pa_operation *sink = info->default_sink_name ? pa_context_get_sink_info_by_name(
                                             context,
                                             info->default_sink_name,
                                             [](pa_context *, const pa_sink_info *sinkInfo, int eol, void *data) {
                                                 auto *owner = static_cast<Lookup *>(data);
                                                 if (eol == 0 && sinkInfo) {
                                                     owner->add(sinkInfo->monitor_source_name, sinkInfo->sample_spec);
                                                     return;
                                                 }
                                                 owner->finishOne();
                                             },
                                             at)
                                                                 : nullptr;
                    if (sink) {
                        ++at->pending;
                        pa_operation_unref(sink);
                    }
                } else {
                    at->resolve(system, 0);
                }
                const QByteArray mic = self->m_sources.mic.toUtf8();
                at->resolve(
                    mic == defaultSourceName && info->default_source_name ? QByteArray(info->default_source_name) : mic,
                    0);
            }
            // Gives back the server query's own count. With both defaults the count goes from 1 to
            // 2 for the sink and 3 for the microphone, drops to 2 here, and reaches 0 with the
            // last answer.
            at->finishOne();
        },
        lookup.get());
    if (!query)
        return;
    // Set after the request without a race: the answer can only be dispatched by the loop thread,
    // which is either waiting for the lock or running this code.
    lookup->pending = 1;
    m_lookups.push_back(std::move(lookup));
    pa_operation_unref(query);
}

void OutputPrimerPulse::lookupDone(Lookup *lookup)
{
    if (lookup->generation == m_generation)
        holdLocked(*lookup);
    // Destroys the lookup, so it comes after holdLocked has read the list.
    std::erase_if(m_lookups, [lookup](const std::unique_ptr<Lookup> &known) { return known.get() == lookup; });
}

void OutputPrimerPulse::release(Held &held)
{
    if (!held.stream)
        return;
    // Only a stream still connecting or connected can be disconnected; one that failed or was
    // ended by the server just gives up its reference.
    if (PA_STREAM_IS_GOOD(pa_stream_get_state(held.stream)))
        pa_stream_disconnect(held.stream);
    pa_stream_unref(held.stream);
    held.stream = nullptr;
}

// Works by difference: a live stream on a monitor still wanted is left untouched, so its output is
// never let go in between. A monitor whose stream could not be made is not recorded as held and is
// tried again at the next lookup.
void OutputPrimerPulse::holdLocked(const Lookup &lookup)
{
    // A stream the server ended (its output went) is made again if its monitor is still wanted.
    std::erase_if(m_held, [&](Held &held) {
        const bool wanted
            = std::ranges::any_of(lookup.monitors, [&](const auto &m) { return m.first == held.monitor; });
        if (wanted && held.stream && PA_STREAM_IS_GOOD(pa_stream_get_state(held.stream)))
            return false;
        release(held);
        return true;
    });
    for (const auto &wanted : lookup.monitors) {
        const QByteArray &monitor = wanted.first;
        const pa_sample_spec &spec = wanted.second;
        if (std::ranges::any_of(m_held, [&](const Held &held) { return held.monitor == monitor; }))
            continue;
        // The monitor's own format: nothing is converted, and nothing is read anyway.
        pa_stream *stream = pa_stream_new(m_context, streamName, &spec, nullptr);
        if (!stream)
            continue;
        const pa_buffer_attr attr = RecordSteps::bufferAttr(spec);
        // Corked, it takes no data yet still sets the steps; it neither follows its output
        // elsewhere nor keeps an unused one awake.
        const auto flags = pa_stream_flags_t(PA_STREAM_START_CORKED | PA_STREAM_ADJUST_LATENCY | PA_STREAM_DONT_MOVE
            | PA_STREAM_DONT_INHIBIT_AUTO_SUSPEND);
        // Success means only that the request was sent. If the server refuses it later, the stream
        // turns bad and the next lookup replaces it.
        if (pa_stream_connect_record(stream, monitor.constData(), &attr, flags) < 0) {
            pa_stream_unref(stream);
            continue;
        }
        Log::line(Log::Area::audio,
            QStringLiteral("l'uscita di %1 resta a passi brevi per la registrazione").arg(QString::fromUtf8(monitor)));
        m_held.push_back(Held{monitor, stream});
    }
}
