/*
 * Compresses generated sources with AudioCompressor and checks the resulting file with the
 * external ffprobe, so the encoder is not judged by its own code alone. The fixture gives each
 * test one source and one destination path, and compress() blocks until the coroutine ends. The
 * failure tests put known bytes at the destination first and expect them unchanged afterwards; the
 * side file, through which a copy is written, must be gone after a success or a failed write. The
 * ffmpeg and ffprobe programs must be on the path.
 */
#include "Core/audio/AudioCompressor.h"

#include "tests/audio/AudioTestKit.h"
#include "tests/support/TestEnv.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>

#include <QCoro/QCoroTask>

#include <gtest/gtest.h>

#include <csignal>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using Kind = AudioCompressor::Failure::Kind;

// What ffprobe reads of a file's first audio stream.
struct Probe {
    QString format;
    QString codec;
    int sampleRate = 0;
    int channels = 0;
    double duration = 0;
    int bitRate = 0;
};

// Returns nothing when the program cannot start, takes over 30 s, reports an error or finds no
// stream.
std::optional<Probe> ffprobe(const QString &path)
{
    QProcess process;
    process.start(QStringLiteral("ffprobe"),
        {QStringLiteral("-v"),
            QStringLiteral("error"),
            QStringLiteral("-show_entries"),
            QStringLiteral("format=format_name:stream=codec_name,sample_rate,channels,duration,bit_rate"),
            QStringLiteral("-of"),
            QStringLiteral("json"),
            path});
    if (!process.waitForFinished(30000) || process.exitCode() != 0)
        return std::nullopt;
    const QJsonObject root = QJsonDocument::fromJson(process.readAllStandardOutput()).object();
    // Out of range, at(0) gives an undefined value and toObject() an empty object, so a missing
    // stream list ends in the check below.
    const QJsonObject stream = root.value(u"streams"_qs).toArray().at(0).toObject();
    if (stream.isEmpty())
        return std::nullopt;
    // ffprobe writes sample rate, duration and bit rate as JSON strings but channels as a number;
    // toInt() straight on a string value would give 0.
    return Probe{root.value(u"format"_qs).toObject().value(u"format_name"_qs).toString(),
        stream.value(u"codec_name"_qs).toString(),
        stream.value(u"sample_rate"_qs).toString().toInt(),
        stream.value(u"channels"_qs).toInt(),
        stream.value(u"duration"_qs).toString().toDouble(),
        stream.value(u"bit_rate"_qs).toString().toInt()};
}

class AudioCompressorTest : public NorvaneTest
{
protected:
    void SetUp() override
    {
        NorvaneTest::SetUp();
        m_source = tempPath(u"mixed_16k.wav"_qs);
        m_destination = tempPath(u"audio.m4a"_qs);
    }
    static std::expected<void, AudioCompressor::Failure> compress(const QString &source, const QString &destination)
    {
        return QCoro::waitFor(AudioCompressor::compress(source, destination));
    }
    // A failed ASSERT here leaves only this helper; the calling test goes on.
    static void expectCompressed(const QString &path, double seconds)
    {
        const std::optional<Probe> probe = ffprobe(path);
        ASSERT_TRUE(probe) << path.toStdString();
        // ffprobe names the whole container family in one comma-separated list, so "mp4" is looked
        // for inside it.
        EXPECT_TRUE(probe->format.contains(u"mp4"_qs)) << probe->format.toStdString();
        EXPECT_EQ(probe->codec, u"aac"_qs);
        EXPECT_EQ(probe->sampleRate, 16000);
        EXPECT_EQ(probe->channels, 1);
        EXPECT_NEAR(probe->duration, seconds, 0.07);
        // Accepts 24 to 40 kbit/s, as the average of a short file strays from the nominal rate.
        EXPECT_NEAR(probe->bitRate, 32000, 8000);
    }

    QString m_source;
    QString m_destination;
};

} // namespace

TEST_F(AudioCompressorTest, AnySourceBecomesMono16kAacWithItsSoundKept)
{
    const struct {
        PcmFormat format;
        double seconds;
    } cases[] = {
        {PcmFormat::int16(16000, 1), 3.0},
        {PcmFormat::float32(48000, 2), 2.5},
        {PcmFormat::int16(44100, 1), 1.3},
    };
    // All cases share the same two paths, so the second and third also replace the copy left by
    // the one before.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.format.sampleRate);
        AudioTestKit::writeToneWav(m_source, c.format, c.seconds, 440, 0.5);
        ASSERT_TRUE(compress(m_source, m_destination).has_value());
        expectCompressed(m_destination, c.seconds);
        // The tone survives the encoding (decoded back through the mixer's reader).
        const std::vector<float> decoded = AudioTestKit::readMono16k(m_destination);
        // Guards the window read next, samples 4000 to 12000. The shortest case, 1.3 s, gives
        // about 20800 samples.
        ASSERT_GT(decoded.size(), 16000u);
        // Starting 0.25 s in keeps clear of the encoder's onset, and 8000 samples hold exactly 220
        // periods of 440 Hz.
        EXPECT_NEAR(AudioTestKit::toneAmplitude(decoded.data() + 4000, 8000, 16000, 440), 0.5, 0.1);
        EXPECT_FALSE(QFileInfo::exists(AudioCompressor::sideFile(m_destination)));
    }
}

TEST_F(AudioCompressorTest, AnEarlierSideFileAndDestinationAreReplacedWhole)
{
    AudioTestKit::writeToneWav(m_source, PcmFormat::int16(16000, 1), 2.0, 300, 0.3);
    // Both leftovers are far longer than the new copy, about 8000 bytes for 2 s at 32 kbit/s, so
    // writing over them without truncating would leave a tail of old bytes.
    writeFile(m_destination, QByteArray(100000, 'x'));
    writeFile(AudioCompressor::sideFile(m_destination), QByteArray(300000, 'y'));
    ASSERT_TRUE(compress(m_source, m_destination).has_value());
    expectCompressed(m_destination, 2.0);
    EXPECT_FALSE(readFile(m_destination).contains("xxxxxxxx"));
    EXPECT_FALSE(QFileInfo::exists(AudioCompressor::sideFile(m_destination)));
}

TEST_F(AudioCompressorTest, ASourceWithoutAudioFailsBeforeAnyFileIsTouched)
{
    // A real video file without sound, made by ffmpeg.
    const QString video = tempPath(u"video.mp4"_qs);
    // execute() returns the program's exit code, or a negative value if it cannot start or
    // crashes, so a missing ffmpeg fails here.
    ASSERT_EQ(QProcess::execute(u"ffmpeg"_qs,
                  {u"-v"_qs,
                      u"error"_qs,
                      u"-f"_qs,
                      u"lavfi"_qs,
                      u"-i"_qs,
                      u"color=c=blue:s=64x64:d=0.5"_qs,
                      u"-c:v"_qs,
                      u"mpeg4"_qs,
                      video}),
        0);
    const QString side = AudioCompressor::sideFile(m_destination);
    writeFile(side, QByteArrayLiteral("earlier run"));
    writeFile(m_destination, QByteArrayLiteral("earlier copy"));

    const auto noAudio = compress(video, m_destination);
    ASSERT_FALSE(noAudio.has_value());
    EXPECT_EQ(noAudio.error().kind, Kind::noAudioTrack);
    EXPECT_EQ(noAudio.error().message(), u"Il file non contiene audio."_qs);
    // The earlier side file survives, so the missing track is noticed before the clean-up that
    // precedes writing.
    EXPECT_EQ(readFile(side), QByteArrayLiteral("earlier run"));

    writeFile(m_source, QByteArrayLiteral("not audio at all"));
    const auto unreadable = compress(m_source, m_destination);
    ASSERT_FALSE(unreadable.has_value());
    // A file that cannot be read as media is told apart from a readable one without sound.
    EXPECT_EQ(unreadable.error().kind, Kind::source);
    EXPECT_FALSE(unreadable.error().message().isEmpty());
    EXPECT_EQ(readFile(m_destination), QByteArrayLiteral("earlier copy"));
}

// A FIFO named like a film, and a link to one, fail at once instead of blocking the worker on a
// read no writer will ever answer (the alarm turns a hang into a failed test).
TEST_F(AudioCompressorTest, AFifoSourceFailsAtOnce)
{
    const QString fifo = tempPath(u"film.mp4"_qs);
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    const QString link = tempPath(u"link.wav"_qs);
    // The link carries another extension, so neither the name nor the link itself may hide that
    // the target is a FIFO.
    ASSERT_TRUE(QFile::link(fifo, link));
    writeFile(m_destination, QByteArrayLiteral("earlier copy"));
    ::alarm(60);
    for (const QString &source : {fifo, link}) {
        const auto failed = compress(source, m_destination);
        ASSERT_FALSE(failed.has_value());
        EXPECT_EQ(failed.error().kind, Kind::source);
        EXPECT_FALSE(failed.error().message().isEmpty());
    }
    ::alarm(0);
    EXPECT_EQ(readFile(m_destination), QByteArrayLiteral("earlier copy"));
}

TEST_F(AudioCompressorTest, AWriteFailureMidwayLeavesNoSideFileAndTheOldCopyAlone)
{
    // Written before the limit is set, since its 1.92 MB of samples would not fit under it.
    AudioTestKit::writeToneWav(m_source, PcmFormat::int16(16000, 1), 60.0, 440, 0.5);
    writeFile(m_destination, QByteArrayLiteral("earlier copy"));
    // The side file may not grow beyond 40 kB: a minute at 32 kbit/s is about 240 kB, so the
    // writes fail partway, as on a full disk.
    const auto previous = std::signal(SIGXFSZ, SIG_IGN);
    rlimit saved{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
    rlimit small = saved;
    // Only the soft limit is lowered. The hard one stays, so the process may raise the soft limit
    // again without privileges.
    small.rlim_cur = 40000;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    // The limit holds for the whole process, whichever thread does the writing. With the signal
    // ignored, a write beyond it returns an error instead of ending the process.
    const auto failed = compress(m_source, m_destination);
    // Restored before the checks, so that a failed assertion cannot leave the limit on the tests
    // that follow.
    setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, previous);

    ASSERT_FALSE(failed.has_value());
    EXPECT_EQ(failed.error().kind, Kind::writerFailed);
    EXPECT_FALSE(failed.error().message().isEmpty());
    EXPECT_FALSE(QFileInfo::exists(AudioCompressor::sideFile(m_destination)));
    EXPECT_EQ(readFile(m_destination), QByteArrayLiteral("earlier copy"));
}

TEST_F(AudioCompressorTest, TwoRunsForOneDestinationDoNotSpoilEachOther)
{
    // Without a guard the second run removes the first one's side file while it is written.
    AudioTestKit::writeToneWav(m_source, PcmFormat::float32(48000, 2), 20.0, 440, 0.5);
    // The outer optional is empty until the run ends; the inner value then tells success from
    // failure.
    std::optional<std::expected<void, AudioCompressor::Failure>> first;
    std::optional<std::expected<void, AudioCompressor::Failure>> second;
    // The closure holds `this` for both coroutines, so it has a name and is declared before the
    // tasks: a temporary would be destroyed while they are suspended.
    auto run = [this](std::optional<std::expected<void, AudioCompressor::Failure>> &into) -> QCoro::Task<> {
        into = co_await AudioCompressor::compress(m_source, m_destination);
    };
    // A QCoro task starts when it is called, so both runs are under way before the wait below.
    QCoro::Task<> a = run(first);
    QCoro::Task<> b = run(second);
    ASSERT_TRUE(waitUntil([&] { return first && second; }, std::chrono::seconds(120)));
    // Both runs must report success; a refusal of the second would not do.
    ASSERT_TRUE(first->has_value()) << first->error().message().toStdString();
    ASSERT_TRUE(second->has_value()) << second->error().message().toStdString();
    expectCompressed(m_destination, 20.0);
    EXPECT_FALSE(QFileInfo::exists(AudioCompressor::sideFile(m_destination)));
}
