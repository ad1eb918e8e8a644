#pragma once

#include "Core/audio/AudioRecorder.h"
#include "Core/base/Dates.h"
#include "Core/base/Defaults.h"
#include "Core/files/Storage.h"
#include "Core/recorder/RecorderModel.h"
#include "Core/store/MeetingStore.h"
#include "tests/audio/AudioTestKit.h"
#include "tests/support/CaptureFake.h"
#include "tests/support/ManualTimers.h"
#include "tests/support/RecorderCalendarFake.h"
#include "tests/support/RecorderNotifierFake.h"
#include "tests/support/RecorderShellFake.h"
#include "tests/support/RunningAppsFake.h"
#include "tests/support/SystemSpeechFake.h"
#include "tests/support/TestEnv.h"

#include <QDir>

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
        sync();
        MeetingStore::shared().setClock([this] { return clock.now(); });
        make();
    }
    void TearDown() override
    {
        model.reset();
        recorder.reset();
        NorvaneTest::TearDown();
    }

    void make()
    {
        model.reset();
        recorder.reset();
        auto fake = std::make_unique<CaptureFake>();
        control = fake->control();
        recorder = std::make_unique<AudioRecorder>(std::move(fake), [this] { return captureNow.load(); });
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
        services.screenCaptureGranted = screenCaptureGranted;
        model = std::make_unique<RecorderModel>(services);
    }

    void sync() { captureNow = Dates::toReferenceSeconds(clock.now()); }
    void advance(std::chrono::milliseconds by)
    {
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
        model->toggle();
        ASSERT_TRUE(waitUntil([&] { return !model->isLiveSession() && !model->isStopping(); }));
    }
    // Microphone sound as the capture's thread delivers it.
    void deliverMic(double seconds)
    {
        sync();
        const double before = recorder->micSeconds();
        const qint64 frames = qint64(seconds * 48000);
        control->deliver(Track::mic, AudioTestKit::tone(mic, 440, 0.5, frames));
        ASSERT_TRUE(waitUntil([&] { return recorder->micSeconds() > before || recorder->paused(); }));
    }

    QString root() const { return Storage::recordingsDirectory(); }
    QStringList folders() const { return QDir(root()).entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name); }
    QStringList titles() const
    {
        QStringList out;
        for (const auto &[title, body] : notifier.posted)
            out.append(title);
        return out;
    }

    ManualClock clock{QDateTime(QDate(2026, 3, 2), QTime(9, 0), Qt::UTC)};
    ManualTimers timers{clock};
    std::atomic<double> captureNow{0};
    RecorderNotifierFake notifier;
    RecorderShellFake shell;
    RecorderCalendarFake calendar;
    RunningAppsFake apps;
    SystemSpeechFake speech;
    bool screenCaptureGranted = true;
    std::shared_ptr<CaptureFake::Control> control;
    std::unique_ptr<AudioRecorder> recorder;
    std::unique_ptr<RecorderModel> model;
    const PcmFormat mic = PcmFormat::float32(48000, 1);
};
