/*
 * Checks which engine transcribes an audio file, the system's or Whisper, and which text, report,
 * status and log line each path leaves. A test arranges a backend, then transcribe() builds the
 * model and a fresh choice around it and runs the transcription on the fixture's clock and timers.
 * The backend is a scriptable fake, the Linux one, or a wrapper that makes the fake's installation
 * slow. Whether a model is being installed is asked of the class, not of one choice, so that state
 * carries over from one transcription to the next. The last test covers the wait for a file that
 * is still in the cloud.
 */
#include "Core/recorder/TranscriptionEngineChoice.h"

#include "Core/base/Log.h"
#include "Core/recorder/TimerSleep.h"
#include "platform/speech/SystemSpeechLinux.h"
#include "tests/recorder/RecorderFixture.h"
#include "tests/support/SystemSpeechFake.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

namespace {

using namespace std::chrono_literals;
using Status = SystemSpeechBackend::ModelStatus;
using Result = SystemSpeechBackend::Result;
using TimedRun = SystemSpeechBackend::TimedRun;

// Two segments, 0 to 2 s and 2 to 4 s. The spaces before each text must not reach the result,
// which joins the two with a single space.
const QByteArray whisperLines = "[00:00:00.000 --> 00:00:02.000]   Buongiorno a tutti\n"
                                "[00:00:02.000 --> 00:00:04.000]   parliamo del budget\n";

// The fake's platform, except that an installation takes `installTime` on the manual clock.
class SlowInstall final : public SystemSpeechBackend
{
public:
    // Keeps references only, so the fake and the timers must outlive the wrapper. The timers have
    // to be those the test advances, or an installation would never end.
    SlowInstall(SystemSpeechFake &fake, TimerSource &timers)
        : m_fake(fake)
        , m_timers(timers)
    {
    }
    // Read when an installation begins; a later change affects the next one, not one already
    // asleep.
    std::chrono::milliseconds installTime{5000};
    // Counts installations started, including one that is still running.
    int installs = 0;

    bool transcriberAvailable() const override { return m_fake.transcriberAvailable(); }
    QCoro::Task<std::optional<QString>> supportedLocale(QString identifier) override
    {
        return m_fake.supportedLocale(identifier);
    }
    QCoro::Task<ModelStatus> status(QString locale) override { return m_fake.status(locale); }
    int maximumReservedLocales() const override { return m_fake.maximumReservedLocales(); }
    QCoro::Task<QStringList> reservedLocales() override { return m_fake.reservedLocales(); }
    QCoro::Task<> release(QString locale) override { return m_fake.release(locale); }
    QCoro::Task<std::optional<std::expected<void, QString>>> downloadAndInstall(QString locale) override
    {
        // Counted before the first suspension, so a test sees the start without moving the clock.
        ++installs;
        // Lives in the coroutine's frame, and so lasts for as long as the sleep does.
        std::unique_ptr<TimerSource::Pending> pending;
        co_await TimerSleep{m_timers, installTime, &m_context, pending};
        // The fake is asked only after the sleep, so its model stays uninstalled meanwhile and the
        // outcome a test has set comes back at the end.
        QCoro::Task<std::optional<std::expected<void, QString>>> done = m_fake.downloadAndInstall(locale);
        co_return co_await std::move(done);
    }
    std::expected<std::unique_ptr<Analysis>, QString> openAnalysis(const QString &locale, const QString &path) override
    {
        return m_fake.openAnalysis(locale, path);
    }
    QCoro::Task<bool> authorize() override { return m_fake.authorize(); }
    std::unique_ptr<Recognizer> recognizer(const QString &localeIdentifier) override
    {
        return m_fake.recognizer(localeIdentifier);
    }

private:
    SystemSpeechFake &m_fake;
    TimerSource &m_timers;
    QObject m_context;
};

// Gives each test a fake that supports Italian, an audio path and a captured log. A test sets the
// fake's state first and calls transcribe() after, as often as it needs; `choice` and `statuses`
// then describe the latest run.
class TranscriptionEngineChoiceTest : public RecorderFixture
{
protected:
    void SetUp() override
    {
        RecorderFixture::SetUp();
        fake.supported.insert(u"it-IT"_qs, u"it_IT"_qs);
        // Italian, whatever the machine's own language: the system engine is asked for "it-IT".
        Defaults::shared().set(u"appLanguage"_qs, u"it"_qs);
        m_audio = tempPath(u"mixed_16k.wav"_qs);
        // Four bytes and no samples: the texts the tests expect come from the scripted engines,
        // not from this file.
        writeFile(m_audio, "RIFF");
        // The list is static because the sink captures nothing; it outlives a test and so must be
        // emptied for each.
        s_lines.clear();
        Log::setSinkForTests([](Log::Area area, const QString &text) { s_lines.append(Log::prefix(area) + text); });
    }
    void TearDown() override
    {
        // The sink is taken off first, so that lines logged during the fixture's teardown are not
        // collected.
        Log::setSinkForTests({});
        RecorderFixture::TearDown();
    }

    // The system engine hears this text.
    void systemHears(const char *text)
    {
        // Copied into the callback, which runs when an analysis starts, after this method has
        // returned.
        const QString said = QString::fromUtf8(text);
        fake.onAnalysisStart = [said](SystemSpeechFake::AnalysisControl &analysis) {
            // With an empty text the analysis finishes without a result, which is how a test plays
            // an engine that recognised nothing.
            if (!said.isEmpty())
                analysis.result(Result{{TimedRun{said, 0.0, 1.0}}, 0.0, 1.0});
            analysis.finish();
        };
    }

    // Builds the model, listens to its status and drives one transcription to its end. Each call
    // replaces `choice`, so a report must be read before the next call.
    std::expected<TranscriptionEngineChoice::Result, TranscriptionEngineChoice::Failure> transcribe(
        SystemSpeechBackend &backend, bool whisperAvailable)
    {
        make(backend, whisperAvailable);
        statuses.clear();
        // Connected after make(), since it needs the model built there, and before the run, so
        // that the first status is recorded too.
        QObject::connect(model.get(), &RecorderModel::statusChanged, model.get(), [this] {
            statuses.append(model->status());
        });
        const WhisperTranscriber engine = whisper();
        choice.emplace(TranscriptionEngineChoice::Services{model.get(), &backend, &engine, nullptr, &clock, &timers});
        return drive(choice->transcribeAudio(m_audio));
    }

    SystemSpeechFake fake;
    std::optional<TranscriptionEngineChoice> choice;
    QStringList statuses;
    QString m_audio;
    static inline QStringList s_lines;
};

} // namespace

TEST_F(TranscriptionEngineChoiceTest, OnThisPlatformWhisperRunsAndItsFailureIsThrown)
{
    SystemSpeechLinux linux;
    installWhisper({whisperLines});
    const auto result = transcribe(linux, true);
    ASSERT_TRUE(result.has_value()) << result.error().message().toStdString();
    EXPECT_EQ(result->engine, TranscriptionEngine::whisper);
    EXPECT_EQ(result->text, u"Buongiorno a tutti parliamo del budget"_qs);
    ASSERT_EQ(result->segments.size(), 2);
    // The second line's times, 00:00:02.000 and 00:00:04.000, come back as seconds.
    EXPECT_EQ(result->segments[1], (TranscriptSegment{2.0, 4.0, u"parliamo del budget"_qs, std::nullopt}));
    EXPECT_EQ(choice->lastTranscriptionReport(), u"Whisper (nessun motore di sistema)"_qs);
    EXPECT_EQ(statuses, QStringList{u"Trascrizione con Whisper in corso (in locale)…"_qs});
    EXPECT_TRUE(s_lines.contains(u"[rec] trascrizione con Whisper (nessun motore di sistema)"_qs));

    // No background installation on a platform without the engine.
    choice->installAppleModelInBackground();
    EXPECT_FALSE(TranscriptionEngineChoice::isInstalling(u"it-IT"_qs));

    // Whisper runs even when its files are missing; its own error comes back.
    QFile::remove(m_resources + u"/whisper-cli"_qs);
    const QByteArray path = qgetenv("PATH");
    // Keeps a whisper-cli installed on the machine from being found once the one in the resources
    // is gone.
    qputenv("PATH", "/nonexistent");
    const auto missing = transcribe(linux, false);
    // Restored before the assertions, because a failing ASSERT returns at once and would leave the
    // changed PATH to later tests.
    qputenv("PATH", path);
    ASSERT_FALSE(missing.has_value());
    EXPECT_EQ(std::get<WhisperError>(missing.error().error).kind, WhisperError::Kind::binaryMissing);
}

TEST_F(TranscriptionEngineChoiceTest, EveryFallbackToWhisperCarriesItsReason)
{
    installWhisper({whisperLines});
    // Each case changes one thing from the state the loop resets, and names the whole report
    // expected for it.
    const struct {
        const char *what;
        std::function<void()> arrange;
        QString report;
    } cases[] = {
        {"asked for whisper",
            [&] {
                Defaults::shared().set(u"transcriptionEngine"_qs, u"whisper"_qs);
                // The model is installed and the system engine would hear text, so only the
                // setting can send this case to Whisper.
                fake.statuses.insert(u"it_IT"_qs, Status::installed);
                systemHears("Ciao");
            },
            u"Whisper (escluso da transcriptionEngine=whisper)"_qs},
        {"unsupported language",
            [&] { fake.supported.clear(); },
            u"Whisper (lingua it-IT non supportata dal motore di sistema)"_qs},
        {"no text",
            [&] {
                fake.statuses.insert(u"it_IT"_qs, Status::installed);
                systemHears("");
            },
            u"Whisper (il motore di sistema non ha riconosciuto testo)"_qs},
        {"engine error",
            [&] {
                fake.statuses.insert(u"it_IT"_qs, Status::installed);
                // Makes the fake refuse to open the analysis; its message must appear inside the
                // report.
                fake.openError = u"File non leggibile"_qs;
            },
            u"Whisper (errore del motore di sistema: File non leggibile)"_qs},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        // Undoes what an earlier case arranged. Without it the emptied list of languages would
        // still hold in "no text", which would then report an unsupported language.
        fake.supported = {{u"it-IT"_qs, u"it_IT"_qs}};
        fake.statuses.clear();
        fake.openError.reset();
        fake.onAnalysisStart = {};
        Defaults::shared().remove(u"transcriptionEngine"_qs);
        c.arrange();
        const auto result = transcribe(fake, true);
        ASSERT_TRUE(result.has_value()) << result.error().message().toStdString();
        EXPECT_EQ(result->engine, TranscriptionEngine::whisper);
        EXPECT_EQ(result->text, u"Buongiorno a tutti parliamo del budget"_qs);
        EXPECT_EQ(choice->lastTranscriptionReport(), c.report);
        // Only the last status is compared, since a case that tries the system engine first may
        // have shown others before it.
        EXPECT_EQ(statuses.last(), u"Trascrizione con Whisper in corso (in locale)…"_qs);
    }
}

TEST_F(TranscriptionEngineChoiceTest, AnInstalledModelGivesTheSystemTranscript)
{
    // whisperAvailable is false in both runs of this test, so the system engine is the only one
    // that can answer.
    fake.statuses.insert(u"it_IT"_qs, Status::installed);
    systemHears("Ciao a tutti.");
    // Asked for whisper while its files are missing: the setting is ignored.
    Defaults::shared().set(u"transcriptionEngine"_qs, u"whisper"_qs);
    const auto result = transcribe(fake, false);
    ASSERT_TRUE(result.has_value()) << result.error().message().toStdString();
    EXPECT_EQ(result->engine, TranscriptionEngine::apple);
    EXPECT_EQ(result->text, u"Ciao a tutti."_qs);
    EXPECT_EQ(result->segments, (QList<TranscriptSegment>{{0.0, 1.0, u"Ciao a tutti."_qs, std::nullopt}}));
    EXPECT_EQ(choice->lastTranscriptionReport(), u"motore di sistema"_qs);
    EXPECT_EQ(statuses, QStringList{u"Trascrizione con il sistema in corso (in locale)…"_qs});
    ASSERT_EQ(fake.analyses.size(), 1);
    // The engine gets the locale that the platform resolved, it_IT, and not the it-IT that was
    // asked for.
    EXPECT_EQ(fake.analyses[0]->locale, u"it_IT"_qs);
    EXPECT_TRUE(s_lines.last().startsWith(u"[rec] trascrizione col motore di sistema: "_qs));

    // Without whisper an engine error is thrown, and the report is the reason alone.
    fake.openError = u"File non leggibile"_qs;
    // The model is still installed from the first run, so the failure comes from opening the
    // analysis and not from an installation.
    const auto failed = transcribe(fake, false);
    ASSERT_FALSE(failed.has_value());
    EXPECT_EQ(failed.error().message(), u"File non leggibile"_qs);
    EXPECT_EQ(choice->lastTranscriptionReport(), u"errore del motore di sistema: File non leggibile"_qs);
}

TEST_F(TranscriptionEngineChoiceTest, AMissingModelIsWaitedForAtMostFifteenSecondsAndInstalledOnce)
{
    installWhisper({whisperLines});
    systemHears("Ciao a tutti");
    // No status is set in the fake, so the model starts out as not installed.
    SlowInstall slow(fake, timers);

    // The installation finishes after 5 s: the system engine runs.
    const auto quick = transcribe(slow, true);
    ASSERT_TRUE(quick.has_value());
    EXPECT_EQ(quick->engine, TranscriptionEngine::apple);
    EXPECT_EQ(statuses,
        (QStringList{u"Preparo la trascrizione…"_qs, u"Trascrizione con il sistema in corso (in locale)…"_qs}));
    // Waiting through several checks must not start the installation again.
    EXPECT_EQ(slow.installs, 1);
    EXPECT_FALSE(TranscriptionEngineChoice::isInstalling(u"it-IT"_qs));

    // One that takes an hour: whisper after the 30 checks; a second transcription meanwhile
    // starts no second installation.
    fake.statuses.clear();
    slow.installTime = 3600s;
    const auto started = clock.steadyNow();
    const auto slowResult = transcribe(slow, true);
    ASSERT_TRUE(slowResult.has_value());
    EXPECT_EQ(slowResult->engine, TranscriptionEngine::whisper);
    EXPECT_EQ(choice->lastTranscriptionReport(),
        u"Whisper (modello it-IT non ancora sul computer (scarico avviato))"_qs);
    // Thirty checks in 15 s make one every half second. The clock is the fixture's, so the test
    // does not really wait.
    EXPECT_GE(clock.steadyNow() - started, 15s);
    // Falling back to Whisper does not cancel the installation, which goes on after the
    // transcription has returned.
    EXPECT_TRUE(TranscriptionEngineChoice::isInstalling(u"it-IT"_qs));
    const auto again = transcribe(slow, true);
    ASSERT_TRUE(again.has_value());
    // One from the quick run and one from the slow run; the third transcription adds none.
    EXPECT_EQ(slow.installs, 2) << "the first installation is still running";
    // At least 15 s of the hour have passed, so a full hour is enough to end it. It must end
    // within the test, as the sleeping coroutine uses the local `slow` and the installing state is
    // shared between tests.
    timers.advance(3600s);
    EXPECT_FALSE(TranscriptionEngineChoice::isInstalling(u"it-IT"_qs));
    EXPECT_TRUE(s_lines.contains(u"[rec] modello del motore di sistema per it-IT installato"_qs));
}

TEST_F(TranscriptionEngineChoiceTest, WithoutWhisperTheInstallationIsAwaitedAndItsFailureThrown)
{
    systemHears("Ciao a tutti");
    SlowInstall slow(fake, timers);
    // Well over the 15 s limit of the previous test: with no Whisper to fall back on, the wait
    // goes on until the installation ends.
    slow.installTime = 40s;
    const auto result = transcribe(slow, false);
    ASSERT_TRUE(result.has_value());
    EXPECT_EQ(result->engine, TranscriptionEngine::apple);

    // The model counts as not installed again, so the second run must install it and meets the
    // failure set below.
    fake.statuses.clear();
    fake.installOutcome = std::unexpected(u"Download interrotto"_qs);
    const auto failed = transcribe(slow, false);
    ASSERT_FALSE(failed.has_value());
    EXPECT_EQ(failed.error().message(), u"Download interrotto"_qs);
    // The one analysis is that of the first, successful run.
    EXPECT_TRUE(fake.analyses.size() == 1) << "no analysis after a failed installation";
}

TEST_F(TranscriptionEngineChoiceTest, EnsureDownloadedWaitsForACloudFileAtMostTheTimeOut)
{
    // Not a cloud item: back at once.
    bool returned = false;
    auto first = [&]() -> QCoro::Task<> {
        co_await TranscriptionEngineChoice::ensureDownloaded(m_audio, 90s, {}, &clock, &timers);
        returned = true;
    };
    // The task runs as soon as it is called, so `returned` is already true here only if nothing
    // made it wait; no timer has been advanced.
    QCoro::Task<> a = first();
    EXPECT_TRUE(returned);

    int checks = 0;
    int downloads = 0;
    // The first function answers false at each check, for a cloud file that has not arrived; the
    // second counts the requests to download it.
    TranscriptionEngineChoice::CloudFiles never{[&](const QString &) {
                                                    ++checks;
                                                    return std::optional<bool>(false);
                                                },
        [&](const QString &) { ++downloads; }};
    // Held in a variable because a coroutine lambda reads its captures from the lambda object,
    // which must outlive the suspended task. `cloud` is taken by value, so the task has its own
    // copy.
    auto waitFor = [&](TranscriptionEngineChoice::CloudFiles cloud) -> QCoro::Task<bool> {
        co_await TranscriptionEngineChoice::ensureDownloaded(m_audio, 90s, cloud, &clock, &timers);
        co_return true;
    };
    const auto started = clock.steadyNow();
    drive(waitFor(never), 300ms);
    EXPECT_GE(clock.steadyNow() - started, 90s);
    EXPECT_LE(clock.steadyNow() - started, 91s);
    // The download is requested once, not again at each check.
    EXPECT_EQ(downloads, 1);
    // 300 checks in 90 s are one every 0.3 s, the same as the step passed to drive().
    EXPECT_GE(checks, 300);

    // One that arrives after a second.
    int polls = 0;
    // False for four checks and true from the fifth. At 0.3 s apart that is 1.2 s after the first,
    // within the 2 s allowed below and far from the 90 s limit.
    TranscriptionEngineChoice::CloudFiles arriving{[&](const QString &) { return std::optional<bool>(++polls > 4); },
        {}};
    const auto second = clock.steadyNow();
    drive(waitFor(arriving), 300ms);
    EXPECT_LE(clock.steadyNow() - second, 2s);
}
