/*
 * Turns one audio file into text and segments by settling on the system speech engine or whisper,
 * running it, and falling back to whisper when the system engine cannot deliver. transcribeAudio()
 * makes the choice in stages: the setting and the platform first, then the state of the locale's
 * model, then a bounded wait or a full installation. It ends in runSystem() or runWhisper(), and
 * runSystem() may itself hand over to runWhisper(). The reason for leaving the system engine
 * travels along as a string and ends up in m_report. Background installations share one
 * process-wide set of locales and outlive the call that started them.
 */
#include "Core/recorder/TranscriptionEngineChoice.h"

#include "Core/ai/AppLanguage.h"
#include "Core/ai/TranscriptionLanguage.h"
#include "Core/audio/speech/SystemSpeechBackend.h"
#include "Core/audio/speech/SystemSpeechEngine.h"
#include "Core/audio/speech/TimerSource.h"
#include "Core/audio/speech/WhisperStream.h"
#include "Core/audio/speech/WhisperTranscriber.h"
#include "Core/base/Clock.h"
#include "Core/base/Defaults.h"
#include "Core/base/Log.h"
#include "Core/recorder/RecorderModel.h"
#include "Core/recorder/TimerSleep.h"
#include "Core/store/AudioFileLength.h"

#include <QCoreApplication>
#include <QSet>

#include <memory>
#include <mutex>

namespace {

// The locales whose model is installing in the background; main thread only.
QSet<QString> &installing()
{
    // Shared by every instance, so two choices cannot install the same locale at once. No lock
    // guards it.
    static QSet<QString> set;
    return set;
}

// The whisper engine hands its segments over from a callback.
struct SegmentBox {
    // Held both by the callback that writes the list and by runWhisper() when it copies the list
    // out.
    std::mutex lock;
    QList<TranscriptSegment> value;
};

// Installs the locale's model unless it is there; the locale leaves the set however it ends.
QCoro::Task<> installInBackground(SystemSpeechBackend *backend, QString locale)
{
    // The engine lives in the coroutine's frame and so lasts across the waits. The backend is only
    // pointed to and has to outlive the installation, which does not stop when the choice that
    // started it is destroyed.
    SystemSpeechEngine engine(*backend);
    const SystemSpeechEngine::ModelState state = co_await engine.modelState(locale);
    if (state == SystemSpeechEngine::ModelState::notInstalled) {
        const std::expected<void, SpeechError> installed = co_await engine.installModel(locale);
        if (installed) {
            Log::line(Log::Area::rec, QStringLiteral("modello del motore di sistema per %1 installato").arg(locale));
        } else {
            Log::line(Log::Area::rec,
                QStringLiteral("modello del motore di sistema per %1 non installato: %2")
                    .arg(locale, installed.error().message()));
        }
    }
    // While the locale stays in the set, installAppleModelInBackground() ignores further requests
    // for it; removing it after a failure lets a later transcription try again.
    installing().remove(locale);
}

} // namespace

QString TranscriptionEngineChoice::Failure::message() const
{
    return std::visit([](const auto &e) { return e.message(); }, error);
}

// The clock and the timers are bound to references here, so those passed in must outlive this
// object.
TranscriptionEngineChoice::TranscriptionEngineChoice(Services services)
    : m_services(services)
    , m_clock(services.clock ? *services.clock : Clock::shared())
    , m_timers(services.timers ? *services.timers : TimerSource::system())
{
    // These three have no fallback and are dereferenced later without a check; the assertion acts
    // in debug builds only.
    Q_ASSERT(m_services.model && m_services.speech && m_services.whisper);
}

TranscriptionEngineChoice::~TranscriptionEngineChoice() = default;

bool TranscriptionEngineChoice::isInstalling(const QString &localeID)
{
    // Compares the exact string: "it-IT" and "it_IT" would be two different entries.
    return installing().contains(localeID);
}

QString TranscriptionEngineChoice::defaultLocale()
{
    // A transcription language with a speech locale wins. Otherwise the app's language decides:
    // "en" gives en-US, and any other code gives it-IT.
    if (const std::optional<QString> locale = TranscriptionLanguages::speechLocale(TranscriptionLanguages::current())) {
        return *locale;
    }
    return AppLanguages::resolvedCode(AppLanguages::current()) == QLatin1String("en") ? QStringLiteral("en-US")
                                                                                      : QStringLiteral("it-IT");
}

QString TranscriptionEngineChoice::whisperLanguage()
{
    return TranscriptionLanguages::whisperCode(TranscriptionLanguages::current())
        .value_or(AppLanguages::whisperCode(AppLanguages::current()));
}

bool TranscriptionEngineChoice::whisperAvailable() const
{
    return m_services.model->whisperAvailable();
}

QCoro::Task<std::expected<TranscriptionEngineChoice::Result, TranscriptionEngineChoice::Failure>>
TranscriptionEngineChoice::transcribeAudio(QString path, std::optional<QString> appleLocale, PartialHandler onPartial)
{
    // Every wait below is a task of its own statement: GCC 12 mishandles temporaries inside co_await.
    const Defaults &defaults = m_services.defaults ? *m_services.defaults : Defaults::shared();
    QString reason;
    // The setting counts only while whisper is available; otherwise the system engine is still
    // tried.
    if (defaults.string(QStringLiteral("transcriptionEngine")) == QLatin1String("whisper") && whisperAvailable()) {
        reason = QStringLiteral("escluso da transcriptionEngine=whisper");
    } else if (!m_services.speech->transcriberAvailable()) {
        // The counterpart of a system too old for the speech engine: a platform without one.
        reason = QStringLiteral("nessun motore di sistema");
    }
    // A reason at this point rules the system engine out before its model is asked about. Without
    // a system engine, whisper runs even if it is unavailable, and its own error reaches the
    // caller.
    if (!reason.isEmpty()) {
        QCoro::Task<std::expected<Result, Failure>> whisper = runWhisper(path, reason, onPartial);
        co_return co_await std::move(whisper);
    }

    const QString locale = appleLocale.value_or(defaultLocale());
    SystemSpeechEngine engine(*m_services.speech, &m_clock, &m_timers);
    QCoro::Task<SystemSpeechEngine::ModelState> asking = engine.modelState(locale);
    const SystemSpeechEngine::ModelState state = co_await std::move(asking);
    bool useSystem = state == SystemSpeechEngine::ModelState::installed;
    if (state == SystemSpeechEngine::ModelState::unsupported)
        reason = QStringLiteral("lingua ") + locale + QStringLiteral(" non supportata dal motore di sistema");
    if (state == SystemSpeechEngine::ModelState::notInstalled) {
        m_services.model->setStatus(tr("Preparo la trascrizione…"));
        // With whisper to fall back on, the wait is bounded: 30 checks 500 ms apart, about 15
        // seconds plus the checks themselves. The installation carries on after that, so a later
        // file can find the model ready.
        if (whisperAvailable()) {
            installAppleModelInBackground(locale);
            QCoro::Task<bool> waiting = waitForModel(locale);
            useSystem = co_await std::move(waiting);
            if (!useSystem)
                reason = QStringLiteral("modello ") + locale
                    + QStringLiteral(" non ancora sul computer (scarico avviato)");
        } else {
            // Without whisper there is nothing to fall back to: the installation is awaited in full.
            QCoro::Task<std::expected<void, SpeechError>> installing = engine.installModel(locale);
            const std::expected<void, SpeechError> installed = co_await std::move(installing);
            if (!installed)
                co_return std::unexpected(Failure{installed.error()});
            useSystem = true;
        }
    }
    if (useSystem) {
        QCoro::Task<std::expected<Result, Failure>> system = runSystem(path, locale, onPartial);
        co_return co_await std::move(system);
    }
    // Reached only with a reason set: the locale is unsupported, or its model did not arrive in
    // time.
    QCoro::Task<std::expected<Result, Failure>> whisper = runWhisper(path, reason, onPartial);
    co_return co_await std::move(whisper);
}

QCoro::Task<bool> TranscriptionEngineChoice::modelInstalled(QString locale)
{
    SystemSpeechBackend &backend = *m_services.speech;
    if (!backend.transcriberAvailable())
        co_return false;
    // The status is asked for the locale the backend answers with, which need not be spelled like
    // the one requested.
    const std::optional<QString> supported = co_await backend.supportedLocale(locale);
    if (!supported)
        co_return false;
    co_return co_await backend.status(*supported) == SystemSpeechBackend::ModelStatus::installed;
}

QCoro::Task<bool> TranscriptionEngineChoice::waitForModel(QString locale)
{
    // Sleeps before each check, since the caller has just found the model missing: the first check
    // comes after about 500 ms.
    for (int check = 0; check < modelChecks; ++check) {
        // TimerSleep keeps a reference to this pointer, so it must live in the coroutine's frame
        // until the wait is over.
        std::unique_ptr<TimerSource::Pending> pending;
        co_await TimerSleep{m_timers, modelCheckInterval, &m_context, pending};
        QCoro::Task<bool> checking = modelInstalled(locale);
        if (co_await std::move(checking))
            co_return true;
    }
    co_return false;
}

QCoro::Task<std::expected<TranscriptionEngineChoice::Result, TranscriptionEngineChoice::Failure>>
TranscriptionEngineChoice::runSystem(QString path, QString locale, PartialHandler onPartial)
{
    m_services.model->setStatus(tr("Trascrizione con il sistema in corso (in locale)…"));
    const auto started = m_clock.steadyNow();
    SystemSpeechEngine engine(*m_services.speech, &m_clock, &m_timers);
    QCoro::Task<std::expected<SystemSpeechEngine::FileTranscript, SpeechError>> running
        = engine.transcribeFile(path, locale, stallLimit, onPartial);
    std::expected<SystemSpeechEngine::FileTranscript, SpeechError> result = co_await std::move(running);
    // A run that succeeds with empty text counts as no transcript and goes on to whisper.
    if (result && !result->text.isEmpty()) {
        const double seconds = std::chrono::duration<double>(m_clock.steadyNow() - started).count();
        Log::line(Log::Area::rec,
            QStringLiteral("trascrizione col motore di sistema: %1 segmenti in %2 s")
                .arg(result->segments.size())
                .arg(seconds, 0, 'f', 1));
        m_report = QStringLiteral("motore di sistema");
        co_return Result{result->text, result->segments, TranscriptionEngine::apple};
    }
    const QString reason = result
        ? QStringLiteral("il motore di sistema non ha riconosciuto testo")
        : QString(QStringLiteral("errore del motore di sistema: ") + result.error().message());
    // An empty transcript carries no error to return, so it goes to whisper whether or not that is
    // available. A real error goes there only if whisper is available. Below this branch the
    // result therefore always holds an error, which makes reading it valid.
    if (result || whisperAvailable()) {
        QCoro::Task<std::expected<Result, Failure>> whisper = runWhisper(path, reason, onPartial);
        co_return co_await std::move(whisper);
    }
    m_report = reason;
    co_return std::unexpected(Failure{result.error()});
}

QCoro::Task<std::expected<TranscriptionEngineChoice::Result, TranscriptionEngineChoice::Failure>>
TranscriptionEngineChoice::runWhisper(QString path, QString reason, PartialHandler onPartial)
{
    Log::line(Log::Area::rec, QStringLiteral("trascrizione con Whisper (%1)").arg(reason));
    // Set before the run, so the report names whisper and the reason even if whisper fails.
    m_report = QStringLiteral("Whisper (") + reason + QLatin1Char(')');
    m_services.model->setStatus(tr("Trascrizione con Whisper in corso (in locale)…"));
    // Shared with the callback, so the box exists for as long as either side still holds it.
    auto box = std::make_shared<SegmentBox>();
    WhisperTranscriber::SegmentsHandler onSegments = [box](const QList<TranscriptSegment> &segments) {
        const std::lock_guard guard(box->lock);
        // Each call replaces the list instead of adding to it: the last list handed over is the
        // one returned.
        box->value = segments;
    };
    QCoro::Task<std::expected<QString, WhisperError>> running
        = m_services.whisper->transcribe(path, whisperLanguage(), onPartial, onSegments);
    const std::expected<QString, WhisperError> text = co_await std::move(running);
    if (!text)
        co_return std::unexpected(Failure{text.error()});
    QList<TranscriptSegment> segments;
    {
        const std::lock_guard guard(box->lock);
        segments = box->value;
    }
    // Whisper may print times past the end of the audio: no segment starts after it.
    if (const std::optional<AudioFileLength::Length> length = AudioFileLength::read(path);
        length && length->sampleRate > 0)
        segments = WhisperStream::orderedTimes(std::move(segments), double(length->frames) / length->sampleRate);
    co_return Result{*text, segments, TranscriptionEngine::whisper};
}

void TranscriptionEngineChoice::installAppleModelInBackground(const std::optional<QString> &localeID)
{
    const QString locale = localeID.value_or(defaultLocale());
    if (!m_services.speech->transcriberAvailable())
        return;
    if (installing().contains(locale))
        return;
    // Must come before the task is created: a QCoro task starts running at once and may finish
    // without suspending. Inserted afterwards, the locale would never leave the set.
    installing().insert(locale);
    // Runs on by itself; the Task handle may go.
    [[maybe_unused]] QCoro::Task<> task = installInBackground(m_services.speech, locale);
}

QCoro::Task<> TranscriptionEngineChoice::ensureDownloaded(
    QString path, std::chrono::milliseconds timeout, CloudFiles cloud, const Clock *clock, TimerSource *timers)
{
    if (!cloud.isCurrent)
        co_return;
    const std::optional<bool> current = cloud.isCurrent(path);
    // No value means the path is not a cloud item, and true means the file is already here; only
    // false leads to a download and a wait.
    if (!current || *current)
        co_return;
    if (cloud.startDownload)
        cloud.startDownload(path);
    const Clock &time = clock ? *clock : Clock::shared();
    TimerSource &timer = timers ? *timers : TimerSource::system();
    // A static function has no m_context, so the timers' context lives in this coroutine's frame.
    QObject context;
    const auto started = time.steadyNow();
    // Time is checked only between sleeps, so the return can come a little late: with a 1000 ms
    // timeout the file is checked at about 0, 300, 600 and 900 ms, and the loop ends near 1200.
    // The caller is not told whether the file arrived.
    while (time.steadyNow() - started < timeout) {
        // During the wait, an unknown state counts as not yet downloaded, unlike in the first
        // query above.
        if (cloud.isCurrent(path).value_or(false))
            co_return;
        std::unique_ptr<TimerSource::Pending> pending;
        co_await TimerSleep{timer, downloadCheckInterval, &context, pending};
    }
}
