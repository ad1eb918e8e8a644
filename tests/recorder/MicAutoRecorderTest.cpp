#include "Core/recorder/MicAutoRecorder.h"

#include "tests/recorder/LifecycleFixture.h"
#include "tests/support/MicrophoneUseFake.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

namespace {

using namespace std::chrono_literals;

class MicAutoRecorderTest : public LifecycleFixture
{
protected:
    void SetUp() override
    {
        LifecycleFixture::SetUp();
        model->setAutoRecordEnabled(true);
        // A detected call then only asks, so the watcher's reports can be counted.
        model->setAskBeforeRecording(true);
        watcher = std::make_unique<MicAutoRecorder>(*model, microphone, &clock, &timers);
    }
    void TearDown() override
    {
        watcher.reset();
        LifecycleFixture::TearDown();
    }
    void poll(int times = 1)
    {
        for (int i = 0; i < times; ++i)
            advance(MicAutoRecorder::interval);
    }
    int reports() const { return notifier.asked; }

    MicrophoneUseFake microphone;
    std::unique_ptr<MicAutoRecorder> watcher;
};

TEST_F(MicAutoRecorderTest, WithAutomaticRecordingOffNothingIsAskedOrReported)
{
    watcher->start();
    microphone.inUse = true;
    poll(); // counting
    model->setAutoRecordEnabled(false);
    poll(5);
    EXPECT_EQ(reports(), 0);
    EXPECT_EQ(microphone.asked, 1); // only the poll before the switch
    EXPECT_TRUE(watcher->armed());
    EXPECT_EQ(watcher->activeTicks(), 0);

    // Switched on again, the count starts from nothing.
    model->setAutoRecordEnabled(true);
    poll();
    EXPECT_EQ(reports(), 0);
    poll();
    EXPECT_EQ(reports(), 1);
}

TEST_F(MicAutoRecorderTest, ACallIsReportedOnceAtTheSecondPollAndAgainOnlyAfterTheMicrophoneWasFree)
{
    watcher->start();
    // One poll in use, then free: nothing.
    microphone.inUse = true;
    poll();
    EXPECT_EQ(watcher->activeTicks(), 1);
    microphone.inUse = false;
    poll();
    EXPECT_EQ(reports(), 0);
    EXPECT_EQ(watcher->activeTicks(), 0);

    // A long call: once.
    microphone.inUse = true;
    poll(2);
    EXPECT_EQ(reports(), 1);
    EXPECT_FALSE(watcher->armed());
    poll(10);
    EXPECT_EQ(reports(), 1);

    // Free once, then in use again: a second call.
    microphone.inUse = false;
    poll();
    EXPECT_TRUE(watcher->armed());
    microphone.inUse = true;
    poll(2);
    EXPECT_EQ(reports(), 2);
}

TEST_F(MicAutoRecorderTest, WhileASessionRunsTheMicrophoneIsNotAskedAndTheWatcherStaysArmed)
{
    watcher->start();
    microphone.inUse = true;
    poll(); // one tick counted
    startRecording(); // by hand
    deliverMic(0.5);
    poll(3);
    EXPECT_EQ(watcher->activeTicks(), 0);
    EXPECT_TRUE(watcher->armed());
    const int asked = microphone.asked;

    // After the recording, a live session without capture (an import, the pipeline).
    stopRecording();
    model->setIsLiveSession(true);
    poll(3);
    EXPECT_EQ(microphone.asked, asked);
    EXPECT_EQ(reports(), 0);
    model->setIsLiveSession(false);

    // The microphone still in use counts from nothing.
    poll();
    EXPECT_EQ(reports(), 0);
    poll();
    EXPECT_EQ(reports(), 1);
}

TEST_F(MicAutoRecorderTest, ARecordingSilentForMoreThanAMinuteEnds)
{
    struct Case {
        const char *name;
        std::chrono::milliseconds offset; // of the polls after the last sound
        int pollsBeforeEnd; // polls that leave the recording running
    };
    // Polls at 2, 4 … 60 s: exactly 60 is not more than a minute; 62 is.
    // Polls at 2.1 … 60.1 s: 60.1 is.
    for (const Case c : {Case{"on the minute", 0ms, 30}, Case{"a tenth past", 100ms, 29}}) {
        SCOPED_TRACE(c.name);
        watcher.reset();
        startRecording();
        advance(c.offset);
        watcher = std::make_unique<MicAutoRecorder>(*model, microphone, &clock, &timers);
        watcher->start();
        poll(c.pollsBeforeEnd);
        EXPECT_TRUE(model->isRecording());
        EXPECT_FALSE(model->isStopping());
        // A stop without audio may finish before the poll returns, so the stop is seen by its signal.
        QSignalSpy stopping(model.get(), &RecorderModel::isStoppingChanged);
        poll();
        EXPECT_GE(stopping.count(), 1);
        ASSERT_TRUE(waitUntil([&] { return !model->isLiveSession(); }));
        EXPECT_EQ(reports(), 0);
        EXPECT_EQ(microphone.asked, 0);
    }
}

TEST_F(MicAutoRecorderTest, APausedRecordingIsNeverEndedAndCountsFromTheResume)
{
    watcher->start();
    startRecording();
    model->pauseRecording();
    poll(100); // 200 s paused
    EXPECT_TRUE(model->isRecording());
    sync();
    model->resumeRecording();
    poll(30); // 60 s after the resume
    EXPECT_FALSE(model->isStopping());
    QSignalSpy stopping(model.get(), &RecorderModel::isStoppingChanged);
    poll();
    EXPECT_GE(stopping.count(), 1);
    ASSERT_TRUE(waitUntil([&] { return !model->isLiveSession(); }));
}

TEST_F(MicAutoRecorderTest, SoundKeepsARecordingGoing)
{
    watcher->start();
    startRecording();
    for (int i = 0; i < 40; ++i) {
        poll();
        deliverMic(0.1);
    }
    EXPECT_TRUE(model->isRecording());
    EXPECT_FALSE(model->isStopping());
    stopRecording();
}

} // namespace
