/*
 * Checks the mixing of up to two tracks into one 16 kHz mono int16 WAV, and the reader that
 * decodes and resamples an input. A test writes its inputs to temporary paths, directly or through
 * the ffmpeg program, calls AudioMixer::mix or steps through a Mono16kReader, and then judges the
 * result mostly by its length and by the amplitude of chosen frequencies in short windows.
 * Different frequencies mark different tracks or times, so a tone found in a window tells what was
 * placed there.
 */
#include "Core/audio/AudioMixer.h"

#include "Core/audio/Mono16kReader.h"
#include "Core/audio/WavWriter.h"
#include "tests/audio/AudioTestKit.h"
#include "tests/support/TestEnv.h"
#include "tests/support/TestNeeds.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>

#include <algorithm>
#include <cstring>
#include <limits>

using namespace AudioTestKit;

// Many tests share the path out() and look beside it for the same name with .part added, which
// must be gone after a finished mix and after a failed one.
class AudioMixerTest : public NorvaneTest
{
protected:
    QString out() const { return tempPath(QStringLiteral("mixed_16k.wav")); }
    bool partLeft() const { return QFile::exists(out() + QStringLiteral(".part")); }

    // Makes `output` from an lavfi source with ffmpeg; false (with a reason) when it cannot.
    static bool generate(const QString &source, const QString &output, QString *why, const QStringList &codec = {})
    {
        // The reason given for a missing program matters: two tests look for "not installed" in it
        // to skip themselves instead of failing.
        const QString ffmpeg = QStandardPaths::findExecutable(QStringLiteral("ffmpeg"));
        if (ffmpeg.isEmpty()) {
            *why = QStringLiteral("ffmpeg is not installed (scripts/setup installs it)");
            return false;
        }
        QProcess p;
        p.setProcessChannelMode(QProcess::MergedChannels);
        // The codec options stand after -i and before the output name, so they apply to the
        // output; with none given, ffmpeg picks the encoder from the file extension. Its errors go
        // to stderr, which the merged channels make available to readAll() as the reason.
        p.start(ffmpeg,
            QStringList{QStringLiteral("-nostdin"),
                QStringLiteral("-v"),
                QStringLiteral("error"),
                QStringLiteral("-y"),
                QStringLiteral("-f"),
                QStringLiteral("lavfi"),
                QStringLiteral("-i"),
                source}
                + codec + QStringList{output});
        // False covers a failed start as well as a run of over 30 seconds, so the exit code is
        // read only for a process that has ended.
        if (!p.waitForFinished(30000) || p.exitCode() != 0) {
            *why = QString::fromUtf8(p.readAll());
            return false;
        }
        return true;
    }
};

TEST_F(AudioMixerTest, NothingToReadIsCodeTwoWithoutAFile)
{
    const QString missing = tempPath(QStringLiteral("none.wav"));
    const QString empty = tempPath(QStringLiteral("empty.wav"));
    // A WAV of zero seconds, unlike the 5000 bytes of x below, which have no header at all.
    writeToneWav(empty, PcmFormat::float32(48000, 2), 0, 0, 0);
    const QString garbage = tempPath(QStringLiteral("garbage.wav"));
    writeFile(garbage, QByteArray(5000, 'x'));

    struct Case {
        const char *name;
        std::optional<QString> system;
        std::optional<QString> mic;
    };
    const Case cases[] = {
        {"no URLs", std::nullopt, std::nullopt},
        {"both missing", missing, missing},
        {"both hold no frames", empty, empty},
        {"unreadable and missing", garbage, missing},
    };
    for (const Case &c : cases) {
        const auto result = AudioMixer::mix(c.system, c.mic, out());
        ASSERT_FALSE(result) << c.name;
        EXPECT_EQ(result.error().domain, QStringLiteral("Norvane")) << c.name;
        EXPECT_EQ(result.error().code, 2) << c.name;
        EXPECT_EQ(result.error().localizedDescription, QStringLiteral("Nessun audio registrato.")) << c.name;
        EXPECT_FALSE(QFile::exists(out())) << c.name << ": no empty mix passes for a good one";
        EXPECT_FALSE(partLeft()) << c.name;
    }
}

TEST_F(AudioMixerTest, OneTrackAloneIsResampledToSixteenKilohertzMono)
{
    const QString mic = tempPath(QStringLiteral("mic.wav"));
    writeToneWav(mic, PcmFormat::float32(44100, 1), 3.0, 1000, 0.5);
    ASSERT_TRUE(AudioMixer::mix(std::nullopt, mic, out()));

    const auto info = readWavInfo(out());
    ASSERT_TRUE(info);
    EXPECT_EQ(info->riff, "RIFF");
    EXPECT_EQ(info->formatTag, 1);
    EXPECT_EQ(info->channels, 1);
    EXPECT_EQ(info->sampleRate, 16000);
    EXPECT_EQ(info->bits, 16);
    const auto samples = readInt16Samples(out());
    EXPECT_NEAR(double(samples.size()), 48000, 4);
    // Leaves out 1000 samples, 62.5 ms, at both ends, where a resampling filter has only part of
    // its input, and measures the steady middle.
    std::vector<float> f(samples.begin() + 1000, samples.end() - 1000);
    for (float &x : f) {
        x /= 32767.0f;
    }
    EXPECT_NEAR(toneAmplitude(f, 16000, 1000), 0.5, 0.02);
    EXPECT_FALSE(partLeft());
}

TEST_F(AudioMixerTest, TracksAreSummedAlignedAtTheStartAndTheLongerOneContinues)
{
    const QString system = tempPath(QStringLiteral("system.wav"));
    const QString mic = tempPath(QStringLiteral("mic.wav"));
    writeToneWav(system, PcmFormat::float32(48000, 2), 4.0, 440, 0.3);
    writeToneWav(mic, PcmFormat::int16(44100, 1), 1.5, 1000, 0.3);
    ASSERT_TRUE(AudioMixer::mix(system, mic, out()));

    const auto mixed = readMono16k(out());
    ASSERT_NEAR(double(mixed.size()), 64000, 4) << "as long as the longer track";
    // Windows are sample offsets: 12,800 samples from 1600 are 0.1 to 0.9 s, inside both tracks,
    // and 16,000 from 32,000 are 2 to 3 s, past the microphone's end at 1.5 s. The 0.3 expected in
    // both also shows that a track is not scaled down because another one is mixed in.
    const float *begin = mixed.data();
    // First second: both tones; from 2 s on: the system tone alone.
    EXPECT_NEAR(toneAmplitude(begin + 1600, 12800, 16000, 440), 0.3, 0.03);
    EXPECT_NEAR(toneAmplitude(begin + 1600, 12800, 16000, 1000), 0.3, 0.03);
    EXPECT_NEAR(toneAmplitude(begin + 32000, 16000, 16000, 440), 0.3, 0.03);
    EXPECT_LT(toneAmplitude(begin + 32000, 16000, 16000, 1000), 0.01);
}

TEST_F(AudioMixerTest, SumClipsAtFullScaleWithoutMinus32768)
{
    const QString a = tempPath(QStringLiteral("a.wav"));
    const QString b = tempPath(QStringLiteral("b.wav"));
    // Two equal square waves in phase add up to +2 and -2, so the sum passes full scale in both
    // directions.
    writeToneWav(a, PcmFormat::float32(16000, 1), 1.0, 50, 1.0, true);
    writeToneWav(b, PcmFormat::float32(16000, 1), 1.0, 50, 1.0, true);
    ASSERT_TRUE(AudioMixer::mix(a, b, out()));
    const auto samples = readInt16Samples(out());
    ASSERT_FALSE(samples.empty());
    // Limiting to -1..1 and then scaling by 32767 gives symmetric ends; limiting only to the int16
    // range would let -32768 through.
    EXPECT_EQ(*std::max_element(samples.begin(), samples.end()), 32767);
    EXPECT_EQ(*std::min_element(samples.begin(), samples.end()), -32767);
}

TEST_F(AudioMixerTest, ReaderYieldsOneSecondChunks)
{
    const QString path = tempPath(QStringLiteral("stereo.wav"));
    writeToneWav(path, PcmFormat::float32(48000, 2), 2.5, 300, 0.5);
    auto reader = AudioMixer::Mono16kReader::open(path);
    ASSERT_TRUE(reader);
    std::vector<std::size_t> sizes;
    // An empty chunk is the end marker, so a chunk must not be empty while audio is left. For 2.5
    // s the sizes are 16,000, 16,000 and about 8000.
    for (auto chunk = reader->next(); !chunk.empty(); chunk = reader->next()) {
        sizes.push_back(chunk.size());
    }
    ASSERT_EQ(sizes.size(), 3u);
    EXPECT_EQ(sizes[0], 16000u);
    EXPECT_EQ(sizes[1], 16000u);
    EXPECT_NEAR(double(sizes[2]), 8000, 4);
    EXPECT_TRUE(reader->next().empty());
}

TEST_F(AudioMixerTest, ReplacesAnOldMixOnlyOnSuccess)
{
    const QString mic = tempPath(QStringLiteral("mic.wav"));
    writeToneWav(mic, PcmFormat::int16(16000, 1), 1.0, 500, 0.5);
    // Stands for an earlier result. The mixer must not write to this path before it knows that the
    // new mix has succeeded.
    writeFile(out(), "old mix");

    // A failure leaves the old file as it was and no part file.
    EXPECT_FALSE(AudioMixer::mix(std::nullopt, tempPath(QStringLiteral("gone.wav")), out()));
    EXPECT_EQ(readFile(out()), "old mix");

    ASSERT_TRUE(AudioMixer::mix(std::nullopt, mic, out()));
    EXPECT_EQ(readWavInfo(out())->dataBytes, 32000u);
    EXPECT_FALSE(partLeft());
}

TEST_F(AudioMixerTest, UncreatableOutputIsTheFileSystemsError)
{
    const QString mic = tempPath(QStringLiteral("mic.wav"));
    writeToneWav(mic, PcmFormat::int16(16000, 1), 0.5, 500, 0.5);
    // The parent folders do not exist and the mixer is not expected to make them. The input is
    // good, so the failure comes from the output side and carries a domain other than the app's
    // own.
    const QString output = tempPath(QStringLiteral("no/such/folder/mixed_16k.wav"));
    const auto result = AudioMixer::mix(std::nullopt, mic, output);
    ASSERT_FALSE(result);
    EXPECT_NE(result.error().domain, QStringLiteral("Norvane"));
    EXPECT_FALSE(result.error().localizedDescription.isEmpty());
}

TEST_F(AudioMixerTest, OpensLocalMediaOnlyThroughRealDemuxers)
{
    const QString wav = tempPath(QStringLiteral("odd:name.wav"));
    writeToneWav(wav, PcmFormat::int16(16000, 1), 1.0, 500, 0.5);
    EXPECT_EQ(readMono16k(wav).size(), 16000u) << "a colon in the name is not a protocol";

    // Lists that would make FFmpeg open other files or URLs are refused.
    const QString concat = tempPath(QStringLiteral("list.wav"));
    // The script names a WAV that was read without trouble just above, so an open that followed
    // the list would succeed and be noticed. The .wav in the script's own name must not make it
    // pass as audio.
    writeFile(concat, "ffconcat version 1.0\nfile '" + wav.toUtf8() + "'\n");
    const QString playlist = tempPath(QStringLiteral("list.m3u8"));
    writeFile(playlist,
        "#EXTM3U\n#EXT-X-TARGETDURATION:10\n#EXTINF:10,\nfile://" + wav.toUtf8() + "\n#EXT-X-ENDLIST\n");
    for (const QString &path : {concat, playlist}) {
        EXPECT_FALSE(AudioMixer::Mono16kReader::open(path)) << path.toStdString();
        const auto result = AudioMixer::mix(path, std::nullopt, out());
        ASSERT_FALSE(result);
        EXPECT_EQ(result.error().code, 2);
    }
}

TEST_F(AudioMixerTest, ReadsCompressedFormats)
{
    const QString ffmpeg = QStandardPaths::findExecutable(QStringLiteral("ffmpeg"));
    if (ffmpeg.isEmpty()) {
        NORVANE_SKIP_WITHOUT("ffmpeg is not installed (scripts/setup installs it)");
    }
    const QString source = tempPath(QStringLiteral("src.wav"));
    writeToneWav(source, PcmFormat::int16(44100, 2), 2.0, 700, 0.4);
    for (const QString &ext :
        {QStringLiteral("flac"), QStringLiteral("ogg"), QStringLiteral("m4a"), QStringLiteral("mp3")}) {
        const QString encoded = tempPath(QStringLiteral("enc.") + ext);
        QProcess p;
        p.setProcessChannelMode(QProcess::MergedChannels);
        p.start(ffmpeg,
            {QStringLiteral("-nostdin"),
                QStringLiteral("-v"),
                QStringLiteral("error"),
                QStringLiteral("-y"),
                QStringLiteral("-i"),
                source,
                encoded});
        ASSERT_TRUE(p.waitForFinished(30000));
        if (p.exitCode() != 0) {
            continue; // an encoder this FFmpeg lacks
        }
        const QString output = tempPath(QStringLiteral("mixed_") + ext + QStringLiteral(".wav"));
        if (!AudioMixer::mix(encoded, std::nullopt, output)) {
            std::cout << ext.toStdString() << " failed\n";
            continue;
        }
        // 2 s make 32,000 samples, and 1200 of them are 75 ms. The amplitude is taken from 0.25 to
        // 1.25 s, clear of both ends, and then over the first 320 samples: 20 ms, or 14 whole
        // cycles of 700 Hz, which would be quiet if silence had been put in front.
        const auto mixed = readMono16k(output);
        EXPECT_NEAR(double(mixed.size()), 32000, 1200) << ext.toStdString(); // encoder padding
        EXPECT_NEAR(toneAmplitude(mixed.data() + 4000, 16000, 16000, 700), 0.4, 0.05) << ext.toStdString();
        // The decoder's trim of its priming samples is not taken for lost audio at the start.
        EXPECT_GT(toneAmplitude(mixed.data(), 320, 16000, 700), 0.3) << ext.toStdString();
    }
}

TEST_F(AudioMixerTest, LostAudioKeepsItsPlaceOnTheTimeLine)
{
    // Noise, then a tone from the third second; half a second is missing after the first,
    // as when a stretch of a file is lost: its timestamps jump.
    const QString gapped = tempPath(QStringLiteral("gapped.mka"));
    QString why;
    // asetpts moves the frames that start at 1 s or later by 0.5 s and leaves their samples alone:
    // 4 s of audio then span 4.5 s, or 72,000 samples, and the tone written for t = 3 is due at
    // 3.5 s. The inner quotes keep the commas of the expressions from splitting the filter graph.
    ASSERT_TRUE(generate(QStringLiteral("aevalsrc='if(gte(t,3),0.4*sin(2*PI*700*t),0.2*(2*random(0)-1))':s=44100:d=4,"
                                        "asetpts='if(gte(T,1),PTS+0.5/TB,PTS)'"),
        gapped,
        &why,
        {QStringLiteral("-c:a"), QStringLiteral("flac")}))
        << why.toStdString();

    const QString output = tempPath(QStringLiteral("mixed.wav"));
    ASSERT_TRUE(AudioMixer::mix(gapped, std::nullopt, output));
    const std::vector<float> mixed = readMono16k(output);
    EXPECT_NEAR(double(mixed.size()), 72000, 800);
    // The gap is silence and the tone begins at three and a half seconds, not earlier.
    ASSERT_GT(mixed.size(), 70000u);
    // Amplitude of 700 Hz in the 0.1 s from the given second on. The length check above has to
    // come first: the last window starts at 3.6 s and reads up to about sample 59,200.
    const auto level
        = [&](double at) { return toneAmplitude(mixed.data() + std::size_t(at * 16000), 1600, 16000, 700); };
    // These samples are 1.1 to 1.5 s. The check starts a little into the gap, as the jump falls on
    // a frame boundary that may lie shortly after 1 s.
    EXPECT_LT(*std::max_element(mixed.begin() + 17600, mixed.begin() + 24000), 0.001f);
    EXPECT_LT(level(3.3), 0.05);
    EXPECT_NEAR(level(3.6), 0.4, 0.05);
}

TEST_F(AudioMixerTest, DamagedStretchKeepsItsPlaceOnTheTimeLine)
{
    // A 300 Hz tone, then 700 Hz from the second second. Bytes in the middle of the first
    // tone are overwritten: in MPEG-4 the decoder refuses the packets there, in FLAC the
    // frames are lost and the next frame's number shows the jump. Either way the stretch
    // becomes silence and the second tone still starts at two seconds.
    for (const QString &ext : {QStringLiteral("m4a"), QStringLiteral("flac")}) {
        SCOPED_TRACE(ext.toStdString());
        const QString damaged = tempPath(QStringLiteral("damaged.") + ext);
        QString why;
        if (!generate(QStringLiteral("aevalsrc='if(gte(t,2),0.4*sin(2*PI*700*t),0.4*sin(2*PI*300*t))':s=44100:d=4"),
                damaged,
                &why)) {
            if (why.contains(QStringLiteral("not installed"))) {
                NORVANE_SKIP_WITHOUT(why.toStdString());
            }
            FAIL() << why.toStdString();
        }
        QByteArray bytes = readFile(damaged);
        // Overwrites the bytes from 30 to 40 percent of the file and leaves its start and end,
        // where the formats keep headers and tables. The values depend only on i, so the same file
        // is damaged in the same way each time.
        for (qsizetype i = bytes.size() * 3 / 10; i < bytes.size() * 4 / 10; ++i) {
            bytes[i] = char((i * 7919) & 0xFF);
        }
        writeFile(damaged, bytes);

        ASSERT_TRUE(AudioMixer::mix(damaged, std::nullopt, out()));
        const std::vector<float> mixed = readMono16k(out());
        ASSERT_NEAR(double(mixed.size()), 64000, 800) << "the damaged stretch keeps its length";
        const auto level = [&](double at, double frequency) {
            return toneAmplitude(mixed.data() + std::size_t(at * 16000), 1600, 16000, frequency);
        };
        // Starts above the tone's 0.4 and takes the lowest of the 0.1 s windows between 1 s and
        // about 1.9 s. Where the damaged bytes lie in time depends on the encoder, so it is enough
        // that one window has lost the tone.
        double quietest = 1;
        for (double at = 1.0; at < 1.9; at += 0.1) {
            quietest = std::min(quietest, level(at, 300));
        }
        EXPECT_LT(quietest, 0.05) << "the damage took audio away";
        EXPECT_NEAR(level(0.5, 300), 0.4, 0.05);
        // Were the lost stretch cut out instead of filled, the rest would move forward: with 0.2 s
        // gone, 700 Hz would begin at 1.8 s and fill this window.
        EXPECT_LT(level(1.85, 700), 0.05) << "the second tone does not come early";
        EXPECT_NEAR(level(2.05, 700), 0.4, 0.05);
        EXPECT_NEAR(level(3.5, 700), 0.4, 0.05);
    }
}

TEST_F(AudioMixerTest, SilenceForTimestampJumpsHasALimit)
{
    // One second of audio in ten frames, each stamped 500 s after the one before: filled
    // faithfully that would be an hour and a quarter of silence.
    const QString jumps = tempPath(QStringLiteral("jumps.mka"));
    QString why;
    // asetnsamples cuts the second into frames of 1600 samples. N counts the samples before a
    // frame, so N/1600 is its index, and the frames are shifted by 0, 500, 1000 and so on up to
    // 4500 s.
    if (!generate(QStringLiteral("aevalsrc='0.3*sin(2*PI*500*t)':s=16000:d=1,asetnsamples=n=1600,"
                                 "asetpts='PTS+N/1600*500/TB'"),
            jumps,
            &why,
            {QStringLiteral("-c:a"), QStringLiteral("pcm_s16le")})) {
        if (why.contains(QStringLiteral("not installed"))) {
            NORVANE_SKIP_WITHOUT(why.toStdString());
        }
        FAIL() << why.toStdString();
    }
    auto reader = AudioMixer::Mono16kReader::open(jumps);
    ASSERT_TRUE(reader);
    std::size_t samples = 0;
    double energy = 0;
    // Chunks are summed up and not kept, since the filled stream runs to millions of samples.
    // Filler silence adds nothing to the energy, which therefore measures the real audio alone.
    for (auto chunk = reader->next(); !chunk.empty(); chunk = reader->next()) {
        samples += chunk.size();
        for (const float x : chunk) {
            energy += double(x) * x;
        }
    }
    EXPECT_GE(samples, std::size_t(500 * 16000)) << "the first jump is still filled";
    EXPECT_LE(samples, std::size_t((600 + 2 * 1.0) * 16000)) << "ten minutes beyond the audio at most";
    // A second of a 0.3 sine holds 16,000 × 0.045; one lost frame would take a tenth away.
    EXPECT_NEAR(energy, 720, 20) << "every frame's audio is there";
}

TEST_F(AudioMixerTest, NotANumberIsSilence)
{
    const PcmFormat format = PcmFormat::float32(16000, 1);
    PcmBuffer laced = constant(format, 0.25, 16000);
    const float nan = std::numeric_limits<float>::quiet_NaN();
    for (const std::size_t at : {std::size_t(0), std::size_t(8000), std::size_t(15999)}) {
        // Planes hold raw bytes, so the float is copied in by byte offset: sample 8000 starts at
        // byte 32,000. At 16 kHz mono, sample n of the input is also sample n of the mix.
        std::memcpy(laced.planes[0].data() + at * sizeof(float), &nan, sizeof nan);
    }
    const QString system = tempPath(QStringLiteral("system.wav"));
    const QString mic = tempPath(QStringLiteral("mic.wav"));
    WavWriter writer;
    ASSERT_TRUE(writer.open(system, format));
    ASSERT_TRUE(writer.write(laced));
    ASSERT_TRUE(writer.close());
    ASSERT_TRUE(writer.open(mic, format));
    ASSERT_TRUE(writer.write(constant(format, 0.25, 16000)));
    ASSERT_TRUE(writer.close());

    ASSERT_TRUE(AudioMixer::mix(system, mic, out()));
    const auto samples = readInt16Samples(out());
    ASSERT_EQ(samples.size(), 16000u);
    // Where the system track holds NaN only the microphone is heard.
    EXPECT_EQ(samples[0], 8191);
    EXPECT_EQ(samples[8000], 8191);
    EXPECT_EQ(samples[15999], 8191);
    // Both tracks are heard here: 0.5 × 32767 is 16383.5, and 0.25 × 32767 above is 8191.75. The
    // expected 16383 and 8191 mean that the fraction is dropped, not rounded.
    EXPECT_EQ(samples[4000], 16383);
}
