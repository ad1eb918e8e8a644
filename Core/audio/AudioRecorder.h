#pragma once

#include "Core/audio/AudioError.h"
#include "Core/audio/CaptureBackend.h"
#include "Core/audio/PcmConverter.h"
#include "Core/audio/PcmFormat.h"
#include "Core/audio/WavWriter.h"
#include "Core/base/SerialQueue.h"

#include <QString>

#include <atomic>
#include <expected>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>

struct PcmBuffer;

// Captures one recording session after another: the system output to "system.wav" and the
// microphone to "mic.wav" in the session folder, each written on its own queue in the
// format of its first buffer, then mixed into "mixed_16k.wav" at stop.
// Levels, data times and counters may be read from any thread. `start` and `stop` block:
// run them off the main thread, one at a time.
class AudioRecorder
{
public:
    enum class Trouble {
        warning, // one track is lost, the recording goes on
        fatal, // nothing usable is recorded any more
    };
    // Seconds since the reference date (1 January 2001 UTC).
    using Clock = std::function<double()>;
    using TroubleHandler = std::function<void(const QString &message, Trouble trouble)>;
    using MicBufferHandler = std::function<void(const PcmBuffer &buffer)>;

    explicit AudioRecorder(std::unique_ptr<CaptureBackend> backend, Clock clock = {});
    ~AudioRecorder(); // ends a running session without mixing
    AudioRecorder(const AudioRecorder &) = delete;
    AudioRecorder &operator=(const AudioRecorder &) = delete;

    // Prepares the session folder and starts capture. Errors: code 1 "Microfono non
    // disponibile.", or the platform's error (folder creation, the capture service).
    [[nodiscard]] std::expected<void, AudioError> start(bool micOnly);
    // Ends capture, completes both files and mixes them; the location of "mixed_16k.wav",
    // or nothing when no session runs, no track got any audio or the mix failed.
    std::optional<QString> stop();
    // Whether the last session wrote audio to either track (also after its stop).
    [[nodiscard]] bool capturedAudio() const;
    // From any thread: the mix of this session's `stop`, running or to come, is given up (the
    // tracks stay).
    void abandonMix() { m_abandonMix = true; }

    [[nodiscard]] float audioLevel() const; // the louder track whose data is under 1 s old
    void setPaused(bool paused);
    [[nodiscard]] bool paused() const;
    [[nodiscard]] double lastSoundTime() const;
    [[nodiscard]] double micDataTime() const; // 0 = no microphone data yet
    [[nodiscard]] double systemDataTime() const;
    // The last buffer of each track that held sound, not silence (0 = none yet): the capture
    // here delivers buffers all the time, silent or not.
    [[nodiscard]] double micSoundTime() const;
    [[nodiscard]] double systemSoundTime() const;
    [[nodiscard]] double micSeconds() const;
    [[nodiscard]] double systemSeconds() const;

    // The folder to record into, used by the next `start` only.
    void setTargetDir(const std::optional<QString> &dir) { m_targetDir = dir; }
    [[nodiscard]] std::optional<QString> targetDir() const { return m_targetDir; }
    [[nodiscard]] std::optional<QString> sessionDir() const { return m_sessionDir; }
    [[nodiscard]] bool isRunning() const { return m_running; }

    // Called on a capture queue; receivers hop to their own thread.
    void setOnTrouble(TroubleHandler handler) { m_onTrouble = std::move(handler); }
    void setOnMicBuffer(MicBufferHandler handler) { m_onMicBuffer = std::move(handler); }

private:
    struct TrackFile {
        std::optional<QString> url;
        WavWriter file;
    };

    [[nodiscard]] std::expected<void, AudioError> prepareSession();
    void writePCM(const PcmBuffer &buffer, bool isMic);
    [[nodiscard]] std::optional<Trouble> loseSource(bool isMic);
    void reportLost(bool isMic, const QString &whenAlone, const QString &log);
    void captureStopped(const QString &description);
    void dropFiles();
    void abandonSession(); // after a failed start: drops what was queued, removes what it made
    void removeFolderIfEmpty(const QString &folder);
    [[nodiscard]] static QString folderName(double referenceSeconds, const QString &root);
    [[nodiscard]] static AudioError recError(const QString &text);

    std::unique_ptr<CaptureBackend> m_backend;
    Clock m_now;
    TroubleHandler m_onTrouble;
    MicBufferHandler m_onMicBuffer;
    std::optional<QString> m_targetDir;
    std::optional<QString> m_sessionDir;
    bool m_micOnly = false;
    bool m_running = false;
    std::atomic<bool> m_abandonMix{false};

    // Touched only on the track's own queue (and by stop through a sync call there).
    TrackFile m_system;
    TrackFile m_mic;
    std::optional<PcmFormat> m_micWriteFormat;
    PcmConverter m_micConverter;

    mutable std::mutex m_soundLock; // short sections only; never across file I/O or a callback
    double m_lastSoundTime = 0;
    double m_micDataTime = 0;
    double m_systemDataTime = 0;
    double m_micSoundTime = 0;
    double m_systemSoundTime = 0;
    float m_micLevel = 0;
    float m_systemLevel = 0;
    double m_micSeconds = 0;
    double m_systemSeconds = 0;
    bool m_micDown = false;
    bool m_systemDown = false;
    bool m_hasSystemSource = false;
    bool m_paused = false;

    // Last, so they are drained and joined before anything they use goes away.
    SerialQueue m_audioQueue{QStringLiteral("norvane.system.audio")};
    SerialQueue m_micQueue{QStringLiteral("norvane.mic.audio")};
};
