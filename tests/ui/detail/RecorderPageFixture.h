#pragma once

#include "tests/support/FakeRecorder.h"
#include "tests/ui/detail/PageFixture.h"

#include <optional>

// Pages over a recording controller whose capture is the test double, with no AI provider: a
// note asked for fails at once on the missing settings.
class RecorderPageTest : public PageTest
{
protected:
    void SetUp() override
    {
        PageTest::SetUp();
        m_recorder.emplace(clock, timers, FakeRecorder::Options{.store = &store, .whisperAvailable = true});
        m_model = m_recorder->model.get();
        recorder = m_model;
    }
    void TearDown() override
    {
        if (m_model->isLiveSession()) {
            m_model->toggle();
            EXPECT_TRUE(waitUntil([&] { return !m_model->isLiveSession() && !m_model->isStopping(); }));
        }
        recorder = m_model = nullptr;
        m_recorder.reset();
        PageTest::TearDown();
    }

    std::optional<FakeRecorder> m_recorder;
    RecorderModel *m_model = nullptr;
};
