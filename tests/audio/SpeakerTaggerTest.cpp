/*
 * Writes pairs of WAV tracks with known loudness per second and checks which speaker
 * SpeakerTagger::tag gives to segments laid over them. The microphone track stands for the user
 * (me), the system track for the others (other), and the louder one within a segment's span
 * decides. Tests build both files with writeTrack before calling tag, except where a missing,
 * damaged or shortened file is the point.
 */
#include "Core/audio/SpeakerTagger.h"

#include "Core/audio/WavWriter.h"
#include "tests/audio/AudioTestKit.h"
#include "tests/support/TestEnv.h"

#include <gtest/gtest.h>

#include <optional>

namespace {

using Speaker = TranscriptSegment::Speaker;

// One stretch of a track: a sine of this amplitude (0: silence) for this many seconds.
struct Stretch {
    // Turned into whole frames at the track's rate: 1 second is 48000 frames at 48 kHz and 44100
    // at 44.1 kHz.
    double seconds;
    double amplitude;
};

// Writes the stretches one after another; the number of frames written so far is handed to each
// tone as its position. A failed ASSERT in here returns from this helper alone, and the calling
// test goes on.
void writeTrack(const QString &path, const PcmFormat &format, std::initializer_list<Stretch> stretches)
{
    WavWriter writer;
    ASSERT_TRUE(writer.open(path, format).has_value());
    qint64 at = 0;
    for (const Stretch &stretch : stretches) {
        const auto frames = qint64(stretch.seconds * format.sampleRate);
        const PcmBuffer buffer = stretch.amplitude > 0 ? AudioTestKit::tone(format, 440, stretch.amplitude, frames, at)
                                                       : AudioTestKit::constant(format, 0, frames);
        ASSERT_TRUE(writer.write(buffer).has_value());
        at += frames;
    }
    ASSERT_TRUE(writer.close().has_value());
}

TranscriptSegment segment(double start, double end, std::optional<Speaker> speaker = std::nullopt)
{
    return TranscriptSegment{start, end, QStringLiteral("testo %1").arg(start), speaker};
}

class SpeakerTaggerTest : public NorvaneTest
{
protected:
    // Both are just paths in the test's temporary directory; a file is there once a test has
    // written it.
    QString mic() const { return tempPath(QStringLiteral("mic.wav")); }
    QString system() const { return tempPath(QStringLiteral("system.wav")); }
};

} // namespace

TEST_F(SpeakerTaggerTest, LouderTrackNamesTheSpeakerWhateverTheTracksFormats)
{
    // The microphone at 48 kHz mono float, four seconds; the system audio at 44.1 kHz stereo
    // 16-bit, three seconds: the same seconds address the same moment in both.
    writeTrack(mic(), PcmFormat::float32(48000, 1), {{1, 0.2}, {1, 0}, {1, 0.01}, {1, 0.2}});
    writeTrack(system(), PcmFormat::int16(44100, 2), {{1, 0}, {1, 0.3}, {1, 0.3}});

    // The span 0.5 to 1.5 covers half a second of microphone at 0.2 and half a second of system
    // audio at 0.3, so the system wins. From 3.2 to 3.8 the system track has already ended and
    // counts as silent. Rows that start with a speaker and expect none show that an old tag is
    // cleared, not kept, when nothing is heard or the span is empty or reversed.
    const struct {
        TranscriptSegment in;
        std::optional<Speaker> expected;
        const char *what;
    } cases[] = {
        {segment(0.1, 0.9), Speaker::me, "only the microphone"},
        {segment(1.1, 1.9, Speaker::me), Speaker::other, "only the system audio, earlier speaker replaced"},
        {segment(2.1, 2.9), Speaker::other, "both, the system louder"},
        {segment(0.5, 1.5), Speaker::other, "a span across two stretches"},
        {segment(3.2, 3.8), Speaker::me, "beyond the end of the system track, the microphone loud"},
        {segment(5.0, 6.0, Speaker::other), std::nullopt, "beyond both tracks"},
        {segment(1.5, 1.5, Speaker::other), std::nullopt, "no length"},
        {segment(2.5, 1.5, Speaker::me), std::nullopt, "end before start"},
        {segment(-0.5, 0.5), Speaker::me, "a negative start reads from the first frame"},
    };
    QList<TranscriptSegment> input;
    for (const auto &c : cases)
        input.append(c.in);
    const QList<TranscriptSegment> tagged = SpeakerTagger::tag(input, mic(), system());
    // Checked first because the loop indexes the result and the cases with the same i; tagging
    // must neither drop nor reorder segments, even those with no length.
    ASSERT_EQ(tagged.size(), input.size());
    for (qsizetype i = 0; i < input.size(); ++i) {
        EXPECT_EQ(tagged[i].speaker, cases[i].expected) << cases[i].what;
        EXPECT_EQ(tagged[i].start, input[i].start);
        EXPECT_EQ(tagged[i].end, input[i].end);
        EXPECT_EQ(tagged[i].text, input[i].text);
    }
}

TEST_F(SpeakerTaggerTest, SilenceTagsNobodyAndATieGoesToTheUser)
{
    // Float samples keep an amplitude of 0.000005 distinct from zero; one step of 16-bit audio is
    // about 0.00003, so it would be lost there.
    const PcmFormat format = PcmFormat::float32(16000, 1);
    writeTrack(mic(), format, {{1, 0}, {1, 0.2}, {1, 0.000005}});
    writeTrack(system(), format, {{1, 0}, {1, 0.2}, {1, 0.000005}});
    // The tracks are identical, so the comparison is a tie in each of the three seconds. Second 0
    // is pure silence and second 2 is sound too faint to count, so neither gets a speaker and the
    // old tags go; second 1 is audible and falls to the microphone.
    const QList<TranscriptSegment> tagged
        = SpeakerTagger::tag({segment(0.1, 0.9, Speaker::me), segment(1.0, 2.0), segment(2.0, 3.0, Speaker::other)},
            mic(),
            system());
    ASSERT_EQ(tagged.size(), 3);
    EXPECT_EQ(tagged[0].speaker, std::nullopt);
    EXPECT_EQ(tagged[1].speaker, Speaker::me);
    EXPECT_EQ(tagged[2].speaker, std::nullopt) << "both below the silence threshold";
}

TEST_F(SpeakerTaggerTest, ATrackThatCannotBeOpenedLeavesEverySpeakerAsItWas)
{
    // The order of the checks matters: system() does not exist for the first call and is filled
    // with junk further down. In each of them the first segment keeps its speaker and the second
    // stays without one, unlike audible tracks, where tags are recomputed.
    writeTrack(mic(), PcmFormat::float32(16000, 1), {{2, 0.2}});
    const QList<TranscriptSegment> input{segment(0, 1, Speaker::other), segment(1, 2)};
    // A microphone-only session has no system track.
    EXPECT_EQ(SpeakerTagger::tag(input, mic(), system()), input);
    // The same holds when it is the microphone track that is missing, although the other file
    // opens.
    EXPECT_EQ(SpeakerTagger::tag(input, tempPath(QStringLiteral("missing.wav")), mic()), input);
    writeFile(system(), QByteArrayLiteral("RIFF\x10\0\0\0WAVEjunk"));
    EXPECT_EQ(SpeakerTagger::tag(input, mic(), system()), input) << "not a WAV file";
    EXPECT_TRUE(SpeakerTagger::tag({}, mic(), mic()).isEmpty());
}

TEST_F(SpeakerTaggerTest, AHeaderThatPromisesMoreThanTheFileHoldsReadsWhatIsThere)
{
    // A capture cut short by a crash: the data size in the header is larger than the file.
    writeTrack(mic(), PcmFormat::int16(16000, 1), {{1, 0.2}});
    // Two seconds of 16-bit mono at 16 kHz are 64000 bytes of samples. Cutting 16000 bytes from
    // the end leaves 48000, which is 1.5 seconds, while the header still tells of 2.
    writeTrack(system(), PcmFormat::int16(16000, 1), {{2, 0.1}});
    {
        QFile file(system());
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        ASSERT_TRUE(file.resize(file.size() - 16000)); // half a second gone
    }
    // The microphone ends at 1 second. The first segment lies inside the 1.5 seconds left of the
    // system track; the second lies past both ends, so its earlier speaker is cleared.
    const QList<TranscriptSegment> tagged
        = SpeakerTagger::tag({segment(1.2, 1.4), segment(1.6, 1.9, Speaker::me)}, mic(), system());
    EXPECT_EQ(tagged[0].speaker, Speaker::other);
    EXPECT_EQ(tagged[1].speaker, std::nullopt) << "beyond what the file holds, the microphone silent";
}
