/*
 * Runs recording sessions from capture to mix. Backend callbacks put each buffer on the serial
 * queue of its track, where it is metered, converted if the microphone format has changed, and
 * written. Track files belong to their queues, while times, levels, counters and loss flags are
 * shared under one mutex. Stopping silences the backend first, then drains both queues, then mixes
 * the files. A track is reported lost at most once in a session, and the report turns fatal when
 * no other source is left.
 */
#include "Core/audio/AudioRecorder.h"

#include "Core/audio/AudioMeter.h"
#include "Core/audio/AudioMixer.h"
#include "Core/audio/PcmBuffer.h"
#include "Core/base/Clock.h"
#include "Core/base/Dates.h"
#include "Core/base/FileIO.h"
#include "Core/base/Log.h"
#include "Core/files/Storage.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>

#include <charconv>
#include <filesystem>
#include <system_error>

namespace {

// A named context, so that lupdate files these texts where the translator looks them up.
struct Texts {
    Q_DECLARE_TR_FUNCTIONS(AudioRecorder)
};

// "48000.0": the shortest text that reads back, always with a fraction.
QString decimal(double value)
{
    char text[32];
    const auto end = std::to_chars(text, text + sizeof text, value).ptr;
    QString result = QString::fromLatin1(text, end - text);
    // "48000" becomes "48000.0", while text with an exponent such as "1e+20", and "inf" or "nan",
    // is left alone.
    if (!result.contains(u'.') && !result.contains(u'e') && !result.contains(u'n') && !result.contains(u'i')) {
        result += QStringLiteral(".0");
    }
    return result;
}

QString micChangedText()
{
    return Texts::tr(
        "Il microfono è cambiato e la registrazione si è fermata. Quello che hai registrato fino a ora è salvo.");
}

QString writeFailedText()
{
    return Texts::tr(
        "Scrittura audio non riuscita: la registrazione si è fermata. Controlla lo spazio libero sul computer — "
        "quello che hai registrato fino a ora è salvo.");
}

} // namespace

// An empty clock falls back to the shared one. `::Clock` is the global class; plain `Clock` here
// is the nested function type.
AudioRecorder::AudioRecorder(std::unique_ptr<CaptureBackend> backend, Clock clock)
    : m_backend(std::move(backend))
    , m_now(clock ? std::move(clock) : Clock([] { return Dates::toReferenceSeconds(::Clock::shared().now()); }))
{
    // Starting from now rather than 0 keeps a reader from seeing an enormous silence before the
    // first sound.
    m_lastSoundTime = m_now();
}

AudioRecorder::~AudioRecorder()
{
    // The handlers given to the backend capture `this`, so capture is ended before the files are
    // closed.
    if (m_running && m_backend) {
        m_backend->stop();
    }
    dropFiles();
}

AudioError AudioRecorder::recError(const QString &text)
{
    return AudioError::norvane(1, text);
}

QString AudioRecorder::folderName(double referenceSeconds, const QString &root)
{
    // A folder of that second already exists: take the next free second.
    QDateTime when = Dates::fromReferenceSeconds(referenceSeconds);
    QString path = root + u'/' + Dates::folderID(when);
    while (FileIO::exists(path)) {
        when = when.addSecs(1);
        path = root + u'/' + Dates::folderID(when);
    }
    return path;
}

// Each close runs on the queue that owns the file, behind the writes already waiting there, so
// this also serves as the drain before a mix.
void AudioRecorder::dropFiles()
{
    m_audioQueue.sync([this] { (void)m_system.file.close(); });
    m_micQueue.sync([this] { (void)m_mic.file.close(); });
}

std::expected<void, AudioError> AudioRecorder::prepareSession()
{
    const bool chosen = m_targetDir.has_value();
    const QString folder = chosen ? *m_targetDir : folderName(m_now(), Storage::recordingsDirectory());
    // Cleared before the folder is created, so a start that fails also uses up the chosen folder.
    m_targetDir.reset();

    std::error_code error;
    // A folder that already exists is not an error here, so a chosen target may be an existing
    // one.
    std::filesystem::create_directories(QFile::encodeName(folder).toStdString(), error);
    if (error) {
        return std::unexpected(
            AudioError::platform(QStringLiteral("POSIX"), error.value(), QString::fromStdString(error.message())));
    }

    m_sessionDir = folder;
    // Files still open are completed before the paths change. The new paths are set on the queues
    // because that is where the writing code reads them.
    dropFiles();
    m_audioQueue.sync([&] { m_system.url = folder + QStringLiteral("/system.wav"); });
    m_micQueue.sync([&] {
        m_mic.url = folder + QStringLiteral("/mic.wav");
        m_micWriteFormat.reset();
        m_micConverter.reset(); // it would carry the last session's tail into this one
    });

    std::lock_guard lock(m_soundLock);
    m_micSeconds = 0;
    m_systemSeconds = 0;
    m_micDataTime = 0;
    m_systemDataTime = 0;
    m_micSoundTime = 0;
    m_systemSoundTime = 0;
    m_micDown = false;
    m_systemDown = false;
    // With the microphone as the only source, its loss is fatal at once instead of a warning.
    m_hasSystemSource = !m_micOnly;
    return {};
}

void AudioRecorder::abandonSession()
{
    // Buffers may have been queued while the start was still waiting for a stream. With both
    // tracks marked lost they are dropped unwritten and unreported; a file one of them made
    // already is removed.
    {
        // The lock must be released before the sync calls below: a queued write takes the same
        // lock, and waiting for it while holding the lock would deadlock.
        std::lock_guard lock(m_soundLock);
        m_micDown = true;
        m_systemDown = true;
    }
    const auto discard = [](TrackFile &track) {
        if (track.file.isOpen()) {
            const QString path = track.file.path();
            (void)track.file.close();
            QFile::remove(path);
        }
        // Without a path, any buffer still to come is ignored by the writing code.
        track.url.reset();
    };
    m_audioQueue.sync([&] { discard(m_system); });
    m_micQueue.sync([&] { discard(m_mic); });
}

void AudioRecorder::removeFolderIfEmpty(const QString &folder)
{
    QDir dir(folder);
    // Hidden and system entries count as content too, so a folder holding only such files is kept.
    if (dir.exists() && dir.isEmpty(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System)) {
        dir.rmdir(folder);
    }
}

std::expected<void, AudioError> AudioRecorder::start(bool micOnly)
{
    if (m_running) {
        // A session left running is ended without a mix.
        m_backend->stop();
        m_running = false;
        dropFiles();
    }
    m_micOnly = micOnly;
    // A request to give up an earlier session's mix must not carry over to this one.
    m_abandonMix = false;
    // Read before preparation clears the target. After a failed start only a folder named here is
    // a candidate for removal; one chosen by the caller stays.
    const bool ownFolder = !m_targetDir.has_value();
    if (auto prepared = prepareSession(); !prepared) {
        return prepared;
    }
    {
        std::lock_guard lock(m_soundLock);
        m_lastSoundTime = m_now();
    }

    CaptureBackend::Handlers handlers;
    // The callback only checks the pause and queues the work, so measuring and disk writes do not
    // hold up the capture thread. The task captures its own copy of the buffer, since it runs
    // after the callback has returned.
    handlers.buffer = [this](CaptureBackend::Track track, const PcmBuffer &buffer) {
        // Audio that arrives while paused is dropped at once, however long the queue is.
        {
            std::lock_guard lock(m_soundLock);
            if (m_paused) {
                return;
            }
        }
        if (track == CaptureBackend::Track::mic) {
            m_micQueue.async([this, buffer] { writePCM(buffer, true); });
        } else {
            m_audioQueue.async([this, buffer] { writePCM(buffer, false); });
        }
    };
    handlers.trackLost = [this](CaptureBackend::Track track, const QString &description) {
        // Reported on the track's queue, after the buffers that came before the loss; the
        // file is completed there and then, so it keeps what was written before it.
        if (track == CaptureBackend::Track::mic) {
            m_micQueue.async([this, description] {
                (void)m_mic.file.close();
                reportLost(true, micChangedText(), QStringLiteral("il microfono non è ripartito: ") + description);
            });
        } else {
            m_audioQueue.async([this, description] {
                (void)m_system.file.close();
                reportLost(false,
                    Texts::tr("La registrazione si è interrotta e non è ripartita."),
                    QStringLiteral("cattura interrotta: ") + description);
            });
        }
    };
    handlers.stopped = [this](const QString &description) {
        // Through the system queue first, so the system buffers that came before the end are
        // written before the track is marked lost on the microphone queue.
        m_audioQueue.async(
            [this, description] { m_micQueue.async([this, description] { captureStopped(description); }); });
    };

    // Handlers may fire before this call returns, which is why the session was fully prepared
    // first.
    auto started = m_backend->start(micOnly, std::move(handlers));
    if (!started) {
        // The backend is stopped even though its start failed, so that it is told to end before
        // the queues are cleaned up.
        m_backend->stop();
        abandonSession();
        const QString folder = *m_sessionDir;
        if (ownFolder) {
            removeFolderIfEmpty(folder);
        }
        m_sessionDir.reset();
        // Only this kind gets the recorder's own code and text; other failures pass through with
        // the platform's error.
        if (started.error().kind == CaptureBackend::StartFailure::micUnavailable) {
            return std::unexpected(recError(Texts::tr("Microfono non disponibile.")));
        }
        return std::unexpected(started.error().error);
    }
    m_running = true;
    return {};
}

// The order matters: the backend ends, queued buffers are written, the files are closed, and only
// then are they mixed. Mixing earlier would read unfinished files.
std::optional<QString> AudioRecorder::stop()
{
    if (!m_running) {
        return std::nullopt;
    }
    m_backend->stop();
    m_running = false;
    m_micOnly = false;
    // Lifted before the drain, so buffers still queued are written even if the session was paused.
    // Start does not reset the pause, so without this the next session would begin paused.
    setPaused(false);
    // Queued buffers are written before each file is completed.
    dropFiles();
    if (!m_sessionDir) {
        return std::nullopt;
    }
    std::optional<QString> systemURL;
    std::optional<QString> micURL;
    // The paths are read on their queues, like every other access to the track files here.
    m_audioQueue.sync([&] { systemURL = m_system.url; });
    m_micQueue.sync([&] { micURL = m_mic.url; });
    if (!capturedAudio()) {
        // The sound server delivered nothing: there is nothing to mix, and no full disk to tell
        // of. A track file begun without a frame in it goes too.
        for (const std::optional<QString> &track : {systemURL, micURL})
            if (track)
                QFile::remove(*track);
        Log::line(Log::Area::rec, QStringLiteral("nessun audio dalla cattura: niente da unire"));
        return std::nullopt;
    }
    const QString output = *m_sessionDir + QStringLiteral("/mixed_16k.wav");
    // In a microphone-only session the system path names a file that was never created; the mixer
    // treats it as an absent track.
    if (auto mixed = AudioMixer::mix(systemURL, micURL, output, &m_abandonMix); !mixed) {
        Log::line(Log::Area::rec, QStringLiteral("mix non riuscito: ") + mixed.error().localizedDescription);
        // This report runs on the thread that called stop, not on a capture queue.
        if (m_onTrouble) {
            m_onTrouble(Texts::tr("L'audio non è stato unito."), Trouble::warning);
        }
        return std::nullopt;
    }
    return output;
}

bool AudioRecorder::capturedAudio() const
{
    std::lock_guard lock(m_soundLock);
    return m_micSeconds > 0 || m_systemSeconds > 0;
}

float AudioRecorder::audioLevel() const
{
    const double now = m_now();
    std::lock_guard lock(m_soundLock);
    // A level counts only while its data is fresh: a microphone at 0.6 measured 0.4 s ago beats a
    // system level of 0.8 measured 1.5 s ago.
    const float mic = now - m_micDataTime < 1.0 ? m_micLevel : 0.0f;
    const float system = now - m_systemDataTime < 1.0 ? m_systemLevel : 0.0f;
    return std::max(mic, system);
}

void AudioRecorder::setPaused(bool paused)
{
    const double now = m_now();
    std::lock_guard lock(m_soundLock);
    m_paused = paused;
    // Resuming restarts the count of silence, so the paused time is not taken for it.
    if (!paused) {
        m_lastSoundTime = now;
    }
    m_micLevel = 0;
    m_systemLevel = 0;
}

bool AudioRecorder::paused() const
{
    std::lock_guard lock(m_soundLock);
    return m_paused;
}

// This getter and those below copy one value under the lock. Two calls in a row may straddle a
// buffer, so their values need not belong together.
double AudioRecorder::lastSoundTime() const
{
    std::lock_guard lock(m_soundLock);
    return m_lastSoundTime;
}

double AudioRecorder::micDataTime() const
{
    std::lock_guard lock(m_soundLock);
    return m_micDataTime;
}

double AudioRecorder::systemDataTime() const
{
    std::lock_guard lock(m_soundLock);
    return m_systemDataTime;
}

double AudioRecorder::micSoundTime() const
{
    std::lock_guard lock(m_soundLock);
    return m_micSoundTime;
}

double AudioRecorder::systemSoundTime() const
{
    std::lock_guard lock(m_soundLock);
    return m_systemSoundTime;
}

double AudioRecorder::micSeconds() const
{
    std::lock_guard lock(m_soundLock);
    return m_micSeconds;
}

double AudioRecorder::systemSeconds() const
{
    std::lock_guard lock(m_soundLock);
    return m_systemSeconds;
}

// Runs on the queue of the buffer's track. It measures the buffer and publishes the meter values,
// opens the file on the first buffer, converts if needed, writes, and only then counts the
// seconds. The lock is taken in short steps around the shared values, never during measuring or
// file work.
void AudioRecorder::writePCM(const PcmBuffer &buffer, bool isMic)
{
    TrackFile &track = isMic ? m_mic : m_system;
    if (!track.url) {
        return;
    }
    {
        std::lock_guard lock(m_soundLock);
        // A lost track stays lost until the next session. Without this check, the test for an open
        // file further down would open the completed file's path again.
        if (m_paused || (isMic ? m_micDown : m_systemDown)) {
            return;
        }
    }
    const AudioMeter::Measure measured = AudioMeter::measure(buffer);
    const double now = m_now();
    {
        std::lock_guard lock(m_soundLock);
        // A pause that came while the buffer was measured has set the meter to rest: this
        // buffer must not wake it again, nor count as sound.
        if (m_paused || (isMic ? m_micDown : m_systemDown)) {
            return;
        }
        (isMic ? m_micDataTime : m_systemDataTime) = now;
        // The limit is one hundredth of full scale: in 16-bit audio a peak of 328 counts as sound
        // and 327 does not.
        if (measured.peak > 0.01f) {
            m_lastSoundTime = now;
            (isMic ? m_micSoundTime : m_systemSoundTime) = now;
        }
        (isMic ? m_micLevel : m_systemLevel) = measured.level;
    }

    // The file is closed first, then the track is marked lost, so later buffers are turned away at
    // the top.
    auto writeFailed = [&](const AudioError &error) {
        (void)track.file.close();
        reportLost(isMic, writeFailedText(), QStringLiteral("scrittura audio fallita: ") + error.localizedDescription);
    };

    if (!track.file.isOpen()) {
        if (auto opened = track.file.open(*track.url, buffer.format); !opened) {
            writeFailed(opened.error());
            return;
        }
        // The first microphone buffer fixes the format for the whole file; later ones are compared
        // with it.
        if (isMic) {
            m_micWriteFormat = buffer.format;
        }
    }

    const PcmBuffer *toWrite = &buffer;
    PcmConverter::Result converted;
    // A WAV file has one format throughout, so after a change from 48,000 to 44,100 Hz, say, the
    // new buffers are converted back to 48,000. System buffers go to the file as they come.
    if (isMic && m_micWriteFormat && *m_micWriteFormat != buffer.format) {
        converted = m_micConverter.convert(buffer, *m_micWriteFormat);
        switch (converted.status) {
        case PcmConverter::Status::converted:
            toWrite = &converted.buffer;
            break;
        // The converter gave no output for this buffer, so nothing is written or counted and the
        // track stays up.
        case PcmConverter::Status::nothing:
            return;
        case PcmConverter::Status::failed:
            if (!converted.error.isEmpty()) {
                Log::line(Log::Area::rec, QStringLiteral("conversione fallita: ") + converted.error);
            }
            (void)track.file.close();
            reportLost(true,
                micChangedText(),
                QStringLiteral("conversione impossibile (") + decimal(buffer.format.sampleRate) + QStringLiteral(" Hz/")
                    + QString::number(buffer.format.channels) + QStringLiteral("ch → ")
                    + decimal(m_micWriteFormat->sampleRate) + QStringLiteral(" Hz/")
                    + QString::number(m_micWriteFormat->channels) + QStringLiteral("ch)"));
            return;
        }
    }

    if (auto written = track.file.write(*toWrite); !written) {
        writeFailed(written.error());
        return;
    }
    // Counted after a successful write and from the converted buffer, so the total reflects the
    // audio given to the file. A zero sample rate has no meaningful duration and is left out.
    if (toWrite->format.sampleRate > 0) {
        std::lock_guard lock(m_soundLock);
        (isMic ? m_micSeconds : m_systemSeconds) += toWrite->duration();
    }
    // The receiver gets the buffer as written, so its format stays the same within a session even
    // when the device changes.
    if (isMic && m_onMicBuffer) {
        m_onMicBuffer(*toWrite);
    }
}

// Marks a track as lost and judges how serious that is. Nothing is returned if it was lost
// already, which lets callers report each loss once.
std::optional<AudioRecorder::Trouble> AudioRecorder::loseSource(bool isMic)
{
    std::lock_guard lock(m_soundLock);
    bool &down = isMic ? m_micDown : m_systemDown;
    if (down) {
        return std::nullopt;
    }
    down = true;
    (isMic ? m_micLevel : m_systemLevel) = 0;
    // With two sources the first loss is a warning and the second is fatal. Flag and verdict share
    // one lock, so when both queues lose their track at the same moment, exactly one of them sees
    // the fatal case.
    if (m_micDown && (m_systemDown || !m_hasSystemSource)) {
        return Trouble::fatal;
    }
    return Trouble::warning;
}

// Logging and the callback happen after the lock is released, so a receiver may call the getters
// without deadlock. The text in `whenAlone` is used only if no source remains; otherwise the
// message names the track that still records.
void AudioRecorder::reportLost(bool isMic, const QString &whenAlone, const QString &log)
{
    const auto trouble = loseSource(isMic);
    if (!trouble) {
        return;
    }
    Log::line(Log::Area::rec, log);
    QString message;
    if (*trouble == Trouble::fatal) {
        message = whenAlone;
    } else if (isMic) {
        message = Texts::tr("Il microfono non viene più registrato: continua solo l'audio dell'interlocutore. Ferma la "
                            "registrazione e riavviala per riprenderlo.");
    } else {
        message
            = Texts::tr("L'audio dell'interlocutore non viene più registrato: continua solo il tuo microfono. Ferma la "
                        "registrazione e riavviala per riprenderlo.");
    }
    if (m_onTrouble) {
        m_onTrouble(message, *trouble);
    }
}

// Runs on the microphone queue after a pass through the system queue. It marks the tracks itself
// rather than through `reportLost`, so the end of capture gives one fatal report instead of a
// warning followed by a fatal one.
void AudioRecorder::captureStopped(const QString &description)
{
    const bool micWasUp = loseSource(true).has_value();
    bool hasSystem = false;
    {
        std::lock_guard lock(m_soundLock);
        hasSystem = m_hasSystemSource;
    }
    // A microphone-only session has no system track that could still be up.
    const bool systemWasUp = hasSystem && loseSource(false).has_value();
    // Both files are completed at the loss; the system buffers before it were written already.
    (void)m_mic.file.close();
    // The system file belongs to the other queue, so its close is sent there.
    if (systemWasUp) {
        m_audioQueue.async([this] { (void)m_system.file.close(); });
    }
    // Every source was already reported lost, so a further message would only repeat that.
    if (!micWasUp && !systemWasUp) {
        return;
    }
    Log::line(Log::Area::rec, QStringLiteral("cattura interrotta: ") + description);
    if (m_onTrouble) {
        m_onTrouble(Texts::tr("La registrazione si è interrotta e non è ripartita."), Trouble::fatal);
    }
}
