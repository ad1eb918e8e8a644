#pragma once

#include "Core/audio/CaptureBackend.h"
#include "platform/audio/OutputPrimerPulse.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <pulse/def.h>

#include <array>
#include <memory>
#include <optional>
#include <vector>

struct pa_threaded_mainloop;
struct pa_context;
struct pa_stream;
struct pa_server_info;
struct pa_sink_info;
struct pa_source_info;

// Capture through the PulseAudio client API (which PipeWire serves too): the system audio
// is the monitor of the default sink, the microphone the default source. Both streams run
// on one PulseAudio mainloop thread; buffers are copied out there and handed on at once.
// A monitor is never taken for the microphone.
// When the default output changes, the system stream is moved to the new default sink's monitor
// on the server's change event (neither server moves a stream that named its device), keeping
// its format, so the track follows what the computer plays.
// A sink that nobody asks for low latency renders up to seconds ahead (PulseAudio's null and
// virtual sinks): a monitor connected then hears nothing for that long, and a stream that starts
// playing there waits behind what was rendered. So while the system track follows the default,
// every other output keeps a small listener of ours that holds it to short steps, an idle output
// rendering far ahead starts afresh once the streams are connected, start returns once data
// flows, and a span the server never delivered (its timing says how long) reaches the track as
// silence of that length, so both tracks stay on the wall clock. Between recordings the outputs
// the tracks would hear are kept in short steps (OutputPrimerPulse): what plays from the click
// on is there for the monitor to hear.
class CapturePulse final : public CaptureBackend
{
public:
    // The system source that stands for the default sink's monitor, followed as it changes.
    static constexpr const char *defaultMonitor = "@DEFAULT_MONITOR@";

    struct Options {
        QString server; // empty: $PULSE_SERVER, else the session's server
        QString systemSource = QString::fromLatin1(defaultMonitor); // another name: that source alone
        QString micSource = QStringLiteral("@DEFAULT_SOURCE@");
        QString clientName = QStringLiteral("Norvane");
        // Keep the recorded sources' outputs in short steps between recordings.
        bool primeOutputs = true;
    };

    CapturePulse();
    explicit CapturePulse(Options options);
    ~CapturePulse() override;

    [[nodiscard]] std::expected<void, StartError> start(bool micOnly, Handlers handlers) override;
    void stop() override;

    // The system track: 48 kHz stereo float, whatever the sink runs at.
    static constexpr int systemRate = 48000;
    static constexpr int systemChannels = 2;

private:
    struct Stream {
        CapturePulse *owner = nullptr;
        Track track = Track::system;
        pa_stream *stream = nullptr;
        PcmFormat format;
        bool reported = false;
        // The server's write position and when it held, to find spans it never delivered.
        bool timingKnown = false;
        qint64 timingWritten = 0;
        qint64 timingAt = 0; // µs, the monotonic clock
        qint64 timingAsked = 0; // µs: the last request for fresh timing
        bool timingPending = false;
        qint64 silencedUsec = 0; // silence handed on since the mark
        qint64 shortSince = 0; // µs: when the count first fell short, 0 while it does not
        bool delivered = false; // its first data has come
        qint64 firstDataAt = 0; // µs, the monotonic clock
    };
    // A listener on another output's monitor: its data is dropped.
    struct Standby {
        CapturePulse *owner = nullptr;
        uint32_t sink = 0;
        pa_stream *stream = nullptr;
    };

    static void contextState(pa_context *context, void *userdata);
    static void streamState(pa_stream *stream, void *userdata);
    static void streamRead(pa_stream *stream, size_t bytes, void *userdata);
    static void serverEvent(pa_context *context, pa_subscription_event_type_t type, uint32_t index, void *userdata);
    static void serverForMove(pa_context *context, const pa_server_info *info, void *userdata);
    static void sinkForMove(pa_context *context, const pa_sink_info *info, int eol, void *userdata);
    static void sinkForStandby(pa_context *context, const pa_sink_info *info, int eol, void *userdata);
    static void standbyState(pa_stream *stream, void *userdata);
    static void standbyRead(pa_stream *stream, size_t bytes, void *userdata);
    static void timingUpdated(pa_stream *stream, int success, void *userdata);

    [[nodiscard]] StartError platformError(const QString &what) const;
    [[nodiscard]] bool openStream(Stream &slot, Track track, const QString &device, const PcmFormat &format);
    [[nodiscard]] bool waitReady(const Stream &slot);
    // The name of the default sink's monitor; none without a default sink. The loop is locked.
    [[nodiscard]] std::optional<QByteArray> defaultMonitorLocked();
    // A listener on every output but those already followed. The loop is locked.
    void openStandbysLocked();
    void openStandbyLocked(const pa_sink_info &info);
    void closeStandbyLocked(uint32_t sink);
    // The outputs that feed a source: the sink it monitors, or that of the source it remaps.
    void feedingSinksLocked(const QByteArray &source, QList<uint32_t> &sinks, int depth = 0);
    // Idle outputs still rendering far ahead render afresh. The loop is locked.
    void restartIdleSinksLocked(const QList<uint32_t> &sinks);
    // Silence for a span the server did not deliver, as its timing tells.
    void checkTiming(Stream &slot);
    // The first data of a track: it begins where the other began, with silence for the time
    // it came later.
    void firstData(Stream &slot);
    // Until every track's data flows, or a while has passed. The loop is locked.
    void waitForData();
    void teardownLocked();

    Options m_options;
    Handlers m_handlers;
    pa_threaded_mainloop *m_loop = nullptr;
    pa_context *m_context = nullptr;
    std::array<Stream, 2> m_streams; // system, mic
    std::vector<std::unique_ptr<Standby>> m_standbys;
    bool m_followDefault = false;
    bool m_running = false; // start succeeded: failures now count as losses
    bool m_contextReported = false;
    std::unique_ptr<OutputPrimerPulse> m_primer;
};
