#include "ui/notes/AudioJump.h"
#include "ui/notes/AudioPlayerController.h"
#include "ui/notes/PlaybackQtMultimedia.h"

#include "tests/audio/PulseTestServer.h"
#include "tests/support/ManualTimers.h"
#include "tests/support/TestNeeds.h"
#include "tests/ui/QmlTestKit.h"
#include "tests/ui/notes/PlaybackFake.h"

#include <QAudioDevice>
#include <QElapsedTimer>
#include <QFile>
#include <QMediaDevices>
#include <QProcess>
#include <QSignalSpy>
#include <QThreadPool>
#include <QtEndian>
#include <QtQml/qqmlextensionplugin.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

Q_IMPORT_QML_PLUGIN(Norvane_ThemePlugin)
Q_IMPORT_QML_PLUGIN(Norvane_NotesPlugin)

namespace {

// A 16-bit PCM WAV file of interleaved samples between -1 and 1.
void writeWav(const QString &path, const std::vector<float> &samples, int channels = 1, int rate = 8000)
{
    QByteArray data;
    for (const float s : samples) {
        const auto v = qint16(std::lround(std::clamp(s, -1.0f, 1.0f) * 32767));
        char bytes[2];
        qToLittleEndian(v, bytes);
        data.append(bytes, 2);
    }
    QByteArray out;
    auto u32 = [&](quint32 v) {
        char b[4];
        qToLittleEndian(v, b);
        out.append(b, 4);
    };
    auto u16 = [&](quint16 v) {
        char b[2];
        qToLittleEndian(v, b);
        out.append(b, 2);
    };
    out.append("RIFF");
    u32(quint32(36 + data.size()));
    out.append("WAVEfmt ");
    u32(16);
    u16(1);
    u16(quint16(channels));
    u32(quint32(rate));
    u32(quint32(rate * channels * 2));
    u16(quint16(channels * 2));
    u16(16);
    out.append("data");
    u32(quint32(data.size()));
    out.append(data);
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(out);
}

std::vector<float> silence(int frames)
{
    return std::vector<float>(std::size_t(frames), 0.0f);
}

class AudioPlayerTest : public NorvaneTest
{
protected:
    void SetUp() override
    {
        NorvaneTest::SetUp();
        audio = tempPath(QStringLiteral("audio.wav"));
        writeWav(audio, silence(8000));
        auto backend = std::make_unique<PlaybackFake>();
        fake = backend.get();
        player = std::make_unique<AudioPlayerController>(std::move(backend), &timers, &jump);
        player->setMeetingID(QStringLiteral("m1"));
    }
    void TearDown() override
    {
        player.reset();
        QThreadPool::globalInstance()->waitForDone();
        NorvaneTest::TearDown();
    }

    void loadReady(double duration = 12)
    {
        ASSERT_TRUE(player->load(audio));
        fake->loadedAs(duration);
        ASSERT_TRUE(player->ready());
    }

    ManualClock clock;
    ManualTimers timers{clock};
    AudioJump jump;
    QString audio;
    PlaybackFake *fake = nullptr;
    std::unique_ptr<AudioPlayerController> player;
};

} // namespace

TEST(AudioPlayerTimeLabelTest, RoundsToWholeSecondsAndShowsHoursFromOneHourOn)
{
    const std::vector<std::pair<double, const char *>> cases
        = {{0, "0:00"}, {59.5, "1:00"}, {3599.4, "59:59"}, {3599.5, "1:00:00"}, {3725, "1:02:05"}, {36000, "10:00:00"}};
    for (const auto &[seconds, label] : cases)
        EXPECT_EQ(AudioPlayerController::timeLabel(seconds), QString::fromLatin1(label)) << seconds;
}

TEST_F(AudioPlayerTest, WaveformTakesChannelZeroPeaksPerWindow)
{
    const QString path = tempPath(QStringLiteral("w.wav"));
    struct Case {
        const char *name;
        std::vector<float> samples;
        int channels;
        std::function<void(const QList<qreal> &)> check;
    };
    std::vector<float> oneLoud = silence(1000);
    oneLoud[500] = 0.8f; // window of 6 frames: bar 83
    std::vector<float> remainder = silence(1000);
    remainder[5] = 0.25f;
    remainder[995] = 1.0f; // past 160 × 6 frames: ignored
    std::vector<float> stereo(2000, 0.0f);
    for (int i = 0; i < 1000; ++i)
        stereo[std::size_t(2 * i + 1)] = 0.9f; // loud on channel 1 only
    stereo[2 * 10] = 0.1f;
    std::vector<float> ramp(100);
    for (int i = 0; i < 100; ++i)
        ramp[std::size_t(i)] = float(i + 1) / 100.0f;

    const std::vector<Case> cases = {
        {"100 frames give one bar per frame",
            ramp,
            1,
            [](const QList<qreal> &w) {
                ASSERT_EQ(w.size(), 100);
                EXPECT_NEAR(w.last(), 1.0, 1e-6);
                EXPECT_NEAR(w.at(24), std::sqrt(0.25), 1e-3);
            }},
        {"a silent file gives 160 zeros",
            silence(1000),
            1,
            [](const QList<qreal> &w) {
                ASSERT_EQ(w.size(), 160);
                EXPECT_TRUE(std::all_of(w.cbegin(), w.cend(), [](qreal v) { return v == 0; }));
            }},
        {"one loud sample",
            oneLoud,
            1,
            [](const QList<qreal> &w) {
                ASSERT_EQ(w.size(), 160);
                EXPECT_EQ(w.at(83), 1.0);
                EXPECT_EQ(std::count(w.cbegin(), w.cend(), 0.0), 159);
            }},
        {"frames past the last window are ignored",
            remainder,
            1,
            [](const QList<qreal> &w) {
                ASSERT_EQ(w.size(), 160);
                EXPECT_EQ(w.at(0), 1.0);
            }},
        {"channel 0 of a stereo file",
            stereo,
            2,
            [](const QList<qreal> &w) {
                ASSERT_EQ(w.size(), 160);
                EXPECT_EQ(w.at(1), 1.0);
                EXPECT_EQ(w.at(0), 0.0);
            }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        writeWav(path, c.samples, c.channels);
        c.check(AudioPlayerController::computeWaveform(path, 160));
    }
    EXPECT_TRUE(AudioPlayerController::computeWaveform(path, 0).isEmpty());
    EXPECT_TRUE(AudioPlayerController::computeWaveform(tempPath(QStringLiteral("none.wav")), 160).isEmpty());
    writeFile(tempPath(QStringLiteral("junk.wav")), QByteArray(4000, 'x'));
    EXPECT_TRUE(AudioPlayerController::computeWaveform(tempPath(QStringLiteral("junk.wav")), 160).isEmpty());
}

TEST_F(AudioPlayerTest, LoadsSeeksWithinTheFileAndEndsAtItsEnd)
{
    EXPECT_FALSE(player->load(tempPath(QStringLiteral("missing.wav"))));
    EXPECT_FALSE(player->ready());
    EXPECT_TRUE(fake->opened.isEmpty());

    ASSERT_TRUE(player->load(audio));
    EXPECT_FALSE(player->ready()); // until the player opened it
    player->playFrom(3, 0); // nothing to play yet
    EXPECT_EQ(fake->plays, 0);
    fake->loadedAs(12);
    EXPECT_TRUE(player->ready());
    EXPECT_EQ(player->duration(), 12);
    EXPECT_TRUE(waitUntil([&] { return player->waveform().size() == 160; }));

    player->seek(22, 0);
    EXPECT_EQ(player->currentTime(), 12);
    EXPECT_EQ(fake->at, 12);
    EXPECT_FALSE(player->isPlaying());
    player->playFrom(0.2, 0.3);
    EXPECT_EQ(player->currentTime(), 0);
    EXPECT_TRUE(player->isPlaying());
    EXPECT_EQ(fake->plays, 1);
    EXPECT_EQ(timers.pending(), 1);

    // While playing: the position moves, playback goes on, still one timer.
    player->playFrom(5, 0.3);
    EXPECT_DOUBLE_EQ(player->currentTime(), 4.7);
    EXPECT_TRUE(player->isPlaying());
    EXPECT_EQ(fake->plays, 2);
    EXPECT_EQ(timers.pending(), 1);
    fake->at = 6;
    timers.advance(std::chrono::milliseconds(150));
    EXPECT_EQ(player->currentTime(), 6);

    player->pause();
    EXPECT_FALSE(player->isPlaying());
    EXPECT_EQ(timers.pending(), 0);
    EXPECT_EQ(player->currentTime(), 6);

    player->togglePlay();
    EXPECT_TRUE(player->isPlaying());
    fake->end();
    EXPECT_FALSE(player->isPlaying());
    EXPECT_EQ(player->currentTime(), 12);
    EXPECT_EQ(timers.pending(), 0);

    player->seekFraction(1.5);
    EXPECT_EQ(player->currentTime(), 12);
    player->seekFraction(-1);
    EXPECT_EQ(player->currentTime(), 0);

    player->stop();
    EXPECT_FALSE(player->ready());
    EXPECT_EQ(fake->closes, 1);
    EXPECT_EQ(player->duration(), 12);
    player->togglePlay();
    EXPECT_FALSE(player->isPlaying());

    // A failed open: nothing loaded.
    ASSERT_TRUE(player->load(audio));
    fake->fail();
    EXPECT_FALSE(player->ready());
    EXPECT_EQ(player->duration(), 0);
    EXPECT_TRUE(player->waveform().isEmpty());
}

TEST_F(AudioPlayerTest, AWaveformOfAnEarlierLoadNeverReplacesTheCurrentOne)
{
    writeWav(audio, std::vector<float>(80000, 0.5f));
    loadReady();
    // Loading another file while the first waveform is still being computed.
    EXPECT_FALSE(player->load(tempPath(QStringLiteral("missing.wav"))));
    QThreadPool::globalInstance()->waitForDone();
    QCoreApplication::processEvents();
    EXPECT_TRUE(player->waveform().isEmpty());

    loadReady();
    player->stop();
    QThreadPool::globalInstance()->waitForDone();
    QCoreApplication::processEvents();
    EXPECT_TRUE(player->waveform().isEmpty());
}

TEST_F(AudioPlayerTest, ServesItsMeetingsRequestsOnceReadyAndStopsRetryingWhenStopped)
{
    ASSERT_TRUE(player->load(audio));
    jump.post(QStringLiteral("m1"), 65);
    EXPECT_TRUE(player->retryPending());
    timers.advance(std::chrono::milliseconds(450));
    EXPECT_TRUE(player->retryPending());
    EXPECT_TRUE(jump.request().has_value());

    fake->loadedAs(120);
    timers.advance(std::chrono::milliseconds(150));
    EXPECT_FALSE(jump.request().has_value());
    EXPECT_TRUE(player->isPlaying());
    EXPECT_DOUBLE_EQ(player->currentTime(), 64.7);

    // Another meeting's request stays for its own player.
    jump.post(QStringLiteral("m2"), 10);
    EXPECT_TRUE(jump.request().has_value());
    EXPECT_FALSE(player->retryPending());

    // The same second asked twice is served twice.
    jump.post(QStringLiteral("m1"), 30);
    EXPECT_DOUBLE_EQ(player->currentTime(), 29.7);
    player->seek(0);
    jump.post(QStringLiteral("m1"), 30);
    EXPECT_DOUBLE_EQ(player->currentTime(), 29.7);
    EXPECT_EQ(jump.counter(), 4);

    // Once the view stops the player, a pending request waits for the next load, unretried.
    player->stop();
    jump.post(QStringLiteral("m1"), 5);
    EXPECT_FALSE(player->retryPending());
    ASSERT_TRUE(player->load(audio));
    player->serveJump();
    EXPECT_TRUE(player->retryPending());
    player->stop();
    EXPECT_FALSE(player->retryPending());
    EXPECT_EQ(timers.pending(), 0);

    // Dropping the player ends its retry as well.
    ASSERT_TRUE(player->load(audio));
    player->serveJump();
    EXPECT_EQ(timers.pending(), 1);
    player.reset();
    EXPECT_EQ(timers.pending(), 0);
    EXPECT_TRUE(jump.request().has_value());
}

// The note module's views; any warning fails the test.
class PlayerBarQmlTest : public QmlTest<>
{
protected:
    PlayerBarQmlTest()
    {
        importModule("Norvane.Notes");
        failOnWarnings();
    }

    // The bar over a player whose backend the test drives, and a second of silence to load.
    void showBar()
    {
        audio = tempPath(QStringLiteral("bar.wav"));
        writeWav(audio, silence(8000));
        auto backend = std::make_unique<PlaybackFake>();
        fake = backend.get();
        player = std::make_unique<AudioPlayerController>(std::move(backend), nullptr, &jump);
        view = show("PlayerBar { width: 600 }",
            QSize(600, 80),
            {{QStringLiteral("player"), QVariant::fromValue(player.get())}});
        ASSERT_TRUE(view->rootObject());
    }

    QString audio;
    AudioJump jump;
    PlaybackFake *fake = nullptr;
    std::unique_ptr<AudioPlayerController> player;
    View view;
};

TEST_F(PlayerBarQmlTest, ControlsFollowReadinessAndTheScrubberSeeks)
{
    showBar();
    ASSERT_FALSE(HasFatalFailure());
    QQuickItem *play = child(*view, "playButton");
    QQuickItem *scrubber = child(*view, "scrubber");
    ASSERT_TRUE(play && scrubber);
    EXPECT_FALSE(play->isEnabled());
    EXPECT_FALSE(scrubber->isEnabled());
    EXPECT_EQ(child(*view, "totalLabel")->property("text").toString(), QStringLiteral("0:00"));

    ASSERT_TRUE(player->load(audio));
    fake->loadedAs(125);
    EXPECT_TRUE(play->isEnabled());
    EXPECT_EQ(child(*view, "totalLabel")->property("text").toString(), QStringLiteral("2:05"));
    QMetaObject::invokeMethod(play, "clicked");
    EXPECT_TRUE(player->isPlaying());

    const QPointF middle = scrubber->mapToScene(QPointF(scrubber->width() / 2, scrubber->height() / 2));
    click(view.get(), middle);
    EXPECT_NEAR(player->currentTime(), 62.5, 1.0);
    EXPECT_EQ(child(*view, "elapsedLabel")->property("text").toString(),
        AudioPlayerController::timeLabel(player->currentTime()));
    player->stop();
}

// With nowhere to play to, a press of play leaves the player stopped and says why in the
// scrubber's place; the next press that finds an output plays.
TEST_F(PlayerBarQmlTest, WithNoAudioOutputThePlayStaysOffAndTheBarSaysWhy)
{
    showBar();
    ASSERT_FALSE(HasFatalFailure());
    QQuickItem *play = child(*view, "playButton");
    QQuickItem *scrubber = child(*view, "scrubber");
    QQuickItem *why = child(*view, "noOutputLabel");
    ASSERT_TRUE(play && scrubber && why);
    ASSERT_TRUE(player->load(audio));
    fake->loadedAs(10);
    EXPECT_FALSE(why->isVisible());

    // No output, then one again: the bar follows each press.
    for (const bool output : {false, true}) {
        SCOPED_TRACE(output ? "an output" : "no output");
        fake->output = output;
        QMetaObject::invokeMethod(play, "clicked");
        EXPECT_EQ(player->isPlaying(), output);
        EXPECT_EQ(player->noOutput(), !output);
        EXPECT_EQ(why->isVisible(), !output);
        EXPECT_EQ(scrubber->isVisible(), output);
    }
    EXPECT_TRUE(why->property("text").toString().contains(QStringLiteral("PipeWire")));
    // A jump from the transcript meets the same refusal.
    player->pause();
    fake->output = false;
    player->playFrom(4, 0);
    EXPECT_FALSE(player->isPlaying());
    EXPECT_TRUE(player->noOutput());
    EXPECT_EQ(fake->plays, 3);
    player->stop();
}

// The real player in a process that reaches no sound server: Qt's FFmpeg renderer would write
// to a sink that never opened and bring the process down; the play is refused instead. The test
// runs itself again as that process.
TEST_F(AudioPlayerTest, WithoutASoundServerAPlayIsRefusedAndNothingCrashes)
{
    if (qEnvironmentVariableIsSet("NORVANE_TEST_NO_SOUND_SERVER")) {
        if (!QMediaDevices::audioOutputs().isEmpty())
            GTEST_SKIP() << "an audio output is listed without a sound server";
        AudioPlayerController real(std::make_unique<PlaybackQtMultimedia>(), nullptr, nullptr);
        ASSERT_TRUE(real.load(audio));
        if (!waitUntil([&] { return real.ready(); }))
            GTEST_SKIP() << "no media backend loads a WAV file on this machine";
        real.play();
        EXPECT_FALSE(real.isPlaying());
        EXPECT_TRUE(real.noOutput());
        real.playFrom(0.5, 0);
        EXPECT_FALSE(real.isPlaying());
        // Long enough for a renderer thread, had one started, to write.
        QElapsedTimer waited;
        waited.start();
        while (waited.elapsed() < 500)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        real.stop();
        return;
    }
    QProcess child;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("NORVANE_TEST_NO_SOUND_SERVER"), QStringLiteral("1"));
    environment.insert(QStringLiteral("PULSE_SERVER"), QStringLiteral("unix:") + tempPath(QStringLiteral("no-server")));
    // What the FFmpeg plugin keeps at exit is not this test's question; a crash still aborts.
    environment.insert(QStringLiteral("ASAN_OPTIONS"), QStringLiteral("detect_leaks=0:abort_on_error=1"));
    child.setProcessEnvironment(environment);
    child.setProcessChannelMode(QProcess::MergedChannels);
    child.start(QCoreApplication::applicationFilePath(),
        {QStringLiteral("--gtest_filter=AudioPlayerTest.WithoutASoundServerAPlayIsRefusedAndNothingCrashes")});
    ASSERT_TRUE(child.waitForFinished(120'000));
    const QString output = QString::fromLocal8Bit(child.readAll());
    // What the child lacked, this test lacks too.
    if (child.exitStatus() == QProcess::NormalExit && child.exitCode() == 0
        && output.contains(QStringLiteral("[  SKIPPED ] 1 test")))
        GTEST_SKIP() << output.toStdString();
    EXPECT_EQ(child.exitStatus(), QProcess::NormalExit) << output.toStdString();
    EXPECT_EQ(child.exitCode(), 0) << output.toStdString();
    EXPECT_TRUE(output.contains(QStringLiteral("[  PASSED  ] 1 test"))) << output.toStdString();
}

// The real player: Qt Multimedia's FFmpeg backend on the test's PulseAudio server.
TEST_F(AudioPlayerTest, PlaysAShortWavToItsEndAndAgainFromTheStart)
{
    QString why;
    if (!PulseTestServer::address(&why))
        NORVANE_SKIP_WITHOUT(why.toStdString());
    const QString path = tempPath(QStringLiteral("tone.wav"));
    // Long enough that a loaded machine still sees a few position ticks before the end.
    std::vector<float> tone(96000);
    for (std::size_t i = 0; i < tone.size(); ++i)
        tone[i] = 0.3f * float(std::sin(2 * M_PI * 440 * double(i) / 48000));
    writeWav(path, tone, 1, 48000);

    // A sink of its own, so the tone never reaches another test's recording of the default one.
    PulseTestServer::Devices devices;
    ASSERT_TRUE(devices.ok());
    auto backend = std::make_unique<PlaybackQtMultimedia>();
    QAudioDevice sink;
    ASSERT_TRUE(waitUntil([&] {
        for (const QAudioDevice &device : QMediaDevices::audioOutputs()) {
            if (device.id() == devices.sink.toUtf8())
                sink = device;
        }
        return !sink.isNull();
    })) << "the test's sink is not listed";
    backend->output().setDevice(sink);
    AudioPlayerController real(std::move(backend), nullptr, nullptr);
    ASSERT_TRUE(real.load(path));
    if (!waitUntil([&] { return real.ready(); }))
        GTEST_SKIP() << "no media backend loads a WAV file on this machine";
    EXPECT_NEAR(real.duration(), 2.0, 0.05);
    EXPECT_TRUE(waitUntil([&] { return real.waveform().size() == 160; }));

    real.play();
    EXPECT_TRUE(real.isPlaying());
    EXPECT_TRUE(waitUntil([&] { return !real.isPlaying(); }));
    EXPECT_EQ(real.currentTime(), real.duration());

    // Every published position, since polling could miss the one tick that moved back.
    QList<double> published;
    QObject::connect(&real, &AudioPlayerController::currentTimeChanged, &real, [&] {
        published.append(real.currentTime());
    });
    QElapsedTimer played;
    played.start();
    real.play();
    EXPECT_TRUE(waitUntil([&] { return !real.isPlaying(); }));
    // Two seconds of sound take at least one to play, however busy the machine.
    EXPECT_GE(played.elapsed(), 1000);
    ASSERT_FALSE(published.isEmpty());
    EXPECT_LT(*std::min_element(published.cbegin(), published.cend()), real.duration() / 2);

    // From the end, a moment in the middle plays from there.
    published.clear();
    played.restart();
    real.playFrom(1.0, 0);
    EXPECT_TRUE(waitUntil([&] { return !real.isPlaying(); }));
    EXPECT_GE(played.elapsed(), 500);
    ASSERT_FALSE(published.isEmpty());
    EXPECT_EQ(published.first(), 1.0);
    EXPECT_GE(*std::min_element(published.cbegin(), published.cend()), 0.95);
    EXPECT_EQ(real.currentTime(), real.duration());

    // The file gone after it ended: a play ends at once instead of showing a bar that never moves.
    ASSERT_TRUE(QFile::remove(path));
    real.play();
    EXPECT_TRUE(waitUntil([&] { return !real.isPlaying(); }));
    EXPECT_EQ(real.currentTime(), real.duration());
    real.stop();
    EXPECT_FALSE(real.ready());
}
