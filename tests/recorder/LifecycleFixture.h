/*
 * Puts a real RecorderModel and AudioRecorder on top of fakes and hand-driven time. SetUp builds
 * both through make(); attachPipeline() can add the transcription and note pipeline, with a child
 * process in the place of whisper and a loopback HTTP server in the place of the AI provider. Time
 * starts from one manual clock: the timers are built on it, and sync() copies it into captureNow,
 * which the recorder reads as its own time, so the two agree only after a sync. Tests start, feed,
 * advance and stop a recording through the helpers, which wait for the asynchronous state changes.
 */
#pragma once

#include "Core/ai/AIEndpoints.h"
#include "Core/audio/AudioRecorder.h"
#include "Core/audio/speech/WhisperTranscriber.h"
#include "Core/base/Dates.h"
#include "Core/base/Defaults.h"
#include "Core/base/Json.h"
#include "Core/files/Storage.h"
#include "Core/recorder/PostRecordingPipeline.h"
#include "Core/recorder/RecorderModel.h"
#include "Core/recorder/TranscriptionEngineChoice.h"
#include "Core/store/MeetingStore.h"
#include "platform/speech/SystemSpeechLinux.h"
#include "tests/audio/AudioTestKit.h"
#include "tests/support/CaptureFake.h"
#include "tests/support/HttpTestServer.h"
#include "tests/support/ManualTimers.h"
#include "tests/support/RecorderCalendarFake.h"
#include "tests/support/RecorderNotifierFake.h"
#include "tests/support/RecorderShellFake.h"
#include "tests/support/RunningAppsFake.h"
#include "tests/support/SystemSpeechFake.h"
#include "tests/support/TestEnv.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonObject>

#include <atomic>
#include <memory>

// A recording controller over the real capture with its test double, manual timers and clock,
// the real meeting store in the test's own home, and fakes for the calendar, notices and shell.
class LifecycleFixture : public NorvaneTest
{
protected:
    using Track = CaptureBackend::Track;

    void SetUp() override
    {
        NorvaneTest::SetUp();
        // captureNow still holds 0 here and must take the clock's time before make() builds a
        // recorder that reads it.
        sync();
        // The store is shared by the whole process, so each test points it at its own clock; the
        // lambda asks the clock at each call and so follows every advance.
        MeetingStore::shared().setClock([this] { return clock.now(); });
        make();
    }
    void TearDown() override
    {
        // Users go before what they point to: the model before the pipeline and the recorder, the
        // pipeline before the engine choice, the choice before the transcriber.
        model.reset();
        pipeline.reset();
        choice.reset();
        whisperTranscriber.reset();
        recorder.reset();
        if (m_providerSet)
            AIEndpoints::setBaseUrlForTests(std::nullopt);
        NorvaneTest::TearDown();
    }

    // A second call replaces recorder and model over the same store, clock and fakes. An attached
    // pipeline is then rebuilt too, because the old one points to the destroyed model.
    void make()
    {
        model.reset();
        // Assigning alone would build the new recorder before destroying the old one; the reset
        // keeps two captures from existing at once.
        recorder.reset();
        recorder = std::make_unique<AudioRecorder>(makeBackend(), [this] { return captureNow.load(); });
        RecorderModel::Services services;
        services.defaults = &Defaults::shared();
        services.recorder = recorder.get();
        services.notifier = &notifier;
        services.speech = &speech;
        services.clock = &clock;
        services.timers = &timers;
        services.calendar = &calendar;
        services.runningApps = &apps;
        services.shell = &shell;
        // Copied at this moment, so a test that changes the flag has to call make() again.
        services.screenCaptureGranted = screenCaptureGranted;
        services.whisperAvailable = true;
        model = std::make_unique<RecorderModel>(services);
        if (pipeline)
            attachPipeline();
    }

    // The real pipeline behind the controller: whisper as a child process (the stand-in printing
    // `lines`, exiting with `code`), the note from the loopback provider.
    void attachPipeline(const QByteArray &lines = {}, int code = 0)
    {
        // make() can lead here more than once, but the server starts and the global address is set
        // once per test.
        if (!m_providerSet) {
            ASSERT_TRUE(provider.start());
            ASSERT_TRUE(AIEndpoints::setBaseUrlForTests(provider.baseUrl()));
            m_providerSet = true;
        }
        if (!lines.isEmpty() || !pipeline)
            installWhisper(lines.isEmpty() ? spokenLines() : lines, code);
        // Taken down from the pipeline and rebuilt from the transcriber, since each layer holds a
        // pointer to the one before it.
        pipeline.reset();
        choice.reset();
        whisperTranscriber.emplace(WhisperTranscriber({m_resources, {}, nullptr}));
        choice.emplace(TranscriptionEngineChoice::Services{model.get(),
            &systemSpeech,
            &*whisperTranscriber,
            nullptr,
            &clock,
            &timers});
        PostRecordingPipeline::Services services;
        services.model = model.get();
        services.notifier = &notifier;
        services.noteReady = [](const QString &, const std::optional<QString> &) {};
        services.store = &MeetingStore::shared();
        services.engine = &*choice;
        // Built at each call, so a test can change or clear `key` after the pipeline exists.
        services.settings = [this] {
            return NoteWriter::Settings{key,
                AIProvider::openai,
                QStringLiteral("gpt-test"),
                QStringLiteral("generale"),
                SummaryDetail::standard};
        };
        // Five seconds of real time whatever is asked for, because the loopback server does not
        // follow the manual clock.
        services.ai.timeout = [](std::chrono::seconds) { return std::chrono::milliseconds(5000); };
        pipeline.emplace(std::move(services));
        model->setPipeline(&*pipeline);
        model->setApiKeyConfigured(true);
    }
    void installWhisper(const QByteArray &lines, int code)
    {
        m_resources = tempPath(QStringLiteral("resources"));
        ASSERT_TRUE(QDir().mkpath(m_resources));
        const QString target = m_resources + QStringLiteral("/whisper-cli");
        // QFile::copy does not overwrite, so the executable of an earlier call has to go first.
        QFile::remove(target);
        ASSERT_TRUE(QFile::copy(QStringLiteral(NORVANE_SOURCE_DIR "/tests/audio/fixtures/whisper-cli"), target));
        // Without the owner's execute bit the copy could not be started as a child process.
        ASSERT_TRUE(QFile::setPermissions(target, QFile::permissions(target) | QFile::ExeOwner));
        writeFile(m_resources + QStringLiteral("/ggml-large-v3-turbo-q5_0.bin"), QByteArrayLiteral("model"));
        writeFile(m_resources + QStringLiteral("/piece.00"), lines);
        writeFile(m_resources + QStringLiteral("/standin"), QStringLiteral("pause=0.02\ncode=%1\n").arg(code).toUtf8());
    }
    // Twenty-two words in two timed lines, as whisper prints them.
    static QByteArray spokenLines()
    {
        return "[00:00:00.000 --> 00:00:02.000]   Buongiorno a tutti, oggi parliamo del budget del prossimo "
               "trimestre\n[00:00:02.000 --> 00:00:04.000]   Va bene, io preparo le cifre e le mando entro "
               "venerdì mattina\n";
    }
    static HttpTestServer::Reply noteReply(const QString &text)
    {
        return HttpTestServer::Reply::json(Json::write(QJsonObject{{QStringLiteral("choices"),
            QJsonArray{QJsonObject{{QStringLiteral("message"), QJsonObject{{QStringLiteral("content"), text}}},
                {QStringLiteral("finish_reason"), QStringLiteral("stop")}}}}}));
    }

    // The capture test double; a test over a real server gives its own.
    virtual std::unique_ptr<CaptureBackend> makeBackend()
    {
        // The fake moves into the recorder, so tests steer it through this shared control; each
        // make() brings a new one.
        auto fake = std::make_unique<CaptureFake>();
        control = fake->control();
        return fake;
    }

    void sync() { captureNow = Dates::toReferenceSeconds(clock.now()); }
    void advance(std::chrono::milliseconds by)
    {
        // captureNow moves only after the timers have fired: a callback running inside this call
        // finds the recorder at the time before the step.
        timers.advance(by);
        sync();
    }

    // Starts through the toggle and waits for the capture to run.
    void startRecording()
    {
        model->toggle();
        ASSERT_TRUE(waitUntil([&] { return model->isRecording() && !model->isStarting(); }));
    }
    // Stops and waits until the session is over (finalised or ended without a mix).
    void stopRecording()
    {
        // The same toggle starts a recording when none runs, so a session must be live here.
        model->toggle();
        ASSERT_TRUE(waitUntil([&] { return !model->isLiveSession() && !model->isStopping(); }));
    }
    // Microphone sound as the capture's thread delivers it.
    void deliverMic(double seconds)
    {
        sync();
        const double before = recorder->micSeconds();
        // Half a second gives 24000 frames; the factor has to match the rate of `mic`.
        const qint64 frames = qint64(seconds * 48000);
        control->deliver(Track::mic, AudioTestKit::tone(mic, 440, 0.5, frames));
        // A paused recorder may not count the sound, so the pause ends the wait as well.
        ASSERT_TRUE(waitUntil([&] { return recorder->micSeconds() > before || recorder->paused(); }));
    }

    QString root() const { return Storage::recordingsDirectory(); }
    // The meeting folders of the library (not the trash or the notebook).
    QStringList folders() const
    {
        QStringList names = QDir(root()).entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name);
        names.removeIf([](const QString &name) { return name.startsWith(u'_'); });
        return names;
    }
    QStringList titles() const
    {
        QStringList out;
        for (const auto &[title, body] : notifier.posted)
            out.append(title);
        return out;
    }

    // Declared before the timers, which are constructed from it.
    ManualClock clock{QDateTime(QDate(2026, 3, 2), QTime(9, 0), Qt::UTC)};
    ManualTimers timers{clock};
    std::atomic<double> captureNow{0};
    RecorderNotifierFake notifier;
    RecorderShellFake shell;
    RecorderCalendarFake calendar;
    RunningAppsFake apps;
    SystemSpeechFake speech;
    SystemSpeechLinux systemSpeech;
    HttpTestServer provider;
    std::optional<QString> key = QStringLiteral("sk-test");
    std::optional<WhisperTranscriber> whisperTranscriber;
    std::optional<TranscriptionEngineChoice> choice;
    std::optional<PostRecordingPipeline> pipeline;
    QString m_resources;
    bool m_providerSet = false;
    bool screenCaptureGranted = true;
    std::shared_ptr<CaptureFake::Control> control;
    std::unique_ptr<AudioRecorder> recorder;
    std::unique_ptr<RecorderModel> model;
    const PcmFormat mic = PcmFormat::float32(48000, 1);
};
