#pragma once

#include "Core/base/Clock.h"
#include "Core/recorder/RecorderModel.h"
#include "Core/store/MeetingStore.h"
#include "tests/support/FakeRecorder.h"
#include "tests/support/ManualTimers.h"
#include "tests/support/TestEnv.h"

#include <optional>

// A real recording controller over the capture double, installed as the shared one, and the
// shared store over the test's own storage root.
class WindowFixture : public NorvaneTest
{
protected:
    void SetUp() override
    {
        NorvaneTest::SetUp();
        fake.emplace(clock, timers);
        model = fake->model.get();
        RecorderModel::setShared(model);
    }
    void TearDown() override
    {
        RecorderModel::setShared(nullptr);
        model = nullptr;
        fake.reset();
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
    std::optional<FakeRecorder> fake;
    RecorderModel *model = nullptr;
};
