#include "Core/store/ReadingPool.h"

#include <QtConcurrent/QtConcurrentRun>

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <numeric>

namespace {

int niceOfThisThread()
{
    errno = 0;
    return ::getpriority(PRIO_PROCESS, ::gettid());
}

} // namespace

// A niced map runs its items below the window's threads, in order, and the thread that waits
// for it keeps its priority, also where it takes items itself: it is a thread of the shared
// pool, and an unprivileged thread once niced stays so.
TEST(ReadingPoolTest, aNicedMapLeavesTheThreadThatWaitsAsItWas)
{
    struct Ran {
        qsizetype item = -1;
        pid_t thread = 0;
        int nice = 0;
    };
    struct Outcome {
        pid_t caller = 0;
        int niceBefore = 0;
        int niceAfter = 0;
        QList<Ran> ran;
    };
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round); // the second round finds the pool's threads niced already
        const Outcome outcome = QtConcurrent::run([] {
            Outcome out;
            out.caller = ::gettid();
            out.niceBefore = niceOfThisThread();
            QList<qsizetype> items(20'000);
            std::iota(items.begin(), items.end(), qsizetype(0));
            out.ran = ReadingPool::blockingMappedNiced<QList<Ran>>(items,
                [](qsizetype i) { return Ran{.item = i, .thread = ::gettid(), .nice = niceOfThisThread()}; });
            out.niceAfter = niceOfThisThread();
            return out;
        }).result();

        EXPECT_EQ(outcome.niceAfter, outcome.niceBefore);
        ASSERT_EQ(outcome.ran.size(), 20'000);
        for (qsizetype i = 0; i < outcome.ran.size(); ++i) {
            const Ran &ran = outcome.ran[i];
            ASSERT_EQ(ran.item, i);
            if (ran.thread == outcome.caller)
                ASSERT_EQ(ran.nice, outcome.niceBefore) << "item " << i;
            else
                ASSERT_GE(ran.nice, std::max(10, outcome.niceBefore)) << "item " << i;
        }
    }
}
