/*
 * Drives a clock by hand and checks that its wall time and monotonic reading move together on
 * advance, and that it can stand in for the shared clock.
 */
#include "Core/base/Clock.h"

#include <gtest/gtest.h>

using namespace std::chrono_literals;

TEST(ClockTest, ManualClockMovesOnlyWhenToldAndTheSharedClockCanBeReplaced)
{
    const QDateTime leapDay(QDate(2028, 2, 29), QTime(23, 59, 30), Qt::UTC);
    ManualClock clock(leapDay);
    const auto steady = clock.steadyNow();
    EXPECT_EQ(clock.now(), leapDay);

    clock.advance(45s);
    EXPECT_EQ(clock.now(), QDateTime(QDate(2028, 3, 1), QTime(0, 0, 15), Qt::UTC));
    EXPECT_EQ(clock.steadyNow() - steady, 45s);

    // Setting the wall clock back never moves the monotonic reading backwards.
    clock.set(leapDay.addDays(-1));
    EXPECT_EQ(clock.steadyNow() - steady, 45s);

    Clock::setShared(&clock);
    EXPECT_EQ(Clock::shared().now(), leapDay.addDays(-1));
    // Null puts a real-time clock back, so the shared pointer does not outlive the local clock.
    Clock::setShared(nullptr);
    EXPECT_LT(qAbs(Clock::shared().now().secsTo(QDateTime::currentDateTimeUtc())), 5);
}
