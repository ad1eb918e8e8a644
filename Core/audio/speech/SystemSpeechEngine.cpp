/*
 * Takes an audio file to text through the platform backend: the locale identifier is resolved, its
 * models are installed when needed, and one analysis then feeds its results to a segmenter whose
 * closed segments make up the transcript. A stage that fails hands back a SpeechError and the
 * later stages do not run. During an analysis the result handlers and a repeating stall check
 * share the local state of the suspended coroutine, and whichever ends the run first decides the
 * outcome.
 */
#include "Core/audio/speech/SystemSpeechEngine.h"

#include "Core/audio/speech/Once.h"
#include "Core/audio/speech/TimerSource.h"
#include "Core/base/Clock.h"

#include <QObject>

#include <algorithm>
#include <cmath>
#include <memory>

namespace {

QString joined(const QList<TranscriptSegment> &segments)
{
    QStringList texts;
    texts.reserve(segments.size());
    for (const TranscriptSegment &segment : segments)
        texts.append(segment.text);
    return texts.join(QLatin1Char(' '));
}

} // namespace

// Backend, clock and timers are held by reference and not owned, so they must outlive the engine
// and any task still running on it.
SystemSpeechEngine::SystemSpeechEngine(SystemSpeechBackend &backend, const Clock *clock, TimerSource *timers)
    : m_backend(backend)
    , m_clock(clock ? *clock : Clock::shared())
    , m_timers(timers ? *timers : TimerSource::system())
{
}

QCoro::Task<std::expected<QString, SpeechError>> SystemSpeechEngine::usableLocale(QString localeID)
{
    if (!m_backend.transcriberAvailable())
        co_return std::unexpected(SpeechError::make(SpeechError::Kind::unavailable));
    std::optional<QString> locale = co_await m_backend.supportedLocale(localeID);
    if (!locale)
        co_return std::unexpected(SpeechError::make(SpeechError::Kind::noLocale, localeID));
    co_return *std::move(locale);
}

QCoro::Task<SystemSpeechEngine::ModelState> SystemSpeechEngine::modelState(QString localeID)
{
    const std::expected<QString, SpeechError> locale = co_await usableLocale(localeID);
    // An unavailable transcriber and an unknown locale both fail in usableLocale, and here both
    // read as unsupported.
    if (!locale)
        co_return ModelState::unsupported;
    switch (co_await m_backend.status(*locale)) {
    case SystemSpeechBackend::ModelStatus::installed:
        co_return ModelState::installed;
    case SystemSpeechBackend::ModelStatus::unsupported:
        co_return ModelState::unsupported;
    case SystemSpeechBackend::ModelStatus::other:
        break;
    }
    co_return ModelState::notInstalled;
}

QCoro::Task<QStringList> SystemSpeechEngine::reservedLocaleIDs()
{
    QStringList ids = co_await m_backend.reservedLocales();
    std::ranges::sort(ids);
    co_return ids;
}

QCoro::Task<> SystemSpeechEngine::makeRoom(QString locale)
{
    const QStringList reserved = co_await m_backend.reservedLocales();
    if (!m_reservedLimit)
        m_reservedLimit = m_backend.maximumReservedLocales();
    // With a limit of 5, four reserved locales leave room; five do not, unless `locale` is already
    // one of them and so needs no new place.
    if (reserved.size() < *m_reservedLimit || reserved.contains(locale))
        co_return;
    // `reserved` is a local copy, so the loop stays valid while the releases change the system's
    // own list.
    for (const QString &held : reserved)
        co_await m_backend.release(held);
}

QCoro::Task<std::expected<void, SpeechError>> SystemSpeechEngine::install(QString locale)
{
    if (co_await m_backend.status(locale) == SystemSpeechBackend::ModelStatus::installed)
        co_return {};
    co_await makeRoom(locale);
    // Only an installation that was offered and then failed is an error; an empty optional passes
    // as success.
    const std::optional<std::expected<void, QString>> installed = co_await m_backend.downloadAndInstall(locale);
    if (installed && !*installed)
        co_return std::unexpected(SpeechError::make(SpeechError::Kind::system, QString(), installed->error()));
    co_return {};
}

QCoro::Task<std::expected<void, SpeechError>> SystemSpeechEngine::installModel(QString localeID)
{
    const std::expected<QString, SpeechError> locale = co_await usableLocale(localeID);
    if (!locale)
        co_return std::unexpected(locale.error());
    co_return co_await install(*locale);
}

QList<SpeechSegmenter::Word> SystemSpeechEngine::words(const SystemSpeechBackend::Result &result)
{
    QList<SpeechSegmenter::Word> out;
    out.reserve(result.runs.size());
    for (const SystemSpeechBackend::TimedRun &run : result.runs)
        out.append(SpeechSegmenter::Word{run.text, run.start, run.end});
    return out;
}

QCoro::Task<std::expected<SystemSpeechEngine::FileTranscript, SpeechError>> SystemSpeechEngine::transcribeFile(
    QString path, QString localeID, std::chrono::milliseconds stallAfter, PartialHandler onPartial)
{
    using Outcome = std::expected<QList<TranscriptSegment>, SpeechError>;

    const std::expected<QString, SpeechError> locale = co_await usableLocale(localeID);
    if (!locale)
        co_return std::unexpected(locale.error());
    std::expected<void, SpeechError> installed = co_await install(*locale);
    if (!installed)
        co_return std::unexpected(installed.error());
    std::expected<std::unique_ptr<SystemSpeechBackend::Analysis>, QString> opened
        = m_backend.openAnalysis(*locale, path);
    if (!opened)
        co_return std::unexpected(SpeechError::make(SpeechError::Kind::system, QString(), opened.error()));
    std::unique_ptr<SystemSpeechBackend::Analysis> analysis = *std::move(opened);

    // Context of the handlers and the guard's checks: whatever is still queued when the call
    // returns goes with it.
    QObject context;
    Once<Outcome> once(&context);
    // When the last result arrived.
    auto last = m_clock.steadyNow();
    SpeechSegmenter segmenter(softLimit, hardLimit, pauseLimit);
    QList<TranscriptSegment> segments;
    // Cleared by whatever ends the run first: the finished handler, the stall check or the return
    // from the wait below. Both handlers ignore calls made after that.
    bool collecting = true;

    SystemSpeechBackend::Analysis::Handlers handlers;
    handlers.result = [&](const SystemSpeechBackend::Result &result) {
        if (!collecting)
            return;
        // Any result counts as progress, even one that closes no segment, so the stall time is
        // measured from here.
        last = m_clock.steadyNow();
        // A result without a usable start continues from the open segment.
        const double start = std::isfinite(result.start) ? result.start : segmenter.end().value_or(0);
        const QList<TranscriptSegment> closed = segmenter.add(words(result), start);
        if (closed.isEmpty())
            return;
        segments.append(closed);
        if (onPartial)
            onPartial(joined(segments));
    };
    handlers.finished = [&](const std::optional<QString> &error) {
        if (!collecting)
            return;
        collecting = false;
        // An error discards the segments gathered so far; text already passed to `onPartial` is
        // not taken back.
        if (error) {
            once.resolve(std::unexpected(SpeechError::make(SpeechError::Kind::system, QString(), *error)));
            return;
        }
        // The last words may still sit in an open segment. They join the final transcript here
        // without another call to `onPartial`.
        if (std::optional<TranscriptSegment> rest = segmenter.take())
            segments.append(*std::move(rest));
        once.resolve(segments);
    };

    // The guard looks every interval; a run that is quiet for longer than `stallAfter` (strictly)
    // ends as stalled, whatever the analysis does afterwards.
    std::unique_ptr<TimerSource::Pending> check;
    // Each timer fires once, so the check arms its successor by calling `watch` again; a named
    // std::function lets the lambda refer to itself.
    std::function<void()> watch = [&] {
        check = m_timers.after(stallCheckInterval, &context, [&] {
            if (once.used())
                return;
            // With `stallAfter` at 5 s and the last result at 0 s, the checks near 2 s and 4 s
            // pass and the one near 6 s ends the run, so a stall is noticed up to about one
            // interval late.
            if (m_clock.steadyNow() - last > stallAfter) {
                // Cleared before the cancel, so that a `finished` call it sets off finds the run
                // closed and does not resolve a second time.
                collecting = false;
                once.resolve(std::unexpected(SpeechError::make(SpeechError::Kind::stalled)));
                analysis->cancelAndFinishNow();
                return;
            }
            watch();
        });
    };
    // Armed before the analysis starts, so a run that never delivers a first result is ended too.
    watch();
    analysis->start(std::move(handlers));

    Outcome outcome = co_await once;
    collecting = false;
    check.reset();
    // Dropped before the state its handlers use; a cancelled analysis ends in the background.
    analysis.reset();
    if (!outcome)
        co_return std::unexpected(outcome.error());
    // Braced initialisers are evaluated left to right: the text is joined before the move takes
    // the segments away.
    co_return FileTranscript{joined(*outcome), *std::move(outcome)};
}
