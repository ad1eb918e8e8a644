#include "Core/base/SerialQueue.h"

#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <memory>
#include <thread>
#include <vector>

namespace {

TEST(SerialQueueTest, RunsJobsInOrderOnItsOwnThread)
{
    SerialQueue queue(QStringLiteral("test.queue"));
    std::vector<int> order;
    for (int i = 0; i < 50; ++i)
        queue.async([&order, i] { order.push_back(i); });
    EXPECT_EQ(queue.run<bool>([&queue] { return queue.isCurrent(); }, false), true);
    EXPECT_FALSE(queue.isCurrent());
    queue.waitForIdle();
    ASSERT_EQ(order.size(), 50u);
    for (int i = 0; i < 50; ++i)
        EXPECT_EQ(order[size_t(i)], i);
}

// A caller that waited for the queue may edit what it shared with a job without copying it: what
// the job held is gone by then (a large list handed to the search index, say).
TEST(SerialQueueTest, WhatAJobHeldIsReleasedBeforeTheQueueIsIdle)
{
    SerialQueue queue(QStringLiteral("test.queue"));
    for (int round = 0; round < 20; ++round) {
        SCOPED_TRACE(round);
        std::atomic<bool> released{false};
        // Slow to let go, so a release after the queue says it is idle would be seen.
        struct Held {
            std::atomic<bool> *released;
            ~Held()
            {
                for (int i = 0; i < 200; ++i)
                    std::this_thread::yield();
                released->store(true);
            }
        };
        auto held = std::make_shared<Held>(&released);
        queue.async([held] { (void)held; });
        held.reset();
        queue.waitForIdle();
        EXPECT_TRUE(released.load());
    }
}

TEST(SerialQueueTest, ShutdownDropsOrRunsWhatIsQueuedThenRefusesMore)
{
    for (const bool dropPending : {true, false}) {
        SCOPED_TRACE(dropPending);
        SerialQueue queue(QStringLiteral("test.queue"));
        std::promise<void> release;
        std::shared_future<void> released = release.get_future().share();
        std::atomic<int> ran{0};
        std::atomic<bool> sawClosing{false};
        std::promise<void> started;
        queue.async([&, released] {
            started.set_value();
            released.wait();
            ++ran;
        });
        for (int i = 0; i < 3; ++i)
            queue.async([&] { ++ran; });
        started.get_future().wait();

        std::atomic<bool> lastRan{false};
        std::thread closer([&] {
            queue.shutdown(
                [&] {
                    lastRan = true;
                    sawClosing = queue.closing();
                },
                dropPending);
        });
        // The running job finishes; then the rest run or are dropped, and `last` runs.
        while (!queue.closing() && dropPending)
            std::this_thread::yield();
        release.set_value();
        closer.join();

        EXPECT_EQ(ran.load(), dropPending ? 1 : 4);
        EXPECT_TRUE(lastRan);
        EXPECT_EQ(sawClosing.load(), dropPending);
        EXPECT_FALSE(queue.post([] {}));
        EXPECT_EQ(queue.run<int>([] { return 1; }, -1), -1);
    }
}

} // namespace
