#pragma once

#include "Core/audio/AudioRecorder.h"
#include "Core/base/Defaults.h"
#include "Core/recorder/RecorderModel.h"
#include "tests/support/CaptureFake.h"
#include "tests/support/RecorderNotifierFake.h"
#include "tests/support/SystemSpeechFake.h"

#include <memory>

class Clock;
class MeetingStore;
class TimerSource;

// A real recording controller over the capture double, with the fakes of notices and system
// speech, the shared defaults and the test's time: what the views' tests record with, the state
// set by the test or a session run on the double.
class FakeRecorder
{
public:
    struct Options {
        MeetingStore *store = nullptr; // null: the shared store
        bool whisperAvailable = false;
    };

    FakeRecorder(const Clock &clock, TimerSource &timers)
        : FakeRecorder(clock, timers, Options())
    {
    }
    FakeRecorder(const Clock &clock, TimerSource &timers, Options options)
    {
        RecorderModel::Services services;
        services.defaults = &Defaults::shared();
        services.recorder = capture.get();
        services.notifier = &notifier;
        services.speech = &speech;
        services.clock = &clock;
        services.timers = &timers;
        services.store = options.store;
        services.whisperAvailable = options.whisperAvailable;
        model = std::make_unique<RecorderModel>(services);
    }
    FakeRecorder(const FakeRecorder &) = delete;
    FakeRecorder &operator=(const FakeRecorder &) = delete;

    RecorderNotifierFake notifier;
    SystemSpeechFake speech;
    std::unique_ptr<AudioRecorder> capture
        = std::make_unique<AudioRecorder>(std::make_unique<CaptureFake>(), [] { return 0.0; });
    std::unique_ptr<RecorderModel> model;
};
