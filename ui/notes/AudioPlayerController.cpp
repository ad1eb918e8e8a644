/*
 * Drives one playback backend and mirrors its state into properties that signal only real changes.
 * load() stops the previous file and opens the new one; the backend's loaded signal then sets
 * duration and readiness and starts the waveform on a worker thread, while failed clears them.
 * Playing, seeking and pausing do nothing to the backend until the file is open. One timer copies
 * the position during playback and another retries a jump request that came before the file was
 * ready. A generation number, raised by load() and stop(), ties each waveform to its load.
 */
#include "ui/notes/AudioPlayerController.h"

#include "ui/notes/AudioJump.h"
#include "ui/notes/PlaybackQtMultimedia.h"

#include "Core/audio/AudioProbe.h"
#include "Core/audio/Mono16kReader.h"
#include "Core/audio/WavSpanReader.h"

#include <QFileInfo>
#include <QFutureWatcher>
#include <QtConcurrent/QtConcurrentRun>

#include <algorithm>
#include <cmath>
#include <functional>
#include <span>
#include <vector>

namespace {

// Channel-0 samples in chunks; an empty chunk ends the file (or a read error).
using ChunkReader = std::function<std::span<const float>(qint64 chunk)>;

// Takes the highest absolute sample of each window, then scales all of them against the loudest.
// With 1000 samples and 160 bars the window is 1000 / 160 = 6, so the bars cover the first 960
// samples. With fewer samples than bars the window is 1 and the result is shorter than `bars`.
QList<qreal> peaks(qint64 length, int bars, const ChunkReader &read)
{
    const qint64 window = length < bars ? 1 : length / bars;
    // Bounds the memory of one read for long files. Windows need not line up with chunks, since
    // the running peak and count carry over from one chunk to the next.
    const qint64 chunk = length < bars ? 4096 : std::clamp<qint64>(window, 4096, 65536);
    QList<qreal> result;
    result.reserve(bars);
    float peak = 0;
    qint64 count = 0;
    while (result.size() < bars) {
        const std::span<const float> samples = read(chunk);
        if (samples.empty())
            break;
        for (const float sample : samples) {
            peak = std::max(peak, std::abs(sample));
            if (++count == window) {
                result.append(peak);
                peak = 0;
                count = 0;
                if (result.size() == bars)
                    break;
            }
        }
    }
    // Input that ended early still gets a bar for its unfinished window.
    if (count > 0 && result.size() < bars)
        result.append(peak);
    if (result.isEmpty())
        return {};
    const qreal max = *std::max_element(result.cbegin(), result.cend());
    // The square root lifts quiet passages: a quarter of the loudest peak is drawn at half height.
    // A silent file has a maximum of 0, which must not be divided by.
    for (qreal &p : result)
        p = max > 0 ? std::min(std::sqrt(p / max), 1.0) : 0.0;
    return result;
}

} // namespace

AudioPlayerController::AudioPlayerController(QObject *parent)
    : AudioPlayerController(nullptr, nullptr, nullptr, parent)
{
}

AudioPlayerController::AudioPlayerController(
    std::unique_ptr<PlaybackBackend> backend, TimerSource *timers, AudioJump *jump, QObject *parent)
    : QObject(parent)
    , m_backend(std::move(backend))
    , m_timers(timers ? *timers : TimerSource::system())
    , m_jump(jump ? *jump : AudioJump::shared())
{
    // A backend handed in is connected here; otherwise backend() makes and connects one on first
    // use.
    if (m_backend) {
        connect(m_backend.get(), &PlaybackBackend::loaded, this, &AudioPlayerController::loaded);
        connect(m_backend.get(), &PlaybackBackend::failed, this, &AudioPlayerController::failed);
        connect(m_backend.get(), &PlaybackBackend::finished, this, &AudioPlayerController::finished);
    }
    connect(&m_jump, &AudioJump::requestChanged, this, &AudioPlayerController::serveJump);
}

AudioPlayerController::~AudioPlayerController() = default;

PlaybackBackend &AudioPlayerController::backend()
{
    if (!m_backend) {
        m_backend = std::make_unique<PlaybackQtMultimedia>();
        connect(m_backend.get(), &PlaybackBackend::loaded, this, &AudioPlayerController::loaded);
        connect(m_backend.get(), &PlaybackBackend::failed, this, &AudioPlayerController::failed);
        connect(m_backend.get(), &PlaybackBackend::finished, this, &AudioPlayerController::finished);
    }
    return *m_backend;
}

void AudioPlayerController::setMeetingID(const QString &id)
{
    if (id == m_meetingID)
        return;
    m_meetingID = id;
    Q_EMIT meetingIDChanged();
}

bool AudioPlayerController::load(const QString &path)
{
    stop();
    // Must follow stop(), which clears the flag. It stays set even if the file is refused below.
    m_serving = true;
    ++m_generation;
    const QFileInfo info(path);
    if (path.isEmpty() || !info.isFile() || info.isSymLink()) {
        failed();
        return false;
    }
    m_path = path;
    // Both flags are set before open(), so an answer that comes during the call already finds the
    // load in progress.
    m_player = true;
    m_opening = true;
    backend().open(path);
    return true;
}

void AudioPlayerController::loaded(double duration)
{
    // An answer that arrives after stop() belongs to no load and is ignored.
    if (!m_opening)
        return;
    m_opening = false;
    setDuration(std::isfinite(duration) ? std::max(duration, 0.0) : 0.0);
    setCurrentTime(0);
    setReady(true);
    setWaveform({});

    const quint64 generation = m_generation;
    // The watcher is a child of the controller and dies with it, so the callback cannot reach a
    // destroyed object; the worker itself uses only its copy of the path.
    auto *watcher = new QFutureWatcher<QList<qreal>>(this);
    connect(watcher, &QFutureWatcherBase::finished, this, [this, watcher, generation] {
        // A computation of an earlier load never replaces the current waveform.
        if (generation == m_generation)
            setWaveform(watcher->result());
        watcher->deleteLater();
    });
    watcher->setFuture(QtConcurrent::run([path = m_path] { return computeWaveform(path, waveformBars); }));
}

void AudioPlayerController::failed()
{
    if (m_player && !m_opening)
        return; // a loaded file stays loaded
    m_opening = false;
    m_player = false;
    setReady(false);
    setDuration(0);
    setWaveform({});
}

void AudioPlayerController::stop()
{
    m_timer.reset();
    m_retry.reset();
    m_serving = false;
    if (m_player)
        backend().close();
    m_player = false;
    m_opening = false;
    ++m_generation;
    setPlaying(false);
    setCurrentTime(0);
    // Without its player the controller cannot play: a request must wait for the next load.
    setReady(false);
}

void AudioPlayerController::pause()
{
    if (hasPlayer())
        backend().pause();
    setPlaying(false);
    m_timer.reset();
}

void AudioPlayerController::play()
{
    if (!hasPlayer())
        return;
    const bool playing = backend().play();
    // Each attempt updates the flag, and without an output the playing state and timer stay
    // untouched.
    setNoOutput(!playing);
    if (!playing)
        return;
    setPlaying(true);
    startTimer();
}

void AudioPlayerController::togglePlay()
{
    if (m_playing)
        pause();
    else
        play();
}

void AudioPlayerController::seek(double to, double lead)
{
    if (!hasPlayer())
        return;
    // In a 60 s file, 10 with a lead of 0.3 goes to 9.7, 0.1 with the same lead goes to 0, and 75
    // without lead goes to 60.
    const double position = std::max(std::min(m_duration, to - lead), 0.0);
    backend().setPosition(position);
    setCurrentTime(position);
    if (m_playing)
        (void)backend().play(); // it played a moment ago, to the output it still has
}

void AudioPlayerController::seekFraction(double fraction)
{
    seek(std::clamp(fraction, 0.0, 1.0) * std::max(m_duration, 0.1), 0);
}

void AudioPlayerController::playFrom(double time, double lead)
{
    // Remembered because seek() already resumes a running playback; play() is needed only from a
    // standstill.
    const bool wasPlaying = m_playing;
    seek(time, lead);
    if (!wasPlaying)
        play();
}

void AudioPlayerController::serveJump()
{
    // Keeps at most one retry pending, whether the call came from the signal, the view or the
    // timer.
    m_retry.reset();
    if (!m_serving || m_meetingID.isEmpty())
        return;
    const std::optional<AudioJump::Request> request = m_jump.request();
    if (!request || request->meeting != m_meetingID)
        return;
    if (m_ready) {
        // Clearing signals requestChanged and re-enters this method, which finds no request and
        // returns. The local copy keeps the time to play from.
        m_jump.clear();
        playFrom(request->at, 0.3);
        return;
    }
    m_retry = m_timers.after(tick, this, [this] { serveJump(); });
}

void AudioPlayerController::finished()
{
    setPlaying(false);
    setCurrentTime(m_duration);
    m_timer.reset();
}

void AudioPlayerController::startTimer()
{
    // Each timer fires once and arms the next, until pause(), stop() or finished() drops the
    // handle.
    m_timer = m_timers.after(tick, this, [this] {
        if (hasPlayer())
            setCurrentTime(backend().position());
        startTimer();
    });
}

void AudioPlayerController::setPlaying(bool playing)
{
    if (playing == m_playing)
        return;
    m_playing = playing;
    Q_EMIT isPlayingChanged();
}

void AudioPlayerController::setNoOutput(bool none)
{
    if (none == m_noOutput)
        return;
    m_noOutput = none;
    Q_EMIT noOutputChanged();
}

void AudioPlayerController::setCurrentTime(double time)
{
    if (time == m_currentTime)
        return;
    m_currentTime = time;
    Q_EMIT currentTimeChanged();
    Q_EMIT progressChanged();
}

void AudioPlayerController::setDuration(double duration)
{
    if (duration == m_duration)
        return;
    m_duration = duration;
    Q_EMIT durationChanged();
    Q_EMIT progressChanged();
}

void AudioPlayerController::setReady(bool ready)
{
    if (ready == m_ready)
        return;
    m_ready = ready;
    Q_EMIT readyChanged();
}

void AudioPlayerController::setWaveform(const QList<qreal> &waveform)
{
    if (waveform == m_waveform)
        return;
    m_waveform = waveform;
    Q_EMIT waveformChanged();
}

QList<qreal> AudioPlayerController::computeWaveform(const QString &path, int bars)
{
    if (bars < 1)
        return {};
    if (std::unique_ptr<WavSpanReader> wav = WavSpanReader::open(path)) {
        if (wav->frames() <= 0 || wav->channels() < 1)
            return {};
        const int channels = wav->channels();
        qint64 next = 0;
        std::vector<float> firstChannel;
        return peaks(wav->frames(), bars, [&](qint64 chunk) -> std::span<const float> {
            const std::optional<std::vector<float>> frames = wav->read(next, chunk);
            if (!frames || frames->empty())
                return {};
            // The samples are interleaved: 8192 values of a stereo file are 4096 frames, and
            // channel 0 sits at 0, 2, 4 and so on. The buffer is declared outside the lambda
            // because the returned span points into it.
            const std::size_t count = frames->size() / std::size_t(channels);
            next += qint64(count);
            firstChannel.resize(count);
            for (std::size_t i = 0; i < count; ++i)
                firstChannel[i] = (*frames)[i * std::size_t(channels)];
            return firstChannel;
        });
    }
    // Other formats: decoded to 16 kHz mono, the length taken from the container.
    const std::optional<AudioProbe::Length> length = AudioProbe::length(path);
    std::unique_ptr<AudioMixer::Mono16kReader> reader = AudioMixer::Mono16kReader::open(path);
    if (!length || !reader)
        return {};
    // The estimated length sets the window size: 90 s at 16 kHz are 1,440,000 samples, or 9000 per
    // bar for 160 bars. The reader chooses its own chunk size, so the requested one is ignored.
    const auto frames = qint64(std::llround(length->seconds() * AudioMixer::Mono16kReader::outRate));
    if (frames <= 0)
        return {};
    return peaks(frames, bars, [&](qint64) { return reader->next(); });
}

QString AudioPlayerController::timeLabel(double seconds)
{
    // Rounding comes before the split, so 59.6 gives "1:00" rather than a seconds part of 60, and
    // 3599.5 already gives "1:00:00".
    const auto s = qint64(std::round(seconds));
    if (s < 3600)
        return QString::asprintf("%lld:%02lld", (s % 3600) / 60, s % 60);
    return QString::asprintf("%lld:%02lld:%02lld", s / 3600, (s % 3600) / 60, s % 60);
}
