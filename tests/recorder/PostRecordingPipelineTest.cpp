#include "Core/recorder/PostRecordingPipeline.h"

#include "Core/ai/AIEndpoints.h"
#include "Core/audio/AudioMixer.h"
#include "Core/audio/WavWriter.h"
#include "Core/audio/speech/WhisperSetup.h"
#include "Core/base/Json.h"
#include "Core/base/TextKit.h"
#include "Core/files/Storage.h"
#include "Core/files/TranscriptSegmentsStore.h"
#include "Core/recorder/FeedbackPrompt.h"
#include "Core/recorder/TranscriptionFailure.h"
#include "Core/store/CalEvent.h"
#include "Core/store/MeetingStore.h"
#include "platform/speech/SystemSpeechLinux.h"
#include "tests/audio/AudioTestKit.h"
#include "tests/recorder/RecorderFixture.h"
#include "tests/support/HttpTestServer.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>

#include <gtest/gtest.h>

#include <thread>

namespace {

using namespace std::chrono_literals;
using Speaker = TranscriptSegment::Speaker;

// Twenty-two words in two timed lines: the user first, then the other party.
const QByteArray whisperLines = "[00:00:00.000 --> 00:00:02.000]   Buongiorno a tutti, oggi parliamo del budget del "
                                "prossimo trimestre\n"
                                "[00:00:02.000 --> 00:00:04.000]   Va bene, io preparo le cifre e le mando entro "
                                "venerdì mattina\n";
// The text of whisperLines without the times, its two lines joined by one space; the two constants
// have to change together.
const QString spokenText = u"Buongiorno a tutti, oggi parliamo del budget del prossimo trimestre Va bene, io preparo "
                           u"le cifre e le mando entro venerdì mattina"_qs;

// Gives exactly `count` words separated by single spaces, and an empty string for 0; the tests
// around the twenty-word limit rely on the exact number.
QString words(int count)
{
    QStringList out;
    for (int i = 0; i < count; ++i)
        out.append(u"parola"_qs);
    return out.join(u' ');
}

class PostRecordingPipelineTest : public RecorderFixture
{
protected:
    void SetUp() override
    {
        RecorderFixture::SetUp();
        // The expected status lines are Italian, so the language is fixed instead of being left to
        // the machine.
        Defaults::shared().set(u"appLanguage"_qs, u"it"_qs);
        ASSERT_TRUE(m_server.start());
        // This address is global: it sends the provider's requests to the loopback server until
        // TearDown lifts it.
        ASSERT_TRUE(AIEndpoints::setBaseUrlForTests(m_server.baseUrl()));
        // The folder's name serves as the meeting's id, and the title in meta.json is the one the
        // finished-note callback is expected to receive.
        m_folder = makeMeetingFolder(Storage::recordingsDirectory(),
            u"2026-03-02_09-00-00"_qs,
            {{u"meta.json"_qs, R"({"title":"Budget trimestrale"})"}});
        make(m_speech, true);
        model->setApiKeyConfigured(true);
        // Only the path is set; no audio exists there until a test calls record().
        model->setLastOutput(mix());
        // The folder is read inside the signal, so entry i of m_seen is its state when entry i of
        // m_statuses was shown. With the model as the context object, the connection ends together
        // with the model.
        QObject::connect(model.get(), &RecorderModel::statusChanged, model.get(), [this] {
            m_statuses.append(model->status());
            m_seen.append(present());
        });
    }
    void TearDown() override
    {
        // Lifted while the server still exists, so that no later test inherits the address of a
        // server that is gone.
        AIEndpoints::setBaseUrlForTests(std::nullopt);
        RecorderFixture::TearDown();
    }

    QString file(const char *name) const { return m_folder + u'/' + QString::fromUtf8(name); }
    QString mix() const { return file("mixed_16k.wav"); }

    // The two raw tracks of a four-second call, the user's 440 Hz tone in the first two seconds
    // and the other party's 660 Hz tone in the last two, and their real mix. `mixSeconds` cuts the
    // mix short.
    void record(std::optional<double> mixSeconds = std::nullopt, bool withSystem = true)
    {
        const PcmFormat format = PcmFormat::float32(48000, 1);
        // Two seconds at 48000 frames per second, 96000 frames. Each track is silent while the
        // other one sounds, which gives every half a single speaker.
        const qint64 half = 2 * 48000;
        WavWriter mic;
        ASSERT_TRUE(mic.open(file("mic.wav"), format).has_value());
        ASSERT_TRUE(mic.write(AudioTestKit::tone(format, 440, 0.5, half)).has_value());
        // Silence fills the second half, so this track has 192000 frames like the system track and
        // both cover the same four seconds.
        ASSERT_TRUE(mic.write(AudioTestKit::constant(format, 0, half)).has_value());
        ASSERT_TRUE(mic.close().has_value());
        // Without the system track the mixer gets the microphone alone. A system.wav from an
        // earlier call is not removed here.
        if (withSystem) {
            const PcmFormat stereo = PcmFormat::float32(48000, 2);
            WavWriter system;
            ASSERT_TRUE(system.open(file("system.wav"), stereo).has_value());
            ASSERT_TRUE(system.write(AudioTestKit::constant(stereo, 0, half)).has_value());
            ASSERT_TRUE(system.write(AudioTestKit::tone(stereo, 660, 0.5, half, half)).has_value());
            ASSERT_TRUE(system.close().has_value());
        }
        ASSERT_TRUE(
            AudioMixer::mix(withSystem ? std::optional(file("system.wav")) : std::nullopt, file("mic.wav"), mix())
                .has_value());
        // With 2.0 the mix becomes 32000 frames at 16 kHz, two seconds beside raw tracks of four.
        if (mixSeconds) {
            // A mix that stopped early, as after a failed conversion.
            AudioTestKit::writeToneWav(mix(), PcmFormat::int16(16000, 1), *mixSeconds, 440, 0.5);
        }
    }

    // The pipeline over the engine choice (whisper, the stand-in) or a given transcription.
    PostRecordingPipeline &pipeline(PostRecordingPipeline::Transcribe transcribe = {})
    {
        // Built from the bottom up, as the choice takes a pointer to the transcriber and the
        // pipeline one to the choice. Each call replaces all three, while the model, the server
        // and the meeting folder carry over from run to run.
        m_whisper.emplace(whisper());
        m_choice.emplace(
            TranscriptionEngineChoice::Services{model.get(), &m_speech, &*m_whisper, nullptr, &clock, &timers});
        PostRecordingPipeline::Services services;
        services.model = model.get();
        services.notifier = &notifier;
        services.noteReady = [this](const QString &id, const std::optional<QString> &title) {
            m_ready.append({id, title});
        };
        services.store = &m_store;
        services.engine = &*m_choice;
        services.transcribe = std::move(transcribe);
        // Asked for at each use, so m_key may change between runs; nullopt there plays a user
        // without a key.
        services.settings = [this] {
            return NoteWriter::Settings{m_key,
                AIProvider::openai,
                u"gpt-test"_qs,
                u"generale"_qs,
                SummaryDetail::standard};
        };
        // Replaces the requested time with five real seconds, so a lost answer fails the test
        // soon.
        services.ai.timeout = [](std::chrono::seconds) { return std::chrono::milliseconds(5000); };
        m_pipeline.emplace(std::move(services));
        return *m_pipeline;
    }
    void run(PostRecordingPipeline &p)
    {
        bool done = false;
        // The lambda needs a name: its coroutine reaches `done` and `p` through the lambda object,
        // and a temporary would be gone by the first suspension. All of these are locals that must
        // live until the wait below is over.
        auto go = [&]() -> QCoro::Task<> {
            co_await p.transcribe(mix());
            done = true;
        };
        QCoro::Task<> task = go();
        ASSERT_TRUE(waitUntil([&] { return done; }, 60s));
        // The road ends with the transcript; the note it asked for arrives on its own.
        ASSERT_TRUE(waitUntil([&] { return !model->isGeneratingNotes(); }, 60s));
    }
    // A transcription that returns `text` at once.
    static PostRecordingPipeline::Transcribe saying(QString text, QList<TranscriptSegment> segments = {})
    {
        // Text and segments are captured by value, because the function runs after saying() has
        // returned. It ignores the audio path and never reports a partial text.
        return [text, segments](QString,
                   TranscriptionEngineChoice::PartialHandler) -> QCoro::Task<PostRecordingPipeline::Transcription> {
            co_return TranscriptionEngineChoice::Result{text, segments, TranscriptionEngine::whisper};
        };
    }
    static HttpTestServer::Reply answer(const QString &text)
    {
        // A chat completion with one choice; the finish reason "stop" marks the text as complete
        // rather than cut off.
        return HttpTestServer::Reply::json(Json::write(QJsonObject{{u"choices"_qs,
            QJsonArray{QJsonObject{{u"message"_qs, QJsonObject{{u"content"_qs, text}}},
                {u"finish_reason"_qs, u"stop"_qs}}}}}));
    }
    // The user message of the n-th request to the provider.
    QString sentTranscript(int n) const
    {
        // Each level falls back to an empty value, so asking for a request that was never made
        // gives an empty string instead of a crash. The user's message is the second one, hence
        // index 1.
        const QJsonArray messages = Json::parseObject(m_server.requests().value(n).body)
                                        .value_or(QJsonObject())
                                        .value(u"messages"_qs)
                                        .toArray();
        return messages.at(1).toObject().value(u"content"_qs).toString();
    }
    // Which audio and transcript files are in the folder now, in a fixed order.
    QString present() const
    {
        // Names follow the order of this list, not the order of creation, so results compare as
        // plain strings. Files outside the list, such as meta.json, do not show, and a folder
        // under one of the names counts as present.
        QStringList names;
        for (const char *name :
            {"system.wav", "mic.wav", "mixed_16k.wav", "transcript.txt", "transcript.json", "audio.m4a", "notes.md"}) {
            if (QFileInfo::exists(file(name)))
                names.append(QString::fromUtf8(name));
        }
        return names.join(u' ');
    }
    bool allAudioThere() const
    {
        return QFileInfo::exists(file("system.wav")) && QFileInfo::exists(file("mic.wav")) && QFileInfo::exists(mix());
    }

    // The order of these members matters: they are destroyed in reverse, so the pipeline goes
    // before the choice it points to, and the choice before the transcriber and the speech engine.
    SystemSpeechLinux m_speech;
    MeetingStore m_store;
    HttpTestServer m_server;
    std::optional<WhisperTranscriber> m_whisper;
    std::optional<TranscriptionEngineChoice> m_choice;
    std::optional<PostRecordingPipeline> m_pipeline;
    std::optional<QString> m_key = u"sk-test"_qs;
    QString m_folder;
    QStringList m_statuses;
    QStringList m_seen; // the folder's files at each status line
    QList<QPair<QString, std::optional<QString>>> m_ready;
};

} // namespace

TEST_F(PostRecordingPipelineTest, ARecordedCallBecomesTranscriptCompressedCopyAndNoteInThatOrder)
{
    record();
    installWhisper({whisperLines});
    // These three settings together ask for the longest road: a compressed copy, then the removal
    // of all three WAV files. The microphone-only test sets none of them and keeps its mix.
    Defaults::shared().set(u"syncEnabled"_qs, true);
    Defaults::shared().set(u"syncAudio"_qs, true);
    model->setDeleteAudioAfter(true);
    m_server.enqueue(answer(u"# Budget\n## Azioni\n- Preparare le cifre\n"_qs));

    run(pipeline());

    EXPECT_EQ(m_statuses,
        (QStringList{u"Preparo l'audio (scarico dal cloud se necessario)…"_qs,
            u"Trascrizione con Whisper in corso (in locale)…"_qs,
            u"✅ Trascrizione completata."_qs,
            u"Genero le note con l'AI…"_qs,
            u"✅ Note pronte."_qs}));
    const QString raw = u"system.wav mic.wav mixed_16k.wav"_qs;
    // Read line by line against the statuses above. transcript.txt is on disk before the
    // transcription is called complete, the WAV files are gone only when both transcript files and
    // the compressed copy exist, and notes.md is there before the note is called ready.
    EXPECT_EQ(m_seen,
        (QStringList{raw,
            raw,
            raw + u" transcript.txt"_qs,
            u"transcript.txt transcript.json audio.m4a"_qs,
            u"transcript.txt transcript.json audio.m4a notes.md"_qs}));
    EXPECT_EQ(m_choice->lastTranscriptionReport(), u"Whisper (nessun motore di sistema)"_qs);
    EXPECT_FALSE(m_pipeline->transcribeFailure());

    EXPECT_EQ(readFile(file("transcript.txt")), spokenText.toUtf8());
    const QList<TranscriptSegment> segments = TranscriptSegmentsStore::load(m_folder);
    ASSERT_EQ(segments.size(), 2);
    // The whisper lines name no speaker, so the tags have to follow the tones: 0 to 2 s sounds on
    // the microphone track, 2 to 4 s on the system track.
    EXPECT_EQ(segments[0].speaker, Speaker::me);
    EXPECT_EQ(segments[1].speaker, Speaker::other);
    // AAC works in blocks of 1024 samples, 64 ms at 16 kHz, so the copy's length is not exact. The
    // tolerance leaves room for one block, while the duration in meta.json is held to 0.01.
    EXPECT_NEAR(MeetingStore::wavDuration(file("audio.m4a")).value_or(0), 4.0, 0.1);
    const QJsonObject meta = Json::parseObject(readFile(file("meta.json"))).value_or(QJsonObject());
    EXPECT_NEAR(meta.value(u"duration"_qs).toDouble(), 4.0, 0.01);

    // The copy, as ffprobe reads it.
    QProcess probe;
    // This check needs ffprobe on the search path. The option p=0 drops the section name, which
    // leaves only codec, sample rate and channel count.
    probe.start(u"ffprobe"_qs,
        {u"-v"_qs,
            u"error"_qs,
            u"-show_entries"_qs,
            u"stream=codec_name,sample_rate,channels"_qs,
            u"-of"_qs,
            u"csv=p=0"_qs,
            file("audio.m4a")});
    ASSERT_TRUE(probe.waitForFinished(30000));
    EXPECT_EQ(probe.readAllStandardOutput().trimmed(), QByteArrayLiteral("aac,16000,1"));

    ASSERT_EQ(m_server.requests().size(), 1);
    // The provider gets the text with its speakers, where the user's part begins with "Tu:", while
    // transcript.txt and the model keep the plain words.
    EXPECT_TRUE(sentTranscript(0).contains(u"Tu: Buongiorno a tutti"_qs)) << sentTranscript(0).toStdString();
    EXPECT_EQ(model->transcript(), spokenText);
    EXPECT_EQ(model->notes(), QString::fromUtf8(readFile(file("notes.md"))));
    EXPECT_TRUE(model->notes().startsWith(u"# Budget"_qs));
    EXPECT_EQ(m_ready,
        (QList<QPair<QString, std::optional<QString>>>{{u"2026-03-02_09-00-00"_qs, u"Budget trimestrale"_qs}}));
    EXPECT_FALSE(model->isTranscribing());
    EXPECT_FALSE(model->isGeneratingNotes());
}

TEST_F(PostRecordingPipelineTest, AFailureAtAnyStepLeavesTheAudioItsRetryNeeds)
{
    struct Case {
        const char *what;
        std::function<void()> arrange;
        // Expected for system.wav and mic.wav alike. They stay whenever the transcript, its
        // segments or a full-length mix is missing, as a new attempt would need them.
        bool rawKept;
        // In the last case only the mix stays: the transcript is complete, so the raw tracks may
        // go, but no compressed copy has taken the mix's place.
        bool mixKept;
        QString status;
    };
    // Write failures are made by putting a folder under the file's name. It cannot be opened or
    // replaced as a file, and unlike a read-only file it also stops a test that runs as root.
    const Case cases[] = {
        {"transcription fails",
            [&] { installWhisper({whisperLines}, 1); },
            true,
            true,
            u"⚠️ Trascrizione non riuscita: whisper-cli è terminato con un errore (codice 1). L'audio è salvato: "
            u"premi «Trascrivi l'audio» per riprovare."_qs},
        {"transcript.txt cannot be written",
            [&] { ASSERT_TRUE(QDir().mkpath(file("transcript.txt") + u"/x"_qs)); },
            true,
            true,
            u"⚠️ "_qs + PostRecordingPipeline::transcriptUnsavedText()},
        {"transcript.json cannot be written",
            [&] { ASSERT_TRUE(QDir().mkpath(file("transcript.json") + u"/x"_qs)); },
            true,
            true,
            u"✅ Note pronte."_qs},
        {"the mix is two seconds short", [&] { record(2.0); }, true, true, u"✅ Note pronte."_qs},
        {"the compressed copy cannot be made",
            [&] { ASSERT_TRUE(QDir().mkpath(file("audio.m4a") + u"/x"_qs)); },
            false,
            true,
            u"✅ Note pronte."_qs},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // Clears the last round, which may have left a file or a blocking folder under each name:
        // the first call removes folders with their content and leaves plain files alone, the
        // second removes files.
        for (const char *name : {"transcript.txt", "transcript.json", "audio.m4a", "notes.md"})
            QDir(file(name)).removeRecursively(), QFile::remove(file(name));
        record();
        installWhisper({whisperLines});
        Defaults::shared().set(u"syncEnabled"_qs, true);
        Defaults::shared().set(u"syncAudio"_qs, true);
        model->setDeleteAudioAfter(true);
        // A round that ends before the note may leave its answer in the queue. All the answers are
        // alike, so it does not matter which one a later round receives.
        m_server.enqueue(answer(u"# Nota"_qs));
        c.arrange();

        run(pipeline());

        // Compared as std::string so that a mismatch prints readable text.
        EXPECT_EQ(model->status().toStdString(), c.status.toStdString());
        EXPECT_EQ(QFileInfo::exists(file("system.wav")), c.rawKept);
        EXPECT_EQ(QFileInfo::exists(file("mic.wav")), c.rawKept);
        EXPECT_EQ(QFileInfo::exists(mix()), c.mixKept);
        EXPECT_FALSE(model->isTranscribing());
    }
    // The two transcript failures are kept for recovery; the unsaved one is also notified.
    ASSERT_EQ(notifier.posted.size(), 1);
    // The notifier collects over all five rounds, so this single notice is the one from the second
    // case.
    EXPECT_EQ(notifier.posted[0].first, u"Norvane · Trascrizione non salvata"_qs);
    EXPECT_EQ(notifier.posted[0].second, PostRecordingPipeline::transcriptUnsavedText());
}

// A missing model is a failed transcription that says how to fetch it; the controller keeps the
// failure with its meeting for the meeting page until the next run.
TEST_F(PostRecordingPipelineTest, AMissingModelIsToldWithTheCommandThatFetchesIt)
{
    record();
    installWhisper({whisperLines});
    // The executable stays in place, so the run gets as far as needing the model and fails for
    // that reason alone.
    ASSERT_TRUE(QFile::remove(m_resources + u"/ggml-large-v3-turbo-q5_0.bin"_qs));

    run(pipeline());

    const QString folder = QFileInfo(mix()).absolutePath();
    // Put together from the advice WhisperSetup itself gives, so a new wording there does not
    // break the test.
    const QString expected = u"Trascrizione non riuscita. "_qs + *WhisperSetup::fix(WhisperError::Kind::modelMissing)
        + u" Poi premi «Trascrivi l'audio»."_qs;
    EXPECT_EQ(model->status(), u"⚠️ "_qs + expected);
    EXPECT_EQ(m_pipeline->transcribeFailure(), expected);
    ASSERT_TRUE(model->transcribeFailure());
    // The id is the folder's name, here 2026-03-02_09-00-00.
    EXPECT_EQ(model->transcribeFailure()->meetingID, QFileInfo(mix()).dir().dirName());
    EXPECT_EQ(model->transcribeFailure()->message, expected);
    // Where the model goes, in words for a user of the package.
    EXPECT_TRUE(expected.contains(WhisperTranscriber::modelsFolder().mid(QDir::homePath().size())));
    EXPECT_FALSE(expected.contains(u"scripts/"_qs));
    // The reason stays in the folder across restarts, and the folder is no interrupted recording.
    ASSERT_TRUE(TranscriptionFailure::read(folder));
    EXPECT_EQ(TranscriptionFailure::read(folder)->message(), expected);
    EXPECT_FALSE(MeetingStore::interruptedSessions().contains(folder));

    // No new record() is needed: the failed run left its audio, and the retry works on the same
    // mix.
    installWhisper({whisperLines});
    m_server.enqueue(answer(u"# Nota"_qs));
    run(pipeline());
    EXPECT_FALSE(model->transcribeFailure());
    EXPECT_FALSE(m_pipeline->transcribeFailure());
    EXPECT_FALSE(TranscriptionFailure::existsIn(folder)) << "a transcription that succeeds clears it";
}

TEST_F(PostRecordingPipelineTest, ALatePartialTextNeitherReplacesTheTranscriptNorReachesTheNote)
{
    record();
    m_server.enqueue(answer(u"# Nota"_qs));
    // Twenty-five words are above the limit, so the run goes on to a note and the text sent can be
    // checked.
    const QString final = words(25);
    // The engine reports a shorter text from its own thread just before it returns; the hop to
    // the main thread lands after the final text.
    auto transcribe =
        [final](QString,
            TranscriptionEngineChoice::PartialHandler onPartial) -> QCoro::Task<PostRecordingPipeline::Transcription> {
        // The handler is called from a foreign thread, and join() makes sure the call is over
        // before the result is returned. The order is therefore the same in each run and does not
        // depend on timing.
        std::thread late([onPartial] { onPartial(u"parola parola"_qs); });
        late.join();
        co_return TranscriptionEngineChoice::Result{final, {{0, 4, final, std::nullopt}}, TranscriptionEngine::whisper};
    };
    run(pipeline(transcribe));
    // Gives a partial text that is still queued its chance to arrive; without this the check below
    // could pass only because it came too early.
    QCoreApplication::processEvents();
    EXPECT_EQ(model->transcript(), final);
    ASSERT_EQ(m_server.requests().size(), 1);
    // The partial text has two words, so finding all 25 in the request shows that the final text
    // was sent.
    EXPECT_TRUE(sentTranscript(0).contains(final)) << sentTranscript(0).toStdString();
}

TEST_F(PostRecordingPipelineTest, TwentyWordsAndAKeyAreNeededForANote)
{
    EXPECT_EQ(PostRecordingPipeline::wordCount(u""_qs), 0);
    // A run of blanks, a tab, a line feed or a CR LF pair separates words once, and blanks at the
    // ends add nothing, which makes five.
    EXPECT_EQ(PostRecordingPipeline::wordCount(u"  uno   due\ttre\nquattro\r\ncinque  "_qs), 5);
    EXPECT_TRUE(PostRecordingPipeline::isInsufficient(words(19)));
    EXPECT_FALSE(PostRecordingPipeline::isInsufficient(words(20)));

    const struct {
        int words;
        // The model's flag that a key is configured, kept apart from the key the settings return.
        // The last case has the flag without the key: the note is attempted and fails with its own
        // message, while a cleared flag ends the run with a finished transcript and a hint.
        bool configured;
        std::optional<QString> key;
        QString status;
        int requests;
    } cases[] = {
        {19,
            true,
            u"sk-test"_qs,
            u"⚠️ Registrazione troppo breve: contenuto insufficiente per note affidabili."_qs,
            0},
        {20, true, u"sk-test"_qs, u"✅ Note pronte."_qs, 1},
        {20, false, u"sk-test"_qs, u"✅ Trascrizione pronta. Aggiungi la chiave API (⚙️) per il riassunto."_qs, 0},
        {20,
            true,
            std::nullopt,
            u"⚠️ Manca la chiave API di OpenAI: aggiungila in Impostazioni ▸ Intelligenza Artificiale."_qs,
            0},
    };
    // The server's list of requests grows through all rounds, so it is compared with a running
    // sum: 0, 1, 1, 1.
    int sent = 0;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.words);
        // Fresh audio for each round, because a completed transcription removes the raw tracks.
        record();
        m_key = c.key;
        model->setApiKeyConfigured(c.configured);
        if (c.requests)
            m_server.enqueue(answer(u"# Nota"_qs));
        run(pipeline(saying(words(c.words))));
        EXPECT_EQ(model->status(), c.status);
        sent += c.requests;
        EXPECT_EQ(m_server.requests().size(), sent);
        EXPECT_TRUE(QFileInfo::exists(file("transcript.txt")));
    }
}

TEST_F(PostRecordingPipelineTest, AMicrophoneOnlySessionKeepsItsSegmentsUntaggedAndLosesItsRawTrack)
{
    record(std::nullopt, false);
    // Three words are too few for a note, so no answer has to be queued. One segment arrives
    // marked and the other unmarked, so that a second tagging would show.
    run(pipeline(saying(words(3), {{0, 1, u"prima"_qs, Speaker::other}, {1, 2, u"seconda"_qs, std::nullopt}})));
    const QList<TranscriptSegment> saved = TranscriptSegmentsStore::load(m_folder);
    ASSERT_EQ(saved.size(), 2);
    EXPECT_EQ(saved[0].speaker, Speaker::other) << "not tagged again";
    EXPECT_FALSE(QFileInfo::exists(file("mic.wav")));
    // Nothing here asks for the audio to be deleted, so the mix stays; the raw track can go
    // because the mix holds its sound.
    EXPECT_TRUE(QFileInfo::exists(mix()));
}

TEST_F(PostRecordingPipelineTest, NoteFailuresAreReportedAndTheTranscriptStays)
{
    record();
    // The provider refuses.
    m_server.enqueue(HttpTestServer::Reply::json(R"({"error":{"message":"no"}})", 500));
    // Twenty words is the shortest text that reaches the provider, so the failure is the server's
    // 500 and not the length.
    run(pipeline(saying(words(20))));
    EXPECT_TRUE(model->status().startsWith(u"⚠️ "_qs));
    EXPECT_TRUE(model->notes().isEmpty());
    EXPECT_FALSE(model->isGeneratingNotes());

    // The note comes back but cannot be written: notes.md is a folder.
    record();
    ASSERT_TRUE(QDir().mkpath(file("notes.md") + u"/x"_qs));
    m_server.enqueue(answer(u"# Nota\n## Azioni\n- Preparare le cifre\n"_qs));
    run(pipeline(saying(words(20))));
    EXPECT_EQ(model->status(), u"⚠️ "_qs + PostRecordingPipeline::noteUnsavedText());
    EXPECT_TRUE(model->noteError().startsWith(PostRecordingPipeline::noteUnsavedText() + u" ("_qs));
    // The unsaved note still stands in the model, with its action items turned into check boxes
    // and the answer's last line break gone.
    EXPECT_EQ(model->notes(), MeetingStore::normalizeActionCheckboxes(u"# Nota\n## Azioni\n- Preparare le cifre"_qs));
    // One notice over both halves of the test: the refused request posted none.
    ASSERT_EQ(notifier.posted.size(), 1);
    EXPECT_EQ(notifier.posted[0].first, u"Norvane · Note non salvate"_qs);
    EXPECT_TRUE(m_ready.isEmpty());
    EXPECT_TRUE(QFileInfo::exists(file("transcript.txt")));
}

TEST_F(PostRecordingPipelineTest, PersonalNotesComeFromTheSessionElseFromMynotes)
{
    // The session's text wins even with blanks around it; text of nothing but blanks counts as
    // none and gives way to mynotes.md, for which the same rule holds. In the last case there is
    // neither a file nor a meeting folder.
    const struct {
        QString live;
        std::optional<QByteArray> file;
        bool folder;
        std::optional<QString> expected;
    } cases[] = {
        {u"  appunti dal vivo\n"_qs, QByteArray("dal file"), true, u"  appunti dal vivo\n"_qs},
        {u" \n "_qs, QByteArray("dal file\n"), true, u"dal file\n"_qs},
        {u""_qs, QByteArray(" \n"), true, std::nullopt},
        {u""_qs, std::nullopt, false, std::nullopt},
    };
    int n = 0;
    for (const auto &c : cases) {
        SCOPED_TRACE(n);
        QFile::remove(file("mynotes.md"));
        // The round before wrote a note, and the last case expects no notes.md at all.
        QFile::remove(file("notes.md"));
        if (c.file)
            writeFile(file("mynotes.md"), *c.file);
        model->setLiveNotes(c.live);
        // An empty path means there is no meeting folder to read mynotes.md from or to write the
        // note into.
        model->setLastOutput(c.folder ? mix() : QString());
        m_server.enqueue(answer(u"# Nota"_qs));
        PostRecordingPipeline &p = pipeline();
        bool done = false;
        auto go = [&]() -> QCoro::Task<> {
            // Called directly with twenty words, so neither audio nor a transcription takes part.
            co_await p.generateNotes(words(20));
            done = true;
        };
        QCoro::Task<> task = go();
        ASSERT_TRUE(waitUntil([&] { return done; }));
        // Each round makes one request, so n is also its index. The sample notes all contain "dal"
        // and the transcript, nothing but "parola", does not; its absence shows that no personal
        // notes were sent.
        const QString user = sentTranscript(n++);
        if (c.expected)
            EXPECT_TRUE(user.contains(TextKit::trimWhitespaceAndNewlines(*c.expected))) << user.toStdString();
        else
            EXPECT_FALSE(user.contains(u"dal"_qs)) << user.toStdString();
        EXPECT_EQ(QFileInfo::exists(file("notes.md")), c.folder);
        EXPECT_EQ(model->status(), u"✅ Note pronte."_qs);
    }
    EXPECT_EQ(m_ready.size(), 3) << "no notification without a folder";
}

TEST_F(PostRecordingPipelineTest, EventMetadataKeepsTheOtherKeys)
{
    // The title is already there and gets replaced, the event's id is new, and the other two keys
    // must come through unchanged.
    writeFile(file("meta.json"), R"({"duration":12.5,"title":"Vecchio","template":"generale"})");
    PostRecordingPipeline::writeEventMeta(m_folder, CalEvent{.id = u"ev-1"_qs, .title = u"Riunione budget"_qs});
    EXPECT_EQ(Json::parseObject(readFile(file("meta.json"))),
        (QJsonObject{{u"duration"_qs, 12.5},
            {u"title"_qs, u"Riunione budget"_qs},
            {u"template"_qs, u"generale"_qs},
            {u"eventId"_qs, u"ev-1"_qs}}));

    // JSON that breaks off counts as an empty object: the call writes a fresh file with the
    // event's two keys instead of giving up.
    writeFile(file("meta.json"), "[1,2");
    PostRecordingPipeline::writeEventMeta(m_folder, CalEvent{.id = u"ev-2"_qs, .title = u"Altro"_qs});
    EXPECT_EQ(Json::parseObject(readFile(file("meta.json"))),
        (QJsonObject{{u"title"_qs, u"Altro"_qs}, {u"eventId"_qs, u"ev-2"_qs}}));
}

TEST_F(PostRecordingPipelineTest, TheFeedbackQuestionComesWithTheThirdNewNote)
{
    Defaults &d = Defaults::shared();
    EXPECT_FALSE(FeedbackPrompt::noteGenerated(u"a"_qs, d));
    EXPECT_FALSE(FeedbackPrompt::noteGenerated(u"b"_qs, d));
    EXPECT_FALSE(FeedbackPrompt::noteGenerated(u"a"_qs, d)) << "counted already";
    EXPECT_TRUE(FeedbackPrompt::noteGenerated(u"c"_qs, d));
    // The stored ids are the count: the repeated "a" adds nothing, so "c" is the third note and
    // brings the question.
    EXPECT_EQ(d.stringArray(u"notesGeneratedIDs"_qs), (QStringList{u"a"_qs, u"b"_qs, u"c"_qs}));
    // With this flag set, another new note brings no question.
    d.set(u"howsItGoingAsked"_qs, true);
    EXPECT_FALSE(FeedbackPrompt::noteGenerated(u"d"_qs, d));
}
