#include "platform/audio/CapturePulse.h"

#include "Core/audio/AudioRecorder.h"
#include "Core/audio/WavWriter.h"
#include "Core/base/Log.h"
#include "Core/files/Storage.h"
#include "tests/audio/AudioTestKit.h"
#include "tests/audio/PulseTestServer.h"
#include "tests/support/TestEnv.h"
#include "tests/support/TestNeeds.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QRegularExpression>
#include <QThread>
#include <algorithm>

#include <cmath>

#include <mutex>

using namespace AudioTestKit;
using Trouble = AudioRecorder::Trouble;

class CapturePulseTest : public NorvaneTest
{
protected:
    void SetUp() override
    {
        NorvaneTest::SetUp();
        QString why;
        server = PulseTestServer::address(&why);
        if (!server) {
            // CI starts a server; a skip there would pass for a green run.
            NORVANE_SKIP_WITHOUT(why.toStdString());
        }
        devices = std::make_unique<PulseTestServer::Devices>();
        ASSERT_TRUE(devices->ok()) << "could not load the test's own null sinks";
    }
    void TearDown() override
    {
        recorder.reset();
        devices.reset();
        Log::setSinkForTests({});
        NorvaneTest::TearDown();
    }

    CapturePulse::Options ownDevices() const
    {
        CapturePulse::Options o;
        o.server = *server;
        o.systemSource = devices->monitor;
        o.micSource = devices->micSource;
        return o;
    }

    void makeRecorder(const CapturePulse::Options &options)
    {
        recorder = std::make_unique<AudioRecorder>(std::make_unique<CapturePulse>(options));
        recorder->setOnTrouble([this](const QString &message, Trouble trouble) {
            std::lock_guard lock(mutex);
            troubles.emplace_back(message, trouble);
        });
    }

    // A tone file for paplay: 48 kHz stereo 16-bit, one frequency after another.
    QString toneFile(const QString &name, const std::vector<std::pair<double, double>> &parts)
    {
        const QString path = tempPath(name);
        const PcmFormat format = PcmFormat::int16(48000, 2);
        WavWriter writer;
        EXPECT_TRUE(writer.open(path, format));
        qint64 at = 0;
        for (const auto &[frequency, seconds] : parts) {
            const auto frames = qint64(seconds * 48000);
            EXPECT_TRUE(writer.write(tone(format, frequency, 0.5, frames, at)));
            at += frames;
        }
        EXPECT_TRUE(writer.close());
        return path;
    }

    static void finish(QProcess &player)
    {
        ASSERT_TRUE(player.waitForFinished(20000));
        EXPECT_EQ(player.exitCode(), 0) << "paplay failed";
    }

    // Lets the last audio through the server's buffers before stopping.
    static void pauseFor(int ms) { QThread::msleep(ulong(ms)); }

    std::vector<std::pair<QString, Trouble>> troublesSeen()
    {
        std::lock_guard lock(mutex);
        return troubles;
    }

    // 0.1-second windows of a 16 kHz track in which `frequency` is the strongest of `among`.
    static int windowsWhere(const std::vector<float> &samples, double frequency, const std::vector<double> &among)
    {
        int count = 0;
        for (std::size_t at = 0; at + 1600 <= samples.size(); at += 1600) {
            const double mine = toneAmplitude(samples.data() + at, 1600, 16000, frequency);
            bool strongest = mine > 0.1;
            for (const double other : among) {
                strongest = strongest
                    && (other == frequency || mine > toneAmplitude(samples.data() + at, 1600, 16000, other));
            }
            count += strongest ? 1 : 0;
        }
        return count;
    }

    std::optional<QString> server;
    std::unique_ptr<PulseTestServer::Devices> devices;
    std::unique_ptr<AudioRecorder> recorder;
    std::mutex mutex;
    std::vector<std::pair<QString, Trouble>> troubles;
};

// The rate and channel count a source reports, as in "float32le 2ch 48000Hz".
static std::optional<std::pair<int, int>> sourceSpec(const QString &name)
{
    const auto list
        = PulseTestServer::pactl({QStringLiteral("list"), QStringLiteral("short"), QStringLiteral("sources")});
    if (!list) {
        return std::nullopt;
    }
    static const QRegularExpression spec(QStringLiteral("(\\d+)ch (\\d+)Hz"));
    for (const QString &line : list->split(u'\n')) {
        const QStringList fields = line.split(u'\t');
        if (fields.size() > 3 && fields[1] == name) {
            const QRegularExpressionMatch match = spec.match(fields[3]);
            if (match.hasMatch()) {
                return std::pair{match.captured(2).toInt(), match.captured(1).toInt()};
            }
        }
    }
    return std::nullopt;
}

TEST_F(CapturePulseTest, RecordsTheDefaultMonitorAndSourceIntoTheirOwnTracks)
{
    // This test alone relies on the defaults, pointed at its own devices.
    ASSERT_TRUE(PulseTestServer::pactl({QStringLiteral("set-default-sink"), devices->sink}));
    ASSERT_TRUE(PulseTestServer::pactl({QStringLiteral("set-default-source"), devices->micSource}));
    CapturePulse::Options defaults;
    defaults.server = *server;
    makeRecorder(defaults);
    const QString folder = tempPath(QStringLiteral("meeting"));
    recorder->setTargetDir(folder);

    const QString other = toneFile(QStringLiteral("other.wav"), {{440, 1.5}});
    const QString me = toneFile(QStringLiteral("me.wav"), {{1000, 1.5}});
    QElapsedTimer timer;
    timer.start();
    ASSERT_TRUE(recorder->start(false));
    auto p1 = PulseTestServer::play(devices->sink, other);
    auto p2 = PulseTestServer::play(devices->micSink, me);
    ASSERT_TRUE(waitUntil([&] { return recorder->audioLevel() > 0.3f; })) << "no level from the live tracks";
    finish(*p1);
    finish(*p2);
    pauseFor(400);
    const auto mixed = recorder->stop();
    const double elapsed = double(timer.elapsed()) / 1000.0;
    ASSERT_EQ(mixed, folder + QStringLiteral("/mixed_16k.wav"));
    EXPECT_TRUE(troublesSeen().empty());

    const auto systemInfo = readWavInfo(folder + QStringLiteral("/system.wav"));
    const auto micInfo = readWavInfo(folder + QStringLiteral("/mic.wav"));
    ASSERT_TRUE(systemInfo && micInfo);
    EXPECT_EQ(systemInfo->sampleRate, 48000);
    EXPECT_EQ(systemInfo->channels, 2);
    EXPECT_EQ(systemInfo->formatTag, 3);
    // The microphone keeps the format its source reports: the remapped source's 44.1 kHz mono on
    // PulseAudio; PipeWire gives its remapped sources the graph's 48 kHz stereo.
    const auto micSpec = sourceSpec(devices->micSource);
    ASSERT_TRUE(micSpec);
    EXPECT_EQ(micInfo->sampleRate, micSpec->first) << "the microphone keeps its own format";
    EXPECT_EQ(micInfo->channels, micSpec->second);
    EXPECT_NEAR(recorder->systemSeconds(), elapsed, 0.6);
    EXPECT_NEAR(recorder->micSeconds(), elapsed, 0.6);
    EXPECT_NEAR(double(systemInfo->dataBytes) / (48000 * 8), recorder->systemSeconds(), 0.01);

    const auto system = readMono16k(folder + QStringLiteral("/system.wav"));
    const auto mic = readMono16k(folder + QStringLiteral("/mic.wav"));
    const auto all = readMono16k(*mixed);
    EXPECT_GE(windowsWhere(system, 440, {440, 1000}), 12);
    EXPECT_EQ(windowsWhere(system, 1000, {440, 1000}), 0);
    EXPECT_GE(windowsWhere(mic, 1000, {440, 1000}), 12);
    EXPECT_EQ(windowsWhere(mic, 440, {440, 1000}), 0);
    EXPECT_NEAR(double(all.size()) / 16000, std::max(recorder->systemSeconds(), recorder->micSeconds()), 0.05);
    EXPECT_GT(toneAmplitude(all, 16000, 440), 0.05);
    EXPECT_GT(toneAmplitude(all, 16000, 1000), 0.05);
}

// The index of the source our system stream records from, as the server reports it.
static std::optional<int> systemStreamSource()
{
    const auto list = PulseTestServer::pactl({QStringLiteral("list"), QStringLiteral("source-outputs")});
    if (!list) {
        return std::nullopt;
    }
    for (const QString &block : list->split(QStringLiteral("Source Output #"))) {
        if (!block.contains(QStringLiteral("media.name = \"Audio di sistema\""))) {
            continue;
        }
        static const QRegularExpression source(QStringLiteral("\n\\s*Source: (\\d+)"));
        const QRegularExpressionMatch match = source.match(block);
        if (match.hasMatch()) {
            return match.captured(1).toInt();
        }
    }
    return std::nullopt;
}

TEST_F(CapturePulseTest, TheSystemTrackFollowsTheDefaultOutputWhenItChanges)
{
    // This test relies on the defaults too: its own sink until a second one becomes the default
    // while the recording runs.
    PulseTestServer::Devices second;
    ASSERT_TRUE(second.ok()) << "could not load the second output";
    ASSERT_TRUE(PulseTestServer::pactl({QStringLiteral("set-default-sink"), devices->sink}));
    ASSERT_TRUE(PulseTestServer::pactl({QStringLiteral("set-default-source"), devices->micSource}));
    const std::optional<int> firstMonitor = devices->sourceIndex(devices->monitor);
    const std::optional<int> secondMonitor = second.sourceIndex(second.monitor);
    ASSERT_TRUE(firstMonitor && secondMonitor);
    CapturePulse::Options defaults;
    defaults.server = *server;
    makeRecorder(defaults);
    const QString folder = tempPath(QStringLiteral("meeting"));
    recorder->setTargetDir(folder);
    const QString before = toneFile(QStringLiteral("before.wav"), {{440, 1.5}});
    const QString after = toneFile(QStringLiteral("after.wav"), {{660, 1.5}});

    ASSERT_TRUE(recorder->start(false));
    EXPECT_EQ(systemStreamSource(), firstMonitor) << "the system track records the default sink's monitor";
    auto first = PulseTestServer::play(devices->sink, before);
    ASSERT_TRUE(waitUntil([&] { return recorder->audioLevel() > 0.3f; })) << "no level from the first output";
    finish(*first);

    ASSERT_TRUE(PulseTestServer::pactl({QStringLiteral("set-default-sink"), second.sink}));
    ASSERT_TRUE(waitUntil([&] { return systemStreamSource() == secondMonitor; }))
        << "the system track stayed on the old output's monitor";
    auto next = PulseTestServer::play(second.sink, after);
    finish(*next);
    pauseFor(400);
    ASSERT_TRUE(recorder->stop());
    EXPECT_TRUE(troublesSeen().empty());

    const auto system = readMono16k(folder + QStringLiteral("/system.wav"));
    EXPECT_GE(windowsWhere(system, 440, {440, 660}), 10);
    EXPECT_GE(windowsWhere(system, 660, {440, 660}), 10) << "what the new output played is missing";
    const auto mic = readMono16k(folder + QStringLiteral("/mic.wav"));
    EXPECT_EQ(windowsWhere(mic, 440, {440, 660}), 0);
    EXPECT_EQ(windowsWhere(mic, 660, {440, 660}), 0);
}

TEST_F(CapturePulseTest, PausedSpanIsMissingFromTheFile)
{
    makeRecorder(ownDevices());
    recorder->setTargetDir(tempPath(QStringLiteral("meeting")));
    // The pause begins a second before the 660 Hz part and ends most of a second after it,
    // so a busy machine's late wake-ups stay inside the margins.
    const QString sequence = toneFile(QStringLiteral("seq.wav"), {{440, 2.0}, {660, 3.0}, {880, 2.0}});
    ASSERT_TRUE(recorder->start(false));
    auto player = PulseTestServer::play(devices->sink, sequence);
    // Time from the moment the tone is heard, not from the player's start.
    ASSERT_TRUE(waitUntil([&] { return recorder->audioLevel() > 0.3f; }));
    QElapsedTimer sinceSound;
    sinceSound.start();
    pauseFor(1000);
    recorder->setPaused(true);
    const double secondsAtPause = recorder->systemSeconds();
    pauseFor(500);
    EXPECT_EQ(recorder->audioLevel(), 0.0f);
    EXPECT_NEAR(recorder->systemSeconds(), secondsAtPause, 0.06) << "nothing is counted while paused";
    while (sinceSound.elapsed() < 5800) {
        pauseFor(10);
    }
    recorder->setPaused(false);
    finish(*player);
    pauseFor(300);
    ASSERT_TRUE(recorder->stop());

    const auto system = readMono16k(*recorder->sessionDir() + QStringLiteral("/system.wav"));
    const std::vector<double> tones = {440, 660, 880};
    EXPECT_GE(windowsWhere(system, 440, tones), 8);
    EXPECT_GE(windowsWhere(system, 880, tones), 8);
    EXPECT_LE(windowsWhere(system, 660, tones), 1) << "the paused span is missing";
    EXPECT_NEAR(double(system.size()) / 16000, recorder->systemSeconds(), 0.02);
}

TEST_F(CapturePulseTest, MicrophoneOnlySessionRecordsTheMicrophoneAlone)
{
    makeRecorder(ownDevices());
    const QString me = toneFile(QStringLiteral("me.wav"), {{1000, 1.0}});
    ASSERT_TRUE(recorder->start(true));
    auto player = PulseTestServer::play(devices->micSink, me);
    finish(*player);
    pauseFor(300);
    const auto mixed = recorder->stop();
    ASSERT_TRUE(mixed);
    const QString folder = *recorder->sessionDir();
    EXPECT_TRUE(folder.startsWith(Storage::recordingsDirectory() + u'/')) << "its own folder in the storage root";
    EXPECT_FALSE(QFile::exists(folder + QStringLiteral("/system.wav")));
    EXPECT_EQ(recorder->systemSeconds(), 0.0);
    EXPECT_GE(windowsWhere(readMono16k(*mixed), 1000, {1000}), 8);
}

TEST_F(CapturePulseTest, KilledMicrophoneStreamLeavesTheSystemTrackRecording)
{
    makeRecorder(ownDevices());
    recorder->setTargetDir(tempPath(QStringLiteral("meeting")));
    ASSERT_TRUE(recorder->start(false));
    ASSERT_TRUE(waitUntil([&] { return recorder->micSeconds() > 0.3; }));

    const auto source = devices->sourceIndex(devices->micSource);
    ASSERT_TRUE(source);
    const auto outputs
        = PulseTestServer::pactl({QStringLiteral("list"), QStringLiteral("short"), QStringLiteral("source-outputs")});
    ASSERT_TRUE(outputs);
    QString ours;
    for (const QString &line : outputs->split(u'\n')) {
        const QStringList fields = line.split(u'\t');
        if (fields.size() > 1 && fields[1].toInt() == *source) {
            ours = fields[0];
        }
    }
    ASSERT_FALSE(ours.isEmpty());
    // PipeWire's pulse server can let a kill of a stream it is still linking pass unheeded:
    // the kill is repeated until the stream has left the server's list.
    const auto listed = [&] {
        const auto now = PulseTestServer::pactl(
            {QStringLiteral("list"), QStringLiteral("short"), QStringLiteral("source-outputs")});
        const QStringList lines = now ? now->split(u'\n') : QStringList();
        return std::ranges::any_of(lines, [&](const QString &line) { return line.section(u'\t', 0, 0) == ours; });
    };
    ASSERT_TRUE(waitUntil([&] {
        if (listed())
            (void)PulseTestServer::killSourceOutput(ours.toInt());
        return !listed();
    }));

    ASSERT_TRUE(waitUntil([&] { return !troublesSeen().empty(); }));
    EXPECT_EQ(troublesSeen().front().second, Trouble::warning);
    EXPECT_TRUE(troublesSeen().front().first.startsWith(QStringLiteral("Il microfono non viene più registrato")));
    const double micAtLoss = recorder->micSeconds();
    const double systemAtLoss = recorder->systemSeconds();
    pauseFor(600);
    EXPECT_EQ(recorder->micSeconds(), micAtLoss);
    EXPECT_GT(recorder->systemSeconds(), systemAtLoss + 0.3);
    EXPECT_TRUE(recorder->stop());
    EXPECT_EQ(troublesSeen().size(), 1u);
}

TEST_F(CapturePulseTest, WithoutAMicrophoneTheSystemAudioIsRecordedAlone)
{
    std::vector<QString> lines;
    std::mutex linesMutex;
    Log::setSinkForTests([&](Log::Area area, const QString &text) {
        std::lock_guard lock(linesMutex);
        if (area == Log::Area::rec) {
            lines.push_back(text);
        }
    });
    // With no input device the server makes a monitor the default source: taking it for the
    // microphone would record the system audio twice.
    struct Case {
        const char *name;
        QString source;
    };
    const Case cases[] = {
        {"no source", QStringLiteral("nv_no_such_source")},
        {"a monitor", devices->monitor},
    };
    const QString other = toneFile(QStringLiteral("other.wav"), {{440, 1.0}});
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        {
            std::lock_guard lock(linesMutex);
            lines.clear();
        }
        CapturePulse::Options options = ownDevices();
        options.micSource = c.source;
        makeRecorder(options);
        const QString folder = tempPath(QString::fromLatin1(c.name));
        recorder->setTargetDir(folder);
        ASSERT_TRUE(recorder->start(false));
        {
            std::lock_guard lock(linesMutex);
            ASSERT_EQ(lines.size(), 1u);
            EXPECT_TRUE(lines[0].endsWith(QStringLiteral(": si registra solo l'audio di sistema")))
                << lines[0].toStdString();
        }
        auto player = PulseTestServer::play(devices->sink, other);
        finish(*player);
        pauseFor(300);
        const auto mixed = recorder->stop();
        ASSERT_TRUE(mixed);
        EXPECT_TRUE(troublesSeen().empty());
        EXPECT_FALSE(QFile::exists(folder + QStringLiteral("/mic.wav")));
        EXPECT_EQ(recorder->micSeconds(), 0.0);
        EXPECT_GE(windowsWhere(readMono16k(*mixed), 440, {440}), 8);
    }
}

TEST_F(CapturePulseTest, StartFailuresLeaveNoFolderBehind)
{
    struct Case {
        const char *name;
        CapturePulse::Options options;
        bool micOnly;
        QString domain;
        int code;
    };
    CapturePulse::Options noMic = ownDevices();
    noMic.micSource = QStringLiteral("nv_no_such_source");
    CapturePulse::Options monitorMic = ownDevices();
    monitorMic.micSource = devices->monitor;
    CapturePulse::Options noServer = ownDevices();
    noServer.server = QStringLiteral("unix:") + tempPath(QStringLiteral("nothing/native"));
    const Case cases[] = {
        {"missing microphone", noMic, true, QStringLiteral("Norvane"), 1},
        {"a monitor for the microphone", monitorMic, true, QStringLiteral("Norvane"), 1},
        {"unreachable server", noServer, false, QStringLiteral("PulseAudio"), -1},
    };
    for (const Case &c : cases) {
        makeRecorder(c.options);
        const auto result = recorder->start(c.micOnly);
        ASSERT_FALSE(result) << c.name;
        EXPECT_EQ(result.error().domain, c.domain) << c.name;
        if (c.code >= 0) {
            EXPECT_EQ(result.error().code, c.code);
            EXPECT_EQ(result.error().localizedDescription, QStringLiteral("Microfono non disponibile."));
        }
        EXPECT_TRUE(QDir(Storage::recordingsDirectory()).isEmpty(QDir::AllEntries | QDir::NoDotAndDotDot)) << c.name;
        EXPECT_FALSE(recorder->stop());
    }
}

namespace {

// A 1 kHz tone in 100 ms slots, on or off in a sequence that does not repeat within a recording
// here: a stretch of a track tells where in the pattern it is, so the tracks can be held against
// the wall clock of the playback.
constexpr double patternSlot = 0.1;
constexpr double patternSeconds = 4.0;

bool patternOn(qint64 slot)
{
    quint32 x = 0x9e3779b9u * quint32(slot + 1);
    x ^= x >> 15;
    x *= 0x2c1b3c6du;
    x ^= x >> 12;
    return (x & 1u) != 0;
}

// 10 ms windows of a 16 kHz track: whether the tone sounds there.
std::vector<bool> envelope(const std::vector<float> &samples)
{
    std::vector<bool> out;
    for (std::size_t at = 0; at + 160 <= samples.size(); at += 160) {
        double energy = 0;
        for (std::size_t i = 0; i < 160; ++i)
            energy += double(samples[at + i]) * samples[at + i];
        out.push_back(std::sqrt(energy / 160) > 0.1);
    }
    return out;
}

// Where a stretch of a track sits in the pattern: the track's time minus the pattern's, and how
// many of its windows agree with the pattern there.
struct Placement {
    double trackAt = 0; // where the stretch begins in the track
    double lag = 0;
    double agreement = 0;
};

// Stretches of 1.2 s every 0.4 s that lie within the pattern as played (`expectedLag` after the
// track's start), each placed by the lag that fits it best within two seconds either way.
std::vector<Placement> placements(const std::vector<bool> &windows, double expectedLag)
{
    constexpr int stretch = 120;
    std::vector<Placement> out;
    for (int from = 0; from + stretch <= int(windows.size()); from += 40) {
        if ((from + stretch) * 0.01 - expectedLag > patternSeconds - 0.3)
            break;
        Placement best;
        best.trackAt = from * 0.01;
        best.agreement = -1;
        for (int lag = int(std::lround(expectedLag * 100)) - 200; lag <= int(std::lround(expectedLag * 100)) + 200;
             ++lag) {
            int agree = 0;
            for (int w = from; w < from + stretch; ++w) {
                const double at = (w - lag) * 0.01 + 0.005;
                const bool on = at >= 0 && at < patternSeconds && patternOn(qint64(at / patternSlot));
                agree += windows[std::size_t(w)] == on ? 1 : 0;
            }
            const double agreement = double(agree) / stretch;
            if (agreement > best.agreement) {
                best.agreement = agreement;
                best.lag = lag * 0.01;
            }
        }
        out.push_back(best);
    }
    return out;
}

} // namespace

// The players buffer as most do: one that keeps 20 ms ahead runs dry again and again on a busy
// machine (the server logs each "implicit underrun"), and what it plays then comes later, in the
// tracks as from the speakers.
class CaptureTimingTest : public CapturePulseTest
{
protected:
    QString patternWav()
    {
        const QString path = tempPath(QStringLiteral("pattern.wav"));
        const PcmFormat format = PcmFormat::int16(48000, 2);
        WavWriter writer;
        EXPECT_TRUE(writer.open(path, format));
        const auto frames = qint64(patternSlot * 48000);
        for (qint64 slot = 0; slot * patternSlot < patternSeconds - 1e-9; ++slot)
            EXPECT_TRUE(writer.write(tone(format, 1000, patternOn(slot) ? 0.5 : 0.0, frames, slot * frames)));
        EXPECT_TRUE(writer.close());
        return path;
    }

    // The tracks of `folder` against the wall clock: the pattern began `playedAfter` seconds after
    // the capture did, in both tracks. A late start (unless its players buffer as they like), lost
    // spans and drift between the tracks fail.
    static void expectOnTheWallClock(const QString &folder, double playedAfter, bool checkStart = true)
    {
        const auto system = placements(envelope(readMono16k(folder + QStringLiteral("/system.wav"))), playedAfter);
        const auto mic = placements(envelope(readMono16k(folder + QStringLiteral("/mic.wav"))), playedAfter);
        ASSERT_GE(system.size(), 3u) << "the system track is too short";
        ASSERT_GE(mic.size(), 3u) << "the microphone track is too short";
        const auto describe = [](const std::vector<Placement> &track) {
            std::string out;
            for (const Placement &p : track)
                out += QStringLiteral(" %1s:%2(%3)")
                           .arg(p.trackAt, 0, 'f', 1)
                           .arg(p.lag, 0, 'f', 2)
                           .arg(p.agreement, 0, 'f', 2)
                           .toStdString();
            return out;
        };
        SCOPED_TRACE("system" + describe(system) + "\nmic" + describe(mic));
        for (const auto *track : {&system, &mic}) {
            // What was played from the click on is there, at its time.
            if (checkStart) {
                EXPECT_NEAR(track->front().lag, playedAfter, 0.5) << "a late start";
            }
            for (std::size_t i = 0; i < track->size(); ++i) {
                EXPECT_GE((*track)[i].agreement, 0.85)
                    << "a stretch that is not the pattern at " << (*track)[i].trackAt;
                if (i > 0) {
                    EXPECT_NEAR((*track)[i].lag, (*track)[i - 1].lag, 0.3)
                        << "a lost span before " << (*track)[i].trackAt;
                }
            }
        }
        // Each player's own latency aside, the tracks keep together.
        for (std::size_t i = 0; i < std::min(system.size(), mic.size()); ++i)
            EXPECT_NEAR(system[i].lag - system.front().lag, mic[i].lag - mic.front().lag, 0.3)
                << "the tracks drift apart at " << system[i].trackAt;
    }

    static double seconds(const QElapsedTimer &clock) { return double(clock.nsecsElapsed()) / 1e9; }

    // A near-silent sound for a minute, as a call or a page leaves playing: far below the
    // pattern's level.
    QString quietWav()
    {
        const QString path = tempPath(QStringLiteral("quiet.wav"));
        if (!QFile::exists(path))
            writeToneWav(path, PcmFormat::int16(48000, 2), 60, 200, 0.003);
        return path;
    }

    // How many streams play into the sink, as the server lists them.
    static int streamsInto(const QString &sink)
    {
        const auto sinks
            = PulseTestServer::pactl({QStringLiteral("list"), QStringLiteral("short"), QStringLiteral("sinks")});
        const auto inputs
            = PulseTestServer::pactl({QStringLiteral("list"), QStringLiteral("short"), QStringLiteral("sink-inputs")});
        if (!sinks || !inputs)
            return 0;
        QString index;
        for (const QString &line : sinks->split(u'\n'))
            if (line.section(u'\t', 1, 1) == sink)
                index = line.section(u'\t', 0, 0);
        const QStringList lines = inputs->split(u'\n');
        return int(std::ranges::count_if(lines,
            [&](const QString &line) { return !index.isEmpty() && line.section(u'\t', 1, 1) == index; }));
    }
};

TEST_F(CaptureTimingTest, WhatPlaysFromTheClickOnIsInBothTracksAtItsTime)
{
    // The other party and the microphone begin a second after the click on outputs left as the
    // server leaves idle ones (rendering seconds ahead, as nobody asked for less, with nothing of
    // ours kept on them), or a call was already playing a little before it.
    for (const double playAt : {1.0, -0.8}) {
        SCOPED_TRACE(playAt);
        PulseTestServer::Devices idle(playAt < 0);
        ASSERT_TRUE(idle.ok());
        CapturePulse::Options options;
        options.server = *server;
        options.systemSource = idle.monitor;
        options.micSource = idle.micSource;
        options.primeOutputs = playAt < 0;
        makeRecorder(options);
        const QString folder = tempPath(QStringLiteral("meeting-%1").arg(playAt));
        recorder->setTargetDir(folder);
        const QString pattern = patternWav();

        // The stimulus is scheduled on the clock the tracks are measured against.
        QElapsedTimer clock;
        clock.start();
        std::unique_ptr<QProcess> other;
        std::unique_ptr<QProcess> me;
        double played = 0;
        const auto play = [&] {
            other = PulseTestServer::play(idle.sink, pattern);
            me = PulseTestServer::play(idle.micSink, pattern);
            ASSERT_TRUE(other->waitForStarted(10000) && me->waitForStarted(10000));
            played = seconds(clock);
        };
        if (playAt < 0) {
            play();
            ASSERT_TRUE(waitUntil([&] { return seconds(clock) > -playAt; }));
        }
        // The recording begins when the state says so: once the start returns.
        ASSERT_TRUE(recorder->start(false));
        const double started = seconds(clock);
        if (playAt > 0) {
            ASSERT_TRUE(waitUntil([&] { return seconds(clock) > started + playAt; }));
            play();
        }
        finish(*other);
        finish(*me);
        ASSERT_TRUE(waitUntil([&] { return recorder->systemSeconds() > played - started + patternSeconds + 0.3; }));
        ASSERT_TRUE(recorder->stop());
        EXPECT_TRUE(troublesSeen().empty());
        expectOnTheWallClock(folder, played - started);
    }
}

TEST_F(CaptureTimingTest, WhatPlaysFromTheClickOnIsInBothTracksWhenTheOutputsAlreadyPlayAQuietStream)
{
    // Both outputs have played a near-silent stream for a while, one that asked for no low
    // latency (the server may render it two seconds ahead), when the click comes; the other
    // party and the microphone speak from the click on, through players that buffer as most do.
    PulseTestServer::Devices busy(false);
    ASSERT_TRUE(busy.ok());
    CapturePulse::Options options;
    options.server = *server;
    options.systemSource = busy.monitor;
    options.micSource = busy.micSource;
    makeRecorder(options);
    const QString folder = tempPath(QStringLiteral("meeting"));
    recorder->setTargetDir(folder);
    const QString pattern = patternWav();
    auto quietOther = PulseTestServer::play(busy.sink, quietWav());
    auto quietMe = PulseTestServer::play(busy.micSink, quietWav());
    ASSERT_TRUE(waitUntil([&] { return streamsInto(busy.sink) == 1 && streamsInto(busy.micSink) == 1; }))
        << "the quiet streams did not start";
    QElapsedTimer clock;
    clock.start();
    ASSERT_TRUE(waitUntil([&] { return seconds(clock) > 2.5; }));

    // The speech has begun as the click comes.
    auto other = PulseTestServer::play(busy.sink, pattern);
    auto me = PulseTestServer::play(busy.micSink, pattern);
    ASSERT_TRUE(other->waitForStarted(10000) && me->waitForStarted(10000));
    const double played = seconds(clock);
    ASSERT_TRUE(waitUntil([&] { return streamsInto(busy.sink) == 2 && streamsInto(busy.micSink) == 2; }));
    const double clicked = seconds(clock);
    ASSERT_TRUE(recorder->start(false));
    finish(*other);
    finish(*me);
    ASSERT_TRUE(waitUntil([&] { return recorder->systemSeconds() > played - clicked + patternSeconds + 0.3; }));
    ASSERT_TRUE(recorder->stop());
    for (QProcess *player : {quietOther.get(), quietMe.get()}) {
        player->kill();
        player->waitForFinished();
    }
    EXPECT_TRUE(troublesSeen().empty());
    // Both tracks begin at the click, the pattern where it was played from there.
    expectOnTheWallClock(folder, played - clicked);
}

TEST_F(CaptureTimingTest, AChangeOfOutputMidStreamLosesNothingAndBothTracksKeepTheWallClock)
{
    PulseTestServer::Devices first(false);
    PulseTestServer::Devices second(false);
    ASSERT_TRUE(first.ok() && second.ok());
    ASSERT_TRUE(PulseTestServer::pactl({QStringLiteral("set-default-sink"), first.sink}));
    ASSERT_TRUE(PulseTestServer::pactl({QStringLiteral("set-default-source"), first.micSource}));
    const std::optional<int> secondMonitor = second.sourceIndex(second.monitor);
    ASSERT_TRUE(secondMonitor);
    CapturePulse::Options defaults;
    defaults.server = *server;
    makeRecorder(defaults);
    const QString folder = tempPath(QStringLiteral("meeting"));
    recorder->setTargetDir(folder);
    const QString pattern = patternWav();

    QElapsedTimer clock;
    clock.start();
    ASSERT_TRUE(recorder->start(false));
    const double started = seconds(clock);
    // The other party plays to the default output, which the server moves along.
    auto other = PulseTestServer::play(QString(), pattern);
    auto me = PulseTestServer::play(first.micSink, pattern);
    ASSERT_TRUE(other->waitForStarted(10000) && me->waitForStarted(10000));
    const double played = seconds(clock);
    // Midway through the pattern as recorded.
    ASSERT_TRUE(waitUntil([&] { return recorder->systemSeconds() > played - started + 1.8; }));
    ASSERT_TRUE(PulseTestServer::pactl({QStringLiteral("set-default-sink"), second.sink}));
    ASSERT_TRUE(waitUntil([&] { return systemStreamSource() == secondMonitor; }))
        << "the system track stayed on the old output's monitor";
    finish(*other);
    finish(*me);
    ASSERT_TRUE(waitUntil([&] { return recorder->systemSeconds() > played - started + patternSeconds + 0.3; }));
    ASSERT_TRUE(recorder->stop());
    EXPECT_TRUE(troublesSeen().empty());
    expectOnTheWallClock(folder, played - started, false);
}

TEST_F(CaptureTimingTest, ASpanTheServerNeverDeliversComesAsSilenceOfItsLength)
{
    // It stops an output as PulseAudio does: its monitor delivers nothing and its players wait.
    if (PulseTestServer::pactl({QStringLiteral("info")}).value_or(QString()).contains(QStringLiteral("on PipeWire")))
        GTEST_SKIP() << "suspends an output the way PulseAudio does; PipeWire suspends differently";
    CapturePulse::Options options = ownDevices();
    makeRecorder(options);
    const QString folder = tempPath(QStringLiteral("meeting"));
    recorder->setTargetDir(folder);
    const QString pattern = patternWav();

    QElapsedTimer clock;
    clock.start();
    ASSERT_TRUE(recorder->start(false));
    const double started = seconds(clock);
    auto other = PulseTestServer::play(devices->sink, pattern);
    auto me = PulseTestServer::play(devices->micSink, pattern);
    ASSERT_TRUE(other->waitForStarted(10000) && me->waitForStarted(10000));
    const double played = seconds(clock);
    ASSERT_TRUE(waitUntil([&] { return recorder->systemSeconds() > played - started + 1.5; }));
    // The output stops for a second, as a device does that is reset: its monitor delivers
    // nothing, and what played there waits.
    const double suspendedAt = seconds(clock);
    ASSERT_TRUE(PulseTestServer::pactl({QStringLiteral("suspend-sink"), devices->sink, QStringLiteral("1")}));
    ASSERT_TRUE(waitUntil([&] { return seconds(clock) > suspendedAt + 1.0; }));
    ASSERT_TRUE(PulseTestServer::pactl({QStringLiteral("suspend-sink"), devices->sink, QStringLiteral("0")}));
    const double suspended = seconds(clock) - suspendedAt;
    finish(*other);
    finish(*me);
    ASSERT_TRUE(
        waitUntil([&] { return recorder->systemSeconds() > played - started + suspended + patternSeconds + 0.3; }));
    ASSERT_TRUE(recorder->stop());
    EXPECT_TRUE(troublesSeen().empty());

    // Both tracks cover the wall clock; after the pause the other party's pattern sits a
    // pause later, the microphone's where it was.
    EXPECT_NEAR(recorder->systemSeconds(), recorder->micSeconds(), 0.3);
    const double lag = played - started;
    const auto system = placements(envelope(readMono16k(folder + QStringLiteral("/system.wav"))), lag + suspended);
    const auto mic = placements(envelope(readMono16k(folder + QStringLiteral("/mic.wav"))), lag);
    ASSERT_FALSE(system.empty());
    ASSERT_FALSE(mic.empty());
    const double pauseInTrack = suspendedAt - started;
    for (const Placement &p : system) {
        if (p.trackAt + 1.2 < pauseInTrack - 0.1) {
            EXPECT_NEAR(p.lag, lag, 0.3) << "before the pause, at " << p.trackAt;
        } else if (p.trackAt > pauseInTrack + suspended + 0.3) {
            EXPECT_NEAR(p.lag, lag + suspended, 0.3) << "after the pause, at " << p.trackAt;
        }
    }
    for (const Placement &p : mic) {
        EXPECT_NEAR(p.lag, lag, 0.3) << "the microphone at " << p.trackAt;
    }
}
