/*
 * Takes recordings through the recorder model with a PulseAudio server underneath, then checks the
 * meeting folder, the model's status and the notices that are left. The first suite plays two
 * tones, stops, waits for transcript and note, and runs once for each value of the setting that
 * removes the audio. The second suspends the sound devices, so that a stop finds nothing captured,
 * and checks that a folder stays only when the user left notes or a mark. Model, devices, provider
 * and notifier come from the shared fixture.
 */
#include "tests/recorder/PulseLifecycleFixture.h"

#include "Core/base/FileIO.h"

#include <QFileInfo>
#include <QJsonDocument>

#include <gtest/gtest.h>

namespace {

using namespace std::chrono_literals;

// A whole recording over the test's PulseAudio server: a tone played with paplay into the
// other party's sink and the microphone, the capture, the mix, whisper (the stand-in) and the
// note from the loopback provider.
class RecordingEndToEndTest : public PulseLifecycleFixture, public ::testing::WithParamInterface<bool>
{
};

TEST_P(RecordingEndToEndTest, AToneRecordedAndStoppedBecomesTranscriptNoteAndMeta)
{
    const bool deleteAudio = GetParam();
    model->setDeleteAudioAfter(deleteAudio);
    // Queued before the recording starts, because the note is requested after the stop with no
    // further step by the test.
    provider.enqueue(noteReply(QStringLiteral("# Budget\n## Azioni\n- Preparare le cifre\n")));
    // Two frequencies: the same tone from two players would add up at a chance phase.
    const QString voiceTone = tempPath(QStringLiteral("voice.wav"));
    const QString otherTone = tempPath(QStringLiteral("other.wav"));
    AudioTestKit::writeToneWav(voiceTone, PcmFormat::int16(48000, 2), 3, 440, 0.5);
    AudioTestKit::writeToneWav(otherTone, PcmFormat::int16(48000, 2), 3, 660, 0.5);

    startRecording();
    // Playback begins once the recorder runs: a tone lasts 3 s and 2.5 s of it must be captured,
    // so little may be lost at the start.
    auto other = PulseTestServer::play(devices->sink, otherTone);
    auto voice = PulseTestServer::play(devices->micSink, voiceTone);
    ASSERT_TRUE(other && voice);
    // Both tracks have to reach 2.5 s before the stop; waiting for one alone could leave the other
    // tone too short in the mix.
    ASSERT_TRUE(waitUntil([&] { return recorder->micSeconds() >= 2.5 && recorder->systemSeconds() >= 2.5; }, 30s));
    model->toggle();
    ASSERT_TRUE(waitUntil([&] { return !model->isLiveSession() && !model->isStopping(); }, 60s));
    // The session ends with its transcript; its note is a request of its own.
    ASSERT_TRUE(waitUntil([&] { return !model->isGeneratingNotes(); }, 60s));
    other->waitForFinished();
    voice->waitForFinished();

    ASSERT_EQ(folders().size(), 1);
    const QString folder = root() + u'/' + folders().first();
    EXPECT_EQ(model->lastFinalizedID(), folders().first());
    EXPECT_TRUE(FileIO::readText(folder + QStringLiteral("/transcript.txt")).text.startsWith(u"Buongiorno a tutti"));
    EXPECT_TRUE(QFileInfo::exists(folder + QStringLiteral("/transcript.json")));
    EXPECT_TRUE(FileIO::readText(folder + QStringLiteral("/notes.md")).text.startsWith(u"# Budget"));
    const QJsonObject meta
        = QJsonDocument::fromJson(FileIO::readData(folder + QStringLiteral("/meta.json")).data).object();
    // A little under the 2.5 s waited for, which leaves 0.1 s of tolerance.
    EXPECT_GE(meta.value(u"duration").toDouble(), 2.4);
    // The two separate tracks go whatever the parameter says; only the mix depends on it.
    EXPECT_FALSE(QFileInfo::exists(folder + QStringLiteral("/system.wav")));
    EXPECT_FALSE(QFileInfo::exists(folder + QStringLiteral("/mic.wav")));
    EXPECT_EQ(QFileInfo::exists(folder + QStringLiteral("/mixed_16k.wav")), !deleteAudio);
    if (!deleteAudio) {
        const std::vector<float> mixed = AudioTestKit::readMono16k(folder + QStringLiteral("/mixed_16k.wav"));
        // At 16000 samples a second, 2.4 s means at least 38400 samples.
        EXPECT_GE(double(mixed.size()) / 16000, 2.4);
        // Each tone comes from one track only, so finding both frequencies proves that both tracks
        // went into the mix.
        EXPECT_GT(AudioTestKit::toneAmplitude(mixed, 16000, 440), 0.1);
        EXPECT_GT(AudioTestKit::toneAmplitude(mixed, 16000, 660), 0.1);
    }
    EXPECT_EQ(model->status(), u"✅ Note pronte.");
    EXPECT_FALSE(model->isBusy());
}

INSTANTIATE_TEST_SUITE_P(MixKeptOrRemoved, RecordingEndToEndTest, ::testing::Bool());

// A call in which the sound server delivers nothing: its outputs and its source are suspended.
class SilentServerTest : public PulseLifecycleFixture
{
protected:
    // Builds the pactl command from the kind, for example "suspend-sink" with "1" to suspend and
    // "0" to resume, and tells whether pactl gave an answer.
    static bool suspend(const QString &kind, const QString &device, bool on)
    {
        return PulseTestServer::pactl({u"suspend-"_qs + kind, device, on ? u"1"_qs : u"0"_qs}).has_value();
    }
    // Resumes the devices before the fixture's own teardown. The results are ignored, since the
    // test may have been skipped or stopped before it suspended anything.
    void TearDown() override
    {
        (void)suspend(u"sink"_qs, devices->sink, false);
        (void)suspend(u"sink"_qs, devices->micSink, false);
        (void)suspend(u"source"_qs, devices->micSource, false);
        PulseLifecycleFixture::TearDown();
    }
};

TEST_F(SilentServerTest, AStopWithoutAudioSaysSoTranscribesNothingAndKeepsOnlyAMeetingWithNotes)
{
    // If pactl gives no answer the text is empty, no match is found and the test goes on.
    if (PulseTestServer::pactl({u"info"_qs}).value_or(QString()).contains(u"on PipeWire"_qs))
        GTEST_SKIP() << "suspends the devices the way PulseAudio does; PipeWire's go on delivering silence";
    ASSERT_TRUE(suspend(u"sink"_qs, devices->sink, true));
    ASSERT_TRUE(suspend(u"sink"_qs, devices->micSink, true));
    ASSERT_TRUE(suspend(u"source"_qs, devices->micSource, true));
    struct Case {
        const char *name;
        QString notes;
        bool kept;
    };
    // The order matters: the first case must leave no folder, or the count of one in the second
    // would fail.
    const Case cases[] = {
        {"nothing typed or marked", QString(), false},
        {"notes typed and a moment marked", u"Chiamare Anna per il preventivo"_qs, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Both rounds share the notifier, so titles left from the first would otherwise satisfy
        // the checks of the second.
        notifier.posted.clear();
        notifier.ended = 0;
        startRecording();
        if (c.kept) {
            model->setLiveNotes(c.notes);
            ASSERT_TRUE(model->markMoment());
        }
        // The watchdog tells of it while the call runs.
        advance(9s);
        EXPECT_TRUE(titles().contains(u"Norvane · Nessun audio rilevato"_qs)) << titles().join(u'|').toStdString();
        stopRecording();
        advance(2s);

        // No word of a full disk, of an unmixed recording to complete, or of a transcription.
        EXPECT_EQ(titles().last(), u"Norvane · Nessun audio registrato"_qs) << titles().join(u'|').toStdString();
        EXPECT_FALSE(titles().contains(u"Norvane · Audio non unito"_qs));
        EXPECT_EQ(notifier.ended, 0) << "a notice of a transcription that never runs";
        EXPECT_TRUE(
            model->status().startsWith(u"⚠️ Nessun audio registrato: dal server audio non è arrivato niente"))
            << model->status().toStdString();
        // Holds for the kept meeting too: its folder stays, but it does not count as a finalized
        // session.
        EXPECT_TRUE(model->lastFinalizedID().isEmpty());
        EXPECT_EQ(provider.requestCount(), 0);
        EXPECT_TRUE(MeetingStore::interruptedSessions().isEmpty()) << "offered for «Completa»";
        if (!c.kept) {
            EXPECT_TRUE(folders().isEmpty()) << "an empty meeting left in the library";
            continue;
        }
        ASSERT_EQ(folders().size(), 1);
        const QString folder = root() + u'/' + folders().first();
        EXPECT_EQ(FileIO::readText(folder + u"/mynotes.md"_qs).text, c.notes);
        EXPECT_TRUE(QFileInfo::exists(folder + u"/moments.json"_qs));
        EXPECT_FALSE(QFileInfo::exists(folder + u"/mixed_16k.wav"_qs));
        // The kept case has one status with two parts: it starts with the warning checked above
        // and ends with the sentence about the notes.
        EXPECT_TRUE(model->status().endsWith(RecorderModel::notesKeptText())) << model->status().toStdString();
    }
}

} // namespace
