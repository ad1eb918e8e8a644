#pragma once

#include <QByteArray>
#include <QString>

#include <pulse/def.h>

#include <memory>
#include <vector>

struct pa_threaded_mainloop;
struct pa_context;
struct pa_stream;
struct pa_time_event;

// Keeps the outputs a recording would hear rendering in short steps from before the click on.
// PulseAudio lets a sink that nobody asks for low latency render up to two seconds ahead, and
// a monitor connected afterwards never hears what the sink rendered before it came: a call
// started then would lose its first seconds, and no restart of the sink brings them back. So
// while the application runs, the monitors of the recorded sources (the default sink's, and
// the sinks a microphone is fed from) each carry a corked recording stream of ours that asks
// for short steps and takes no data, follows the defaults as they change, and lets an unused
// output suspend. PipeWire renders in short quanta anyway: nothing is held there.
// Everything runs on a PulseAudio mainloop thread of its own.
class OutputPrimerPulse
{
public:
    struct Sources {
        QString server; // empty: $PULSE_SERVER, else the session's server
        QString system; // a source name, or "@DEFAULT_MONITOR@" for the default sink's monitor
        QString mic; // a source name, or "@DEFAULT_SOURCE@"
        QString clientName;
    };

    explicit OutputPrimerPulse(Sources sources);
    ~OutputPrimerPulse();
    OutputPrimerPulse(const OutputPrimerPulse &) = delete;
    OutputPrimerPulse &operator=(const OutputPrimerPulse &) = delete;

    // The stream's name, as the server lists it.
    static constexpr const char *streamName = "Norvane (uscita pronta per registrare)";

private:
    struct Held {
        QByteArray monitor;
        pa_stream *stream = nullptr;
    };
    struct Lookup; // one reading of the monitors now wanted

    static void contextState(pa_context *context, void *userdata);
    static void serverEvent(pa_context *context, pa_subscription_event_type_t type, uint32_t index, void *userdata);

    void connectLocked();
    void dropContextLocked();
    void scheduleReconnectLocked();
    void refreshLocked();
    void lookupDone(Lookup *lookup);
    // The monitors now wanted: a stream for each new one, the others closed.
    void holdLocked(const Lookup &lookup);
    static void release(Held &held);

    Sources m_sources;
    pa_threaded_mainloop *m_loop = nullptr;
    pa_context *m_context = nullptr;
    pa_time_event *m_retry = nullptr;
    std::vector<Held> m_held;
    std::vector<std::unique_ptr<Lookup>> m_lookups;
    unsigned m_generation = 0; // of the lookups: a later one overrides what an earlier finds
};
