#pragma once

#include "Core/audio/AudioRecorder.h"
#include "Core/base/Clock.h"
#include "Core/base/Defaults.h"
#include "Core/recorder/RecorderModel.h"
#include "Core/store/MeetingStore.h"
#include "tests/support/CaptureFake.h"
#include "tests/support/ManualTimers.h"
#include "tests/support/RecorderNotifierFake.h"
#include "tests/support/SystemSpeechFake.h"
#include "tests/support/TestEnv.h"

#include <memory>

// A real recording controller over the capture double, installed as the shared one, and the
// shared store over the test's own storage root.
class WindowFixture : public NorvaneTest
{
protected:
    void SetUp() override
    {
        NorvaneTest::SetUp();
        recorder = std::make_unique<AudioRecorder>(std::make_unique<CaptureFake>(), [] { return 0.0; });
        RecorderModel::Services services;
        services.defaults = &Defaults::shared();
        services.recorder = recorder.get();
        services.notifier = &notifier;
        services.speech = &speech;
        services.clock = &clock;
        services.timers = &timers;
        model = std::make_unique<RecorderModel>(services);
        RecorderModel::setShared(model.get());
    }
    void TearDown() override
    {
        RecorderModel::setShared(nullptr);
        model.reset();
        recorder.reset();
        NorvaneTest::TearDown();
    }

    // A live session as the lifecycle runs it: recording into `meetingID` (empty: none named).
    void startRecording(const QString &meetingID)
    {
        model->setActiveMeetingID(meetingID);
        model->setIsLiveSession(true);
        model->setIsRecording(true);
    }
    void stopRecording() { model->setIsRecording(false); }
    void endSession()
    {
        model->setIsRecording(false);
        model->setIsLiveSession(false);
        model->setActiveMeetingID({});
    }

    ManualClock clock{QDateTime(QDate(2026, 3, 2), QTime(9, 0), Qt::UTC)};
    ManualTimers timers{clock};
    RecorderNotifierFake notifier;
    SystemSpeechFake speech;
    std::unique_ptr<AudioRecorder> recorder;
    std::unique_ptr<RecorderModel> model;
};
