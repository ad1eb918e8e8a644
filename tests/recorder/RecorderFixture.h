/*
 * Puts the recording controller under a test's control, with no sound hardware and no real waiting
 * for its timers. make() builds a recorder and a model wired to it and to the notifier, clock and
 * timers held here; installWhisper() fills the folder that whisper() hands to a transcriber;
 * drive() turns the event loop and the manual clock until a coroutine ends. SetUp() must come
 * first because it sets that folder, and make() must precede any use of model or recorder.
 */
#pragma once

#include "Core/audio/AudioRecorder.h"
#include "Core/audio/speech/WhisperTranscriber.h"
#include "Core/base/Defaults.h"
#include "Core/recorder/RecorderModel.h"
#include "tests/support/CaptureFake.h"
#include "tests/support/ManualTimers.h"
#include "tests/support/RecorderNotifierFake.h"
#include "tests/support/TestEnv.h"

#include <QDir>
#include <QFile>
#include <QProcess>

#include <QCoro/QCoroTask>

#include <atomic>
#include <memory>
#include <optional>

// A recording controller over the capture test double, manual time, and the whisper stand-in
// (a real child process) in the test's own resources folder.
class RecorderFixture : public NorvaneTest
{
protected:
    void SetUp() override
    {
        NorvaneTest::SetUp();
        m_resources = tempPath(QStringLiteral("resources"));
        ASSERT_TRUE(QDir().mkpath(m_resources));
    }
    void TearDown() override
    {
        // The model was given a raw pointer to the recorder, so it is destroyed first; make()
        // keeps the same order when it rebuilds both.
        model.reset();
        recorder.reset();
        NorvaneTest::TearDown();
    }

    // The stand-in and its model; it prints `pieces` in order and exits with `code`.
    void installWhisper(const QList<QByteArray> &pieces, int code = 0)
    {
        const QString target = m_resources + QStringLiteral("/whisper-cli");
        // QFile::copy does not overwrite, so a second call in one test would fail without this.
        QFile::remove(target);
        ASSERT_TRUE(QFile::copy(QStringLiteral(NORVANE_SOURCE_DIR "/tests/audio/fixtures/whisper-cli"), target));
        ASSERT_TRUE(QFile::setPermissions(target, QFile::permissions(target) | QFile::ExeOwner));
        writeFile(m_resources + QStringLiteral("/ggml-large-v3-turbo-q5_0.bin"), QByteArrayLiteral("model"));
        for (const QString &old : QDir(m_resources).entryList({QStringLiteral("piece.*")}))
            QFile::remove(m_resources + QLatin1Char('/') + old);
        // Numbers are padded to two digits, so names sort in the order of the list: index 3 gives
        // "piece.03".
        for (qsizetype i = 0; i < pieces.size(); ++i)
            writeFile(m_resources + QStringLiteral("/piece.%1").arg(i, 2, 10, QLatin1Char('0')), pieces.at(i));
        writeFile(m_resources + QStringLiteral("/standin"), QStringLiteral("pause=0.02\ncode=%1\n").arg(code).toUtf8());
    }
    [[nodiscard]] WhisperTranscriber whisper() const { return WhisperTranscriber({m_resources, {}, nullptr}); }

    // The model receives the address of `speech`, so the caller's object must outlive it.
    void make(SystemSpeechBackend &speech, bool whisperAvailable)
    {
        model.reset();
        recorder.reset();
        recorder = std::make_unique<AudioRecorder>(std::make_unique<CaptureFake>(), [] { return 0.0; });
        RecorderModel::Services services;
        services.defaults = &Defaults::shared();
        services.recorder = recorder.get();
        services.notifier = &notifier;
        services.speech = &speech;
        services.clock = &clock;
        services.timers = &timers;
        services.whisperAvailable = whisperAvailable;
        model = std::make_unique<RecorderModel>(services);
    }

    // Runs a task to its end, moving the manual clock half a second at each turn of the loop.
    template <typename T> T drive(QCoro::Task<T> task, std::chrono::milliseconds step = std::chrono::milliseconds(500))
    {
        std::optional<T> out;
        // A named local, because the coroutine reaches its captures through the lambda object
        // after it suspends.
        auto await = [&]() -> QCoro::Task<> { out.emplace(co_await std::move(task)); };
        QCoro::Task<> running = await();
        const bool done = waitUntil(
            [&] {
                if (!out)
                    timers.advance(step);
                return out.has_value();
            },
            std::chrono::seconds(60));
        EXPECT_TRUE(done);
        return std::move(*out);
    }

    // Declared before `timers`, which is constructed from it.
    ManualClock clock{QDateTime(QDate(2026, 3, 2), QTime(9, 0), Qt::UTC)};
    ManualTimers timers{clock};
    RecorderNotifierFake notifier;
    std::unique_ptr<AudioRecorder> recorder;
    std::unique_ptr<RecorderModel> model;
    QString m_resources;
};
