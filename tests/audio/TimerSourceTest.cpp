/*
 * Checks with real, short delays that TimerSource::system() calls back once, and not after the
 * handle or the context object is gone.
 */
#include "Core/audio/speech/TimerSource.h"

#include "tests/support/TestEnv.h"

#include <QObject>

#include <gtest/gtest.h>

#include <memory>

namespace {

using namespace std::chrono_literals;

// Qt's timers behind the interface: a call fires once, unless its handle or its context went first.
TEST(TimerSourceTest, QtTimersFireOnceUnlessDroppedOrTheirContextIsGone)
{
    TimerSource &timers = TimerSource::system();
    QObject context;
    auto gone = std::make_unique<QObject>();
    int fired = 0;
    int dropped = 0;
    int orphaned = 0;
    int last = 0;

    // The handle has to be held: dropping it cancels the call, as the next timer shows.
    const auto kept = timers.after(5ms, &context, [&] { ++fired; });
    auto cancelled = timers.after(5ms, &context, [&] { ++dropped; });
    const auto orphan = timers.after(5ms, gone.get(), [&] { ++orphaned; });
    // Due well after the 5 ms timers, so once it has fired the others have had their chance and
    // the counts can be compared.
    const auto later = timers.after(60ms, &context, [&] { ++last; });
    cancelled.reset();
    gone.reset();

    ASSERT_TRUE(waitUntil([&] { return last == 1; }));
    EXPECT_EQ(fired, 1);
    EXPECT_EQ(dropped, 0);
    EXPECT_EQ(orphaned, 0);
}

} // namespace
