#pragma once

#include "Core/audio/CaptureBackend.h"

#include <QByteArray>
#include <QString>

#include <pulse/def.h>

#include <array>
#include <optional>

struct pa_threaded_mainloop;
struct pa_context;
struct pa_stream;
struct pa_server_info;
struct pa_sink_info;

// Capture through the PulseAudio client API (which PipeWire serves too): the system audio
// is the monitor of the default sink, the microphone the default source. Both streams run
// on one PulseAudio mainloop thread; buffers are copied out there and handed on at once.
// A monitor is never taken for the microphone.
// When the default output changes, the system stream is moved to the new default sink's monitor
// on the server's change event (neither server moves a stream that named its device), keeping
// its format, so the track follows what the computer plays.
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
    };

    static void contextState(pa_context *context, void *userdata);
    static void streamState(pa_stream *stream, void *userdata);
    static void streamRead(pa_stream *stream, size_t bytes, void *userdata);
    static void serverEvent(pa_context *context, pa_subscription_event_type_t type, uint32_t index, void *userdata);
    static void serverForMove(pa_context *context, const pa_server_info *info, void *userdata);
    static void sinkForMove(pa_context *context, const pa_sink_info *info, int eol, void *userdata);

    [[nodiscard]] StartError platformError(const QString &what) const;
    [[nodiscard]] bool openStream(Stream &slot, Track track, const QString &device, const PcmFormat &format);
    [[nodiscard]] bool waitReady(const Stream &slot);
    // The name of the default sink's monitor; none without a default sink. The loop is locked.
    [[nodiscard]] std::optional<QByteArray> defaultMonitorLocked();
    void teardownLocked();

    Options m_options;
    Handlers m_handlers;
    pa_threaded_mainloop *m_loop = nullptr;
    pa_context *m_context = nullptr;
    std::array<Stream, 2> m_streams; // system, mic
    bool m_running = false; // start succeeded: failures now count as losses
    bool m_contextReported = false;
};
