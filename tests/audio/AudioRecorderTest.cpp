/*
 * Drives AudioRecorder with a fake capture backend and a clock that the tests set by hand, and
 * checks the files, counters, reported troubles and log lines. A test delivers buffers or losses
 * through the fake's control, and the recorder works through them in its queues. A test therefore
 * waits for a visible effect, or calls stop(), before it looks at the outcome. Troubles and log
 * lines are collected in the fixture under one mutex. stop() ends the session and gives the path
 * of the mix, or nothing if there was no audio to mix.
 */
#include "Core/audio/AudioRecorder.h"

#include "Core/base/Dates.h"
#include "Core/base/Log.h"
#include "Core/files/Storage.h"
#include "tests/audio/AudioTestKit.h"
#include "tests/support/CaptureFake.h"
#include "tests/support/TestEnv.h"

#include <QDir>
#include <QFile>

#include <atomic>
#include <functional>
#include <mutex>

using namespace AudioTestKit;
using Track = CaptureBackend::Track;
using Trouble = AudioRecorder::Trouble;

namespace {

// These texts are compared in full, so a new wording in the recorder must be repeated here. Which
// one applies depends on what is left: losing one of two tracks gives that track's warning, losing
// the last one gives a fatal text.
const QString micWarning
    = QStringLiteral("Il microfono non viene più registrato: continua solo l'audio dell'interlocutore. "
                     "Ferma la registrazione e riavviala per riprenderlo.");
const QString systemWarning
    = QStringLiteral("L'audio dell'interlocutore non viene più registrato: continua solo il tuo "
                     "microfono. Ferma la registrazione e riavviala per riprenderlo.");
const QString writeFatal
    = QStringLiteral("Scrittura audio non riuscita: la registrazione si è fermata. Controlla lo spazio "
                     "libero sul computer — quello che hai registrato fino a ora è salvo.");
const QString micChanged = QStringLiteral("Il microfono è cambiato e la registrazione si è fermata. Quello che hai "
                                          "registrato fino a ora è salvo.");
const QString stoppedFatal = QStringLiteral("La registrazione si è interrotta e non è ripartita.");

} // namespace

class AudioRecorderTest : public NorvaneTest
{
protected:
    void SetUp() override
    {
        NorvaneTest::SetUp();
        // A fixed time gives the recorder's own folders a foreseeable name, here
        // 2024-03-05_09-30-00.
        clock = Dates::toReferenceSeconds(QDateTime(QDate(2024, 3, 5), QTime(9, 30, 0)));
        makeRecorder();
        Log::setSinkForTests([this](Log::Area area, const QString &text) {
            std::lock_guard lock(mutex);
            if (area == Log::Area::rec) {
                logs.push_back(text);
            }
        });
    }
    void TearDown() override
    {
        // The order matters. The recorder still runs queued work while it is destroyed, and that
        // work may call the sink and the trouble callback. The mutex, troubles and logs they use
        // are declared after the recorder, so without this reset they would be destroyed before
        // it.
        recorder.reset();
        Log::setSinkForTests({});
        NorvaneTest::TearDown();
    }

    // A new recorder with a new fake; the old one first runs what its queues hold.
    void makeRecorder()
    {
        recorder.reset();
        auto fake = std::make_unique<CaptureFake>();
        // Must be taken before the move below, after which fake is null. Tests steer the fake
        // through this shared control while the recorder owns it. Reports already collected stay
        // in troubles and logs when the recorder is replaced.
        control = fake->control();
        recorder = std::make_unique<AudioRecorder>(std::move(fake), [this] { return clock.load(); });
        recorder->setOnTrouble([this](const QString &message, Trouble trouble) {
            std::lock_guard lock(mutex);
            troubles.emplace_back(message, trouble);
        });
    }

    std::vector<std::pair<QString, Trouble>> troublesSeen()
    {
        // Copies under the lock, so a test can compare the list while further reports come in.
        std::lock_guard lock(mutex);
        return troubles;
    }
    std::vector<QString> logsSeen()
    {
        std::lock_guard lock(mutex);
        return logs;
    }
    bool waitTroubles(std::size_t n)
    {
        // Counts what has been collected since the list was last cleared, not n new reports.
        return waitUntil([&] { return troublesSeen().size() >= n; }, std::chrono::seconds(5));
    }
    QString root() const { return Storage::recordingsDirectory(); }

    // Atomic because the recorder may read it through its clock function while a test changes it.
    // Only the test writes it, so clock = clock + 1 loses no update.
    std::atomic<double> clock{0};
    std::shared_ptr<CaptureFake::Control> control;
    std::unique_ptr<AudioRecorder> recorder;
    std::mutex mutex;
    std::vector<std::pair<QString, Trouble>> troubles;
    std::vector<QString> logs;

    const PcmFormat sys = PcmFormat::float32(48000, 2);
    const PcmFormat mic = PcmFormat::float32(48000, 1);
};

TEST_F(AudioRecorderTest, OwnFolderIsNamedAfterTheTimeAndTakesTheNextFreeSecond)
{
    // The name for 09:30:00 is taken beforehand, so the recorder has to move on to the next second
    // instead of recording into a folder that is already there.
    ASSERT_TRUE(QDir().mkpath(root() + QStringLiteral("/2024-03-05_09-30-00")));
    ASSERT_TRUE(recorder->start(false));
    EXPECT_EQ(recorder->sessionDir(), root() + QStringLiteral("/2024-03-05_09-30-01"));
    EXPECT_TRUE(QDir(*recorder->sessionDir()).exists());
    EXPECT_FALSE(control->micOnly);
    recorder->stop();
}

TEST_F(AudioRecorderTest, FailedStartRemovesTheEmptyFolderItMade)
{
    control->failNextStart = CaptureBackend::StartError{CaptureBackend::StartFailure::micUnavailable, {}};
    const auto result = recorder->start(true);
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error(), AudioError::norvane(1, QStringLiteral("Microfono non disponibile.")));
    // The clock has not moved, so the name the folder had is known although sessionDir() is empty
    // by now.
    EXPECT_FALSE(QDir(root() + QStringLiteral("/2024-03-05_09-30-00")).exists());
    EXPECT_FALSE(recorder->sessionDir());
    EXPECT_EQ(recorder->stop(), std::nullopt);

    // A platform error passes through; a chosen folder stays.
    const QString chosen = tempPath(QStringLiteral("meeting"));
    recorder->setTargetDir(chosen);
    const AudioError platform
        = AudioError::platform(QStringLiteral("PulseAudio"), 6, QStringLiteral("connect: Connection refused"));
    // This error must come back unchanged, while micUnavailable above is turned into the
    // recorder's own message with code 1.
    control->failNextStart = CaptureBackend::StartError{CaptureBackend::StartFailure::platform, platform};
    const auto second = recorder->start(false);
    ASSERT_FALSE(second);
    EXPECT_EQ(second.error(), platform);
    EXPECT_TRUE(QDir(chosen).exists());
    EXPECT_FALSE(recorder->targetDir()) << "a target is used once";
}

TEST_F(AudioRecorderTest, FailedStartLeavesNothingOfTheAudioQueuedMeanwhile)
{
    // The system stream runs and delivers while the start still waits for the microphone,
    // which then fails.
    const AudioError micFailed
        = AudioError::platform(QStringLiteral("PulseAudio"), 5, QStringLiteral("microphone: No such entity"));
    for (const bool chosen : {false, true}) {
        SCOPED_TRACE(chosen ? "chosen folder" : "own folder");
        const QString target = tempPath(QStringLiteral("meeting"));
        if (chosen) {
            ASSERT_TRUE(QDir().mkpath(target));
            recorder->setTargetDir(target);
        }
        // Twenty buffers of 4800 frames are 2 s of sound. The last argument carries the position
        // on, so the wave runs from one buffer into the next without a break.
        for (int i = 0; i < 20; ++i) {
            control->deliverDuringStart.emplace_back(Track::system, tone(sys, 440, 0.3, 4800, i * 4800));
        }
        control->failNextStart = CaptureBackend::StartError{CaptureBackend::StartFailure::platform, micFailed};
        const auto result = recorder->start(false);
        ASSERT_FALSE(result);
        EXPECT_EQ(result.error(), micFailed);
        // The old recorder finishes its queues as it is destroyed, so a late buffer that creates a
        // file or folder does so before the check below and not after it.
        makeRecorder(); // anything still queued runs now

        const QDir::Filters all = QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden;
        EXPECT_TRUE(QDir(chosen ? target : root()).isEmpty(all)) << "no file, and no folder of its own";
        EXPECT_TRUE(troublesSeen().empty()) << "a session that never started reports no loss";
    }
    EXPECT_TRUE(logsSeen().empty());
}

TEST_F(AudioRecorderTest, LostTrackKeepsItsQueuedAudioAndIsCompletedAtTheLoss)
{
    struct Case {
        const char *name;
        std::function<void(CaptureFake::Control &)> lose;
        bool systemLost;
        bool micLost;
    };
    const Case cases[] = {
        {"microphone stream ends",
            [](CaptureFake::Control &c) { c.loseTrack(Track::mic, QStringLiteral("Entity killed")); },
            false,
            true},
        {"system stream ends",
            [](CaptureFake::Control &c) { c.loseTrack(Track::system, QStringLiteral("Entity killed")); },
            true,
            false},
        {"connection dies",
            [](CaptureFake::Control &c) { c.stopWithError(QStringLiteral("Connection terminated")); },
            true,
            true},
    };
    constexpr int buffers = 30;
    // A system frame is two 4-byte floats and a microphone frame is one, so 30 × 4800 frames make
    // 1,152,000 and 576,000 bytes.
    const quint64 systemBytes = buffers * 4800 * 8;
    const quint64 micBytes = buffers * 4800 * 4;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Each case needs a recorder and a control that know nothing of the tracks lost in the
        // case before.
        makeRecorder();
        const QString folder = tempPath(QString::fromLatin1(c.name));
        recorder->setTargetDir(folder);
        ASSERT_TRUE(recorder->start(false));
        // The system buffers last, so that their queue is still busy when the loss comes.
        for (int i = 0; i < buffers; ++i) {
            control->deliver(Track::mic, tone(mic, 1000, 0.3, 4800, i * 4800));
        }
        for (int i = 0; i < buffers; ++i) {
            control->deliver(Track::system, tone(sys, 440, 0.3, 4800, i * 4800));
        }
        c.lose(*control);

        // The header of a lost track's file is complete before stop, with every buffer
        // that came before the loss.
        const auto headerSays = [](const QString &path, quint64 bytes) {
            // Polled, because the file is completed in the background: a header that is not
            // readable yet, or shows another size, only means trying again.
            return waitUntil([&] {
                const auto info = readWavInfo(path);
                return info && info->dataBytes == bytes;
            });
        };
        if (c.systemLost) {
            EXPECT_TRUE(headerSays(folder + QStringLiteral("/system.wav"), systemBytes));
        }
        if (c.micLost) {
            EXPECT_TRUE(headerSays(folder + QStringLiteral("/mic.wav"), micBytes));
        }
        // The sizes must still hold after stop: a lost track has gained nothing, and a track that
        // went on has all of its buffers too.
        ASSERT_TRUE(recorder->stop());
        EXPECT_EQ(readWavInfo(folder + QStringLiteral("/system.wav"))->dataBytes, systemBytes);
        EXPECT_EQ(readWavInfo(folder + QStringLiteral("/mic.wav"))->dataBytes, micBytes);
    }
}

TEST_F(AudioRecorderTest, WritesEachTrackInItsFirstFormatAndMixesAtStop)
{
    const QString chosen = tempPath(QStringLiteral("meeting"));
    recorder->setTargetDir(chosen);
    ASSERT_TRUE(recorder->start(false));
    EXPECT_EQ(recorder->sessionDir(), chosen);
    // Twenty buffers of 4800 frames are 96,000 frames in each track, or 2 s at 48 kHz.
    for (int i = 0; i < 20; ++i) {
        control->deliver(Track::system, tone(sys, 440, 0.3, 4800, i * 4800));
        control->deliver(Track::mic, tone(mic, 1000, 0.3, 4800, i * 4800));
    }
    const auto mixed = recorder->stop();
    ASSERT_EQ(mixed, chosen + QStringLiteral("/mixed_16k.wav"));
    EXPECT_DOUBLE_EQ(recorder->systemSeconds(), 2.0);
    EXPECT_DOUBLE_EQ(recorder->micSeconds(), 2.0);

    const auto s = readWavInfo(chosen + QStringLiteral("/system.wav"));
    const auto m = readWavInfo(chosen + QStringLiteral("/mic.wav"));
    ASSERT_TRUE(s && m);
    EXPECT_EQ(s->channels, 2);
    // Format tag 3 is IEEE float in a WAV header: the track file keeps the format its buffers came
    // in.
    EXPECT_EQ(s->formatTag, 3);
    EXPECT_EQ(s->dataBytes, 2u * 48000u * 8u);
    EXPECT_EQ(m->channels, 1);
    const auto out = readMono16k(*mixed);
    EXPECT_NEAR(double(out.size()), 32000, 4);
    EXPECT_NEAR(toneAmplitude(out, 16000, 440), 0.3, 0.03);
    EXPECT_NEAR(toneAmplitude(out, 16000, 1000), 0.3, 0.03);
    EXPECT_TRUE(troublesSeen().empty());
    EXPECT_EQ(recorder->sessionDir(), chosen) << "kept after stop";
}

TEST_F(AudioRecorderTest, MicrophoneOnlySessionLeavesNoSystemFile)
{
    std::vector<qint64> handed;
    std::mutex handedMutex;
    // The callback refers to locals of this test, so no buffer may reach it once the test body has
    // ended; stop() comes before that.
    recorder->setOnMicBuffer([&](const PcmBuffer &b) {
        std::lock_guard lock(handedMutex);
        handed.push_back(b.frameLength);
    });
    ASSERT_TRUE(recorder->start(true));
    EXPECT_TRUE(control->micOnly);
    control->deliver(Track::mic, tone(mic, 1000, 0.3, 16000));
    const auto mixed = recorder->stop();
    ASSERT_TRUE(mixed);
    EXPECT_FALSE(QFile::exists(*recorder->sessionDir() + QStringLiteral("/system.wav")));
    // 16,000 frames at 48 kHz are a third of a second, or 5333 samples at 16 kHz. The callback
    // still gets the buffer with its 16,000 frames.
    EXPECT_NEAR(double(readMono16k(*mixed).size()), 5333, 4);
    EXPECT_EQ(handed, std::vector<qint64>{16000});
}

TEST_F(AudioRecorderTest, PausedBuffersAreDroppedAndNothingMoves)
{
    ASSERT_TRUE(recorder->start(false));
    control->deliver(Track::mic, tone(mic, 1000, 0.5, 48000));
    control->deliver(Track::system, tone(sys, 440, 0.5, 48000));
    // Delivery only queues a buffer. Without this wait, the data time and the level below could be
    // read before either buffer had been counted.
    ASSERT_TRUE(waitUntil([&] { return recorder->micSeconds() == 1.0 && recorder->systemSeconds() == 1.0; }));
    const double micTime = recorder->micDataTime();
    EXPECT_GT(recorder->audioLevel(), 0.5f);

    clock = clock + 1;
    recorder->setPaused(true);
    EXPECT_EQ(recorder->audioLevel(), 0.0f);
    const double sound = recorder->lastSoundTime();
    clock = clock + 1;
    // 2000 Hz marks what is delivered during the pause, so the mix can be searched for it at the
    // end.
    control->deliver(Track::mic, tone(mic, 2000, 0.5, 48000));
    control->deliver(Track::system, tone(sys, 2000, 0.5, 48000));
    clock = clock + 1;
    recorder->setPaused(false);
    EXPECT_EQ(recorder->lastSoundTime(), clock.load()) << "resuming restarts the silence clock";
    control->deliver(Track::mic, tone(mic, 1000, 0.5, 48000));
    const auto mixed = recorder->stop();
    // The microphone has one second from before the pause and one from after it, the system track
    // only the first. The mix is as long as the longer of them, 2 s: paused time is cut out, not
    // filled with silence.
    EXPECT_DOUBLE_EQ(recorder->micSeconds(), 2.0);
    EXPECT_DOUBLE_EQ(recorder->systemSeconds(), 1.0);
    EXPECT_GT(recorder->micDataTime(), micTime);
    EXPECT_GE(sound, micTime);

    ASSERT_TRUE(mixed);
    const auto out = readMono16k(*mixed);
    EXPECT_NEAR(double(out.size()), 32000, 4);
    EXPECT_LT(toneAmplitude(out, 16000, 2000), 0.01) << "the paused span is missing";
}

TEST_F(AudioRecorderTest, LevelsFadeWhenATrackFallsSilentAndPeaksAtOnePercentAreNotSound)
{
    ASSERT_TRUE(recorder->start(false));
    const double started = recorder->lastSoundTime();
    clock = clock + 5;
    control->deliver(Track::mic, constant(mic, 0.01, 4800));
    // Exact equality works because the clock stands still and the recorder keeps the value it
    // read. The wait also makes sure that the buffer has been handled before lastSoundTime() is
    // checked for not having moved.
    ASSERT_TRUE(waitUntil([&] { return recorder->micDataTime() == clock.load(); }));
    EXPECT_EQ(recorder->lastSoundTime(), started) << "a peak of exactly 0.01 is not sound";
    EXPECT_NEAR(recorder->audioLevel(), 0.3155f, 0.002f);

    control->deliver(Track::system, constant(sys, 0.02, 4800));
    ASSERT_TRUE(waitUntil([&] { return recorder->lastSoundTime() == clock.load(); }));
    EXPECT_GT(recorder->audioLevel(), 0.4f);

    // No new buffer is needed for the level to fall: it depends on the age of the data at the
    // moment of the call, and an age of exactly 1 s is already too old.
    clock = clock + 1.0;
    EXPECT_EQ(recorder->audioLevel(), 0.0f) << "data a second old counts as silence";
    recorder->stop();
}

TEST_F(AudioRecorderTest, LossesAreReportedOncePerTrackWithTheirSeverity)
{
    // A folder where each file should be makes both creations fail.
    const QString chosen = tempPath(QStringLiteral("meeting"));
    ASSERT_TRUE(QDir().mkpath(chosen + QStringLiteral("/system.wav")));
    ASSERT_TRUE(QDir().mkpath(chosen + QStringLiteral("/mic.wav")));
    recorder->setTargetDir(chosen);
    ASSERT_TRUE(recorder->start(false));

    control->deliver(Track::system, tone(sys, 440, 0.3, 4800));
    // Waiting here fixes the order of the two losses. The first leaves a track running and is a
    // warning, the second leaves none and is fatal.
    ASSERT_TRUE(waitTroubles(1));
    control->deliver(Track::system, tone(sys, 440, 0.3, 4800)); // lost already: no report
    control->deliver(Track::mic, tone(mic, 440, 0.3, 4800));
    ASSERT_TRUE(waitTroubles(2));
    control->stopWithError(QStringLiteral("gone")); // both lost already: no report
    recorder->stop();

    // Nothing was written: there is nothing to mix, and no failed mix to report besides.
    const auto seen = troublesSeen();
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0], std::make_pair(systemWarning, Trouble::warning));
    EXPECT_EQ(seen[1], std::make_pair(writeFatal, Trouble::fatal));
    EXPECT_FALSE(recorder->capturedAudio());
    const auto lines = logsSeen();
    ASSERT_GE(lines.size(), 3u);
    EXPECT_TRUE(lines[0].startsWith(QStringLiteral("scrittura audio fallita: "))) << lines[0].toStdString();
    EXPECT_EQ(lines.back(), QStringLiteral("nessun audio dalla cattura: niente da unire"));
}

TEST_F(AudioRecorderTest, MicrophoneLossFirstIsAWarningAndAloneIsFatal)
{
    struct Case {
        const char *name;
        bool micOnly;
        std::vector<std::pair<QString, Trouble>> expected;
    };
    const Case cases[] = {
        {"two tracks", false, {{micWarning, Trouble::warning}, {stoppedFatal, Trouble::fatal}}},
        {"microphone only", true, {{micChanged, Trouble::fatal}}},
    };
    for (const Case &c : cases) {
        {
            // The same recorder serves both cases, so the reports of the first are dropped. The
            // logs are kept, and the check after the loop sees the line from the first case.
            std::lock_guard lock(mutex);
            troubles.clear();
        }
        ASSERT_TRUE(recorder->start(c.micOnly));
        // With two tracks this is a warning, and the end of the capture then adds a fatal report.
        // With the microphone alone it is fatal at once and later losses add nothing.
        control->loseTrack(Track::mic, QStringLiteral("Entity killed"));
        control->loseTrack(Track::mic, QStringLiteral("again"));
        ASSERT_TRUE(waitTroubles(1));
        // The whole capture ends while the system track is still up: always fatal.
        control->stopWithError(QStringLiteral("Connection terminated"));
        control->deliver(Track::mic, tone(mic, 440, 0.3, 4800));
        recorder->stop(); // drains the queues; nothing was written, so nothing is mixed
        // Compared after stop() has drained the queues, so a report too many would show as well.
        EXPECT_EQ(troublesSeen(), c.expected) << c.name;
    }
    EXPECT_TRUE(logsSeen().front().startsWith(QStringLiteral("il microfono non è ripartito: Entity killed")));
}

TEST_F(AudioRecorderTest, MicrophoneBuffersInANewFormatAreConvertedToTheFirstOne)
{
    std::vector<PcmFormat> handed;
    std::mutex handedMutex;
    recorder->setOnMicBuffer([&](const PcmBuffer &b) {
        std::lock_guard lock(handedMutex);
        handed.push_back(b.format);
    });
    ASSERT_TRUE(recorder->start(true));
    const PcmFormat first = PcmFormat::float32(48000, 2);
    const PcmFormat changed = PcmFormat::int16(44100, 1);
    control->deliver(Track::mic, tone(first, 1000, 0.3, 48000));
    for (int i = 0; i < 10; ++i) {
        // 4410 frames at 44.1 kHz are 0.1 s, so ten buffers add one second to the first. The
        // tolerance of 0.03 s below is 1440 frames at 48 kHz.
        control->deliver(Track::mic, tone(changed, 1000, 0.3, 4410, i * 4410));
    }
    const auto mixed = recorder->stop();
    ASSERT_TRUE(mixed);
    const auto info = readWavInfo(*recorder->sessionDir() + QStringLiteral("/mic.wav"));
    ASSERT_TRUE(info);
    EXPECT_EQ(info->sampleRate, 48000);
    EXPECT_EQ(info->channels, 2);
    EXPECT_EQ(info->formatTag, 3);
    EXPECT_NEAR(recorder->micSeconds(), 2.0, 0.03) << "the resampler may hold back a few frames";
    std::lock_guard lock(handedMutex);
    for (const PcmFormat &f : handed) {
        // The callback gets buffers after the conversion, so its receiver sees a single format
        // through the whole session.
        EXPECT_EQ(f, first);
    }
    EXPECT_TRUE(troublesSeen().empty());
}

TEST_F(AudioRecorderTest, UnconvertibleMicrophoneBufferEndsAMicrophoneOnlySession)
{
    ASSERT_TRUE(recorder->start(true));
    control->deliver(Track::mic, tone(PcmFormat::float32(48000, 2), 1000, 0.3, 4800));
    // Mono 24-bit integer, which the recorder cannot convert, unlike the int16 buffers of the test
    // before. The microphone is the only track here, so its loss is fatal.
    control->deliver(Track::mic, tone(PcmFormat{44100, 1, false, 24, false, true}, 1000, 0.3, 4410));
    ASSERT_TRUE(waitTroubles(1));
    EXPECT_EQ(troublesSeen().front(), std::make_pair(micChanged, Trouble::fatal));
    // Read as soon as the trouble has arrived, so the recorder has to write the log line before it
    // reports the trouble.
    EXPECT_EQ(logsSeen().front(), QStringLiteral("conversione impossibile (44100.0 Hz/1ch → 48000.0 Hz/2ch)"));
    // What was written before the loss stays and is mixed.
    const auto mixed = recorder->stop();
    ASSERT_TRUE(mixed);
    // Only the first buffer counts: 4800 frames at 48 kHz are 0.1 s, or 1600 samples in the mix.
    EXPECT_NEAR(double(readMono16k(*mixed).size()), 1600, 2);
}

TEST_F(AudioRecorderTest, StopWithoutSessionOrAudio)
{
    EXPECT_EQ(recorder->stop(), std::nullopt);
    EXPECT_TRUE(troublesSeen().empty());
    // Without a session, the backend must not be asked to stop.
    EXPECT_EQ(control->stops, 0);

    // A session that got no audio has nothing to mix: no failed mix is reported.
    ASSERT_TRUE(recorder->start(false));
    const QString folder = *recorder->sessionDir();
    // The same empty answer as without a session. capturedAudio() and the empty list of troubles
    // tell it apart from a mix that failed.
    EXPECT_EQ(recorder->stop(), std::nullopt);
    EXPECT_FALSE(recorder->capturedAudio());
    EXPECT_TRUE(troublesSeen().empty());
    EXPECT_FALSE(QFile::exists(folder + QStringLiteral("/mixed_16k.wav")));
    EXPECT_FALSE(QFile::exists(folder + QStringLiteral("/mixed_16k.wav.part")));
    EXPECT_FALSE(QFile::exists(folder + QStringLiteral("/mic.wav")));
}
